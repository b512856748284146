// The full-screen pictures: the presentation, the attract background, the
// planet map of the world introduction and the four game-over pictures. All
// drawn from shapes, noise with fixed seeds and the font's letter shapes.
#include <algorithm>
#include <cmath>

#include "gen.h"

namespace ag {

namespace {

// Every word the pictures show, in one place, in each language (kLanguages):
// the title and its motto, the planet map's title and its worlds, the
// game-over title and the line under each of the four game-over pictures.
// A picture is drawn once and its words then go on a copy for each language.
struct PictureWords {
  std::string title, motto, map;
  std::string worlds[5];
  std::string gameOver;
  std::string endings[4];
};
const PictureWords kWords[kLanguages] = {
    {"BASURIX", "SALVA TU PLANETA", "MAPA", {"DESIERTO", "SELVA", "POLO", "MAR", "CIUDAD"}, "FIN DEL JUEGO",
     {"LA BASURA HA GANADO", "EL MAR SE AHOGA", "LA CIUDAD SE ASFIXIA", "ADIOS PLANETA"}},
    {"BASURIX", "SAVE YOUR PLANET", "MAP", {"DESERT", "JUNGLE", "POLE", "SEA", "CITY"}, "GAME OVER",
     {"THE RUBBISH HAS WON", "THE SEA IS DROWNING", "THE CITY SUFFOCATES", "GOODBYE PLANET"}},
};

}  // namespace

std::string LanguageName(const std::string& name, int language) {
  if (language == 0) return name;
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name + ".en" : name.substr(0, dot) + ".en" + name.substr(dot);
}

namespace {

struct Pic {
  const Palette& pal;
  Image im{320, 200};
  explicit Pic(const Palette& p) : pal(p) {}
  int C(const std::string& n) const { return pal.Index(n); }
  // entry `i` of ramp `name` (clamped to 0..n-1)
  int R(const std::string& name, int n, int i) const { return C(name + std::to_string(std::clamp(i, 0, n - 1))); }
  int RampV(const std::string& name, int n, int v, int x, int y) const {
    return R(name, n, DitherLevel(std::clamp(v, 0, 65535), n, x, y));
  }
};

void Gradient(Pic& p, int y0, int y1, const std::string& ramp, int n, int from, int to) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < 320; ++x) {
      int v = from + (to - from) * (y - y0) / std::max(1, y1 - y0 - 1);
      p.im.at(x, y) = uint8_t(p.RampV(ramp, n, v, x, y));
    }
}

void Stars(Pic& p, uint32_t seed, int count, int maxY, int brightness) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    int x = rng.Range(0, 319), y = rng.Range(0, maxY - 1);
    int b = rng.Below(8) * brightness / 8;
    p.im.at(x, y) = uint8_t(p.R("star", 8, b));
    if (b >= 6 && i % 5 == 0) {  // a bright one twinkles with a cross
      p.im.set(x - 1, y, p.R("star", 8, b - 3));
      p.im.set(x + 1, y, p.R("star", 8, b - 3));
      p.im.set(x, y - 1, p.R("star", 8, b - 3));
      p.im.set(x, y + 1, p.R("star", 8, b - 3));
    }
  }
}

// A lit sphere: continents from noise, lit from the upper left.
void Planet(Pic& p, int cx, int cy, int r, uint32_t seed, const std::string& ramp, int n, int landLift, bool clouds) {
  for (int y = std::max(0, cy - r); y < std::min(200, cy + r + 1); ++y)
    for (int x = std::max(0, cx - r); x < std::min(320, cx + r + 1); ++x) {
      double dx = double(x - cx) / r, dy = double(y - cy) / r;
      double d2 = dx * dx + dy * dy;
      if (d2 > 1.0) continue;
      double z = std::sqrt(1.0 - d2);
      double light = std::max(0.0, -0.55 * dx - 0.6 * dy + 0.58 * z);
      int land = Fractal(seed, x + int(dx * 40), y, 40, 4);
      double v = light * 0.75 + (land > 34000 ? landLift / 65535.0 : 0.0);
      p.im.at(x, y) = uint8_t(p.RampV(ramp, n, int(v * 65535), x, y));
      if (clouds && p.pal.Has("cloud0")) {
        int cl = Fractal(seed + 9, x * 2, y * 3, 24, 3);
        if (cl > 44000 && light > 0.15) p.im.at(x, y) = uint8_t(p.RampV("cloud", 8, int(light * 65535), x, y));
      }
    }
}

// Big letters from the font shapes: a shaded face, a bevel, a dark outline
// and a drop shadow.
void Word(Pic& p, const Glyphs& g, const std::string& text, int scale, int x0, int y0, const std::string& ramp,
          int n, const std::string& dark) {
  Image m = BigText(g, text, scale, scale);
  int ow = std::max(1, scale / 2 + 1), sh = scale + 1;
  auto on = [&](int x, int y) { return m.in(x, y) && m.at(x, y); };
  for (int y = -ow; y < m.h + sh + ow; ++y)
    for (int x = -ow; x < m.w + sh + ow; ++x) {
      int px = x0 + x, py = y0 + y;
      if (!p.im.in(px, py)) continue;
      if (on(x, y)) {
        // the face: bright in the upper half, a darker band below, rim light
        int t = y * 65535 / std::max(1, m.h - 1);
        int v = t < 30000 ? 60000 - t / 3 : 30000 + (t - 30000) * 2 / 3;
        if (!on(x - 1, y - 1) || !on(x - 1, y) || !on(x, y - 1)) v = 65535;
        if (!on(x + 1, y + 1) || !on(x + 1, y)) v = std::min(v, 20000);
        p.im.at(px, py) = uint8_t(p.RampV(ramp, n, v, px, py));
        continue;
      }
      bool ring = false;
      for (int dy = -ow; dy <= ow && !ring; ++dy)
        for (int dx = -ow; dx <= ow; ++dx)
          if (on(x + dx, y + dy)) {
            ring = true;
            break;
          }
      if (ring) p.im.at(px, py) = uint8_t(p.R(dark, 8, 0));
      else {
        bool shadow = false;
        for (int d = 1; d <= sh && !shadow; ++d) shadow = on(x - d, y - d);
        if (shadow) p.im.at(px, py) = uint8_t(p.R(dark, 8, 1));
      }
    }
}

int WordWidth(const Glyphs& g, const std::string& text, int scale) { return BigText(g, text, scale, scale).w; }

void CentreWord(Pic& p, const Glyphs& g, const std::string& text, int scale, int y, const std::string& ramp, int n,
                const std::string& dark) {
  Word(p, g, text, scale, (320 - WordWidth(g, text, scale)) / 2, y, ramp, n, dark);
}

// A heap of rubbish: a noisy hill with cans, bottles and tyres half buried.
void Heap(Pic& p, uint32_t seed, int baseY, int peakX, int height, int width) {
  Rng rng(seed);
  for (int x = 0; x < 320; ++x) {
    double d = double(x - peakX) / width;
    int top = baseY - int(height * std::exp(-d * d * 2.2)) + (Noise(seed, x, 0, 9) - 32768) / 4000 +
              (Noise(seed + 1, x, 0, 3) - 32768) / 9000;
    for (int y = std::max(0, top); y < 200; ++y) {
      int v = 36000 - (y - top) * 300 + (Fractal(seed + 2, x, y, 8, 3) - 32768) / 2;
      if (y - top < 2) v = 52000;
      p.im.at(x, y) = uint8_t(p.RampV("heap", 32, v, x, y));
    }
  }
  for (int i = 0; i < 260; ++i) {  // things sticking out of it
    int x = rng.Range(0, 319);
    double d = double(x - peakX) / width;
    int top = baseY - int(height * std::exp(-d * d * 2.2));
    int y = rng.Range(std::max(0, top + 2), 199);
    int kind = rng.Below(3), c = rng.Range(1, 15);
    if (kind == 0) {  // a can
      p.im.Fill(x, y, 3, 5, p.R("junk", 16, c));
      p.im.Fill(x, y, 1, 5, p.R("junk", 16, c + 2));
    } else if (kind == 1) {  // a bottle lying down
      p.im.Fill(x, y, 6, 2, p.R("junk", 16, c));
      p.im.set(x + 6, y, p.R("junk", 16, c));
      p.im.set(x + 1, y, p.R("glint", 8, 7));
    } else {  // a tyre
      Disc(p.im, x, y, 3, p.R("heap", 32, 2));
      Disc(p.im, x, y, 1, p.R("heap", 32, 12));
    }
  }
}

}  // namespace

// ---- The presentation ------------------------------------------------------------

void MakePresent(const Palette& pal, const Glyphs& g, const Image& hero, Image out[kLanguages]) {
  Pic p(pal);
  Gradient(p, 0, 200, "sky", 32, 0, 52000);
  Stars(p, 11, 260, 200, 8);
  // the atmosphere's glow, then the planet rising at the bottom
  for (int y = 120; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double d = std::hypot(x - 160.0, y - 420.0) - 290.0;
      if (d > 0 && d < 10) p.im.at(x, y) = uint8_t(p.RampV("halo", 8, int(65535 - d * 6500), x, y));
    }
  Planet(p, 160, 420, 290, 5, "planet", 32, 14000, true);
  // junk drifting around the planet
  Rng rng(17);
  for (int i = 0; i < 70; ++i) {
    double a = rng.Below(1000) / 1000.0 * 3.14159 + 3.14159;
    int rr = 300 + rng.Range(8, 60);
    int x = 160 + int(std::cos(a) * rr), y = 420 + int(std::sin(a) * rr * 0.95);
    if (!p.im.in(x, y)) continue;
    int c = p.R("junk", 8, rng.Range(3, 7));
    // One draw after the other: in one call's arguments their order would be
    // the compiler's (the page's generator is built by another).
    int h = rng.Range(1, 2), w = rng.Range(1, 3);
    p.im.Fill(x, y, w, h, c);
    p.im.set(x, y, p.R("junk", 8, 7));
  }
  // the Zampi, three times its size, standing on its planet; present.PAL
  // holds NIVEL.PAL's sprite colours 0..42 from entry 208 on
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int v = hero.at(x, y);
      if (v == 91) v = 10;  // white: the brightest grey is the same colour
      if (v == 0 || v > 42) continue;
      p.im.Fill(136 + 3 * x, 92 + 3 * y, 3, 3, 208 + v);
    }
  const Image scene = p.im;
  for (int l = 0; l < kLanguages; ++l) {
    p.im = scene;
    CentreWord(p, g, kWords[l].title, 3, 22, "logo", 32, "edge");
    CentreWord(p, g, kWords[l].motto, 1, 76, "title", 16, "edge");
    out[l] = p.im;
  }
}

// ---- The attract background: dark, calm, a moon and a planet in the corners -----
// The text pages, the score pages and the key screen write their lines
// between rows 16 and 185, from column 9 to column 318 (the key screen's
// longest key name, "BLOQ DESPL" at x = 160, reaches the screen's last column
// but one). Under them the sky keeps to its darkest shades, a nebula of deep
// violet that adds colour more than light, and dim stars: pure blue text, the
// darkest colour of the cycle, is about as bright as blue on black can be. The
// detail goes where no line ever comes within three pixels: the moon in the top
// left corner (left of "INSTRUCCIONES", above the first line at x = 8 and
// clear of the R of the key screen's title), the planet in the bottom right
// (right of "BUENA SUERTE", below the 19-letter lines of the instructions),
// bright stars above the first line and in the bottom band, and a frame of
// rails along the top and the bottom with brackets down from the corners: the
// sides between them stay open, where the key names run to the edge.

namespace {

// Metal rails along the top and the bottom, bevelled, with a riveted plate in
// each corner and a short bracket down (or up) the side from each plate.
void PageFrame(Pic& p, int w, int bracket) {
  auto M = [&](int i) { return p.R("metal", 12, i); };
  for (int i = 0; i < w; ++i) {
    int lit = i == 0 ? 2 : i == w - 1 ? 1 : 9 - i * 2, shade = i == 0 ? 1 : i == w - 1 ? 0 : 4 - i;
    p.im.Fill(0, i, 320, 1, M(lit));  // the top catches the light
    p.im.Fill(0, 199 - i, 320, 1, M(shade));
  }
  // the brackets: two pixels of metal, lit on the left, shaded on the right,
  // with a bevelled end
  for (int side = 0; side < 2; ++side) {
    int x = side ? 318 : 0;
    for (int end = 0; end < 2; ++end) {
      int y0 = end ? 199 - w - bracket : w, y1 = end ? 199 - w : w + bracket;
      for (int y = y0; y <= y1; ++y) {
        bool tip = end ? y == y0 : y == y1;
        p.im.set(x, y, M(tip ? 4 : 7));
        p.im.set(x + 1, y, M(tip ? 1 : 3));
      }
    }
  }
  auto plate = [&](int x, int y, int pw, int ph) {
    for (int yy = 0; yy < ph; ++yy)
      for (int xx = 0; xx < pw; ++xx) {
        int v = 5 + (xx + yy < 3 ? 3 : 0) - (xx == pw - 1 || yy == ph - 1 ? 3 : 0);
        p.im.set(x + xx, y + yy, M(v));
      }
    int rx = x + pw / 2, ry = y + ph / 2;  // the rivet
    p.im.set(rx, ry, M(11));
    p.im.set(rx + 1, ry, M(4));
    p.im.set(rx, ry + 1, M(4));
    p.im.set(rx + 1, ry + 1, M(2));
  };
  plate(0, 0, 11, 11), plate(309, 0, 11, 11), plate(0, 189, 11, 11), plate(309, 189, 11, 11);
  for (int x : {106, 207}) plate(x, 0, 7, w + 1), plate(x, 199 - w, 7, w + 1);  // small plates on the rails
}

}  // namespace

Image MakeFondo(const Palette& pal, const Glyphs&) {
  Pic p(pal);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int v = 1200 + 6000 * y / 199;
      int c = p.RampV("sky", 32, v, x, y);
      // the nebula: a soft band across the sky, darkest at its edges
      double band = (y - 36 - x * 0.4) / 46.0;
      int neb = int((Fractal(29, x, y, 40, 4) - 20000) * std::exp(-band * band) * 2.0);
      int lvl = DitherLevel(std::clamp(neb, 0, 65535), 16, x, y);
      if (lvl > 0) c = p.R("nebula", 16, lvl);
      p.im.at(x, y) = uint8_t(c);
    }
  Stars(p, 23, 200, 200, 3);  // dim ones anywhere
  // a few bright stars where no text comes: above the first line and in the
  // bottom band
  const int bright[][2] = {{40, 9}, {71, 6}, {140, 11}, {186, 7}, {248, 10}, {290, 6}, {30, 190}, {150, 192}};
  for (auto& s : bright) {
    p.im.set(s[0], s[1], p.R("star", 8, 7));
    for (int d : {-1, 1}) p.im.set(s[0] + d, s[1], p.R("star", 8, 4)), p.im.set(s[0], s[1] + d, p.R("star", 8, 4));
  }
  // the moon in the top left corner, lit from the right, with its craters
  const int mx = 18, my = 31, mr = 11;
  for (int y = my - mr; y <= my + mr; ++y)
    for (int x = mx - mr; x <= mx + mr; ++x) {
      double dx = double(x - mx) / mr, dy = double(y - my) / mr, d2 = dx * dx + dy * dy;
      if (d2 > 1.0) continue;
      double z = std::sqrt(1.0 - d2);
      double light = std::max(0.0, 0.75 * dx - 0.25 * dy + 0.6 * z);
      int v = int(light * 60000) + (Fractal(37, x, y, 8, 2) - 32768) / 5;
      p.im.at(x, y) = uint8_t(p.RampV("moon", 8, v, x, y));
    }
  const int craters[][3] = {{22, 26, 2}, {15, 36, 2}, {24, 35, 1}, {12, 26, 1}, {19, 32, 1}};
  for (auto& c : craters) {
    for (int y = c[1] - c[2]; y <= c[1] + c[2]; ++y)
      for (int x = c[0] - c[2]; x <= c[0] + c[2]; ++x) {
        int ddx = x - c[0], ddy = y - c[1];
        if (ddx * ddx + ddy * ddy > c[2] * c[2]) continue;
        int cur = p.im.at(x, y) - p.C("moon0");
        bool rim = ddy - ddx >= c[2];  // the far rim catches the light
        p.im.at(x, y) = uint8_t(p.R("moon", 8, rim ? cur + 1 : cur - 2));
      }
  }
  // the planet rising in the bottom right corner, lit from the upper left:
  // its glowing rim, oceans, lands, clouds, and the lights of its towns on
  // the night side
  const double px = 372, py = 272, pr = 116;
  for (int y = 120; y < 200; ++y)
    for (int x = 200; x < 320; ++x) {
      double d = std::hypot(x - px, y - py) - pr;
      if (d > 0 && d < 6) p.im.at(x, y) = uint8_t(p.RampV("rim", 8, int(56000 - d * 9000), x, y));
      if (d > 0) continue;
      double dx = (x - px) / pr, dy = (y - py) / pr, z = std::sqrt(std::max(0.0, 1.0 - dx * dx - dy * dy));
      double light = std::clamp(-0.62 * dx - 0.62 * dy + 0.48 * z - 0.1, 0.0, 1.0);
      int land = Fractal(31, x, y * 2, 24, 3);
      int v = int(light * 44000) + (land > 36000 ? 12000 + (land - 36000) / 2 : (land - 36000) / 6);
      int c = p.RampV("planet", 24, v, x, y);
      int cl = Fractal(33, x * 2, y * 3, 22, 3);
      if (cl > 40000 && light > 0.25) c = p.RampV("cloud", 8, int((cl - 40000) * 2 * light + 8000), x, y);
      else if (land > 38000 && light < 0.12 && Hash(35, x, y) % 9 == 0) c = p.R("lights", 4, int(Hash(36, x, y) % 4));
      p.im.at(x, y) = uint8_t(c);
    }
  // junk drifting in orbit just outside the rim
  Rng rng(39);
  for (int i = 0; i < 18; ++i) {
    double a = 3.14159 + 0.35 + rng.Below(1000) / 1000.0 * 1.0;
    double rr = pr + rng.Range(7, 9);
    int x = int(px + std::cos(a) * rr), y = int(py + std::sin(a) * rr);
    if (!p.im.in(x, y)) continue;
    int c = p.R("junk", 8, rng.Range(4, 7));
    p.im.set(x, y, c);
    if (i % 3 == 0) p.im.set(x + 1, y, p.R("junk", 8, 2));
    if (i % 4 == 1) p.im.set(x, y - 1, p.R("junk", 8, 7));
  }
  PageFrame(p, 4, 28);
  return p.im;
}

// ---- The planet map ---------------------------------------------------------------

namespace {
struct Region {
  int x, y, w, h;
};
// the world introduction's rectangles, in the order of PictureWords::worlds
const Region kRegions[5] = {{102, 35, 114, 74}, {7, 12, 88, 85}, {219, 10, 95, 89}, {5, 106, 92, 81}, {221, 105, 92, 82}};
}  // namespace

// The bezel of the ship's screen: brushed metal bands around the map (the
// screen is x 5..314, y 9..188, clear of every world's rectangle), bevelled
// outside and in, rivets, a row of lamps and a scale, brackets at the corners.
void Bezel(Pic& p) {
  auto F = [&](int i) { return p.R("frame", 12, i); };
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int din = std::max({5 - x, x - 314, 9 - y, y - 188});
      if (din <= 0) continue;
      int e = std::min({x, y, 319 - x, 199 - y});
      bool topLeft = y < 9 || x < 5;  // bands whose inner edge faces down or right
      int c;
      if (e == 0) c = F(1);
      else if (e == 1) c = (x == 318 || y == 198) ? F(3) : F(9);
      else if (din == 1) c = F(0);  // the screen sits below the metal
      else if (din == 2) c = topLeft ? F(3) : F(9);
      else c = (Hash(7, uint32_t(y), uint32_t(x / 5)) & 3) ? F(5) : F(6);  // brushed
      p.im.at(x, y) = uint8_t(c);
    }
  auto rivet = [&](int x, int y) {
    p.im.set(x, y, F(11)), p.im.set(x + 1, y, F(7)), p.im.set(x, y + 1, F(7)), p.im.set(x + 1, y + 1, F(2));
  };
  for (int x = 24; x < 300; x += 48) rivet(x, 3);
  for (int x = 24; x < 300; x += 48) rivet(x, 195);
  for (int y = 30; y < 180; y += 50) rivet(1, y), rivet(317, y);
  // the lamps of the console: a recess at the top, a row along the bottom
  p.im.Fill(134, 2, 52, 5, F(1));
  // lamps in amber, green, cyan, or dark
  auto lamp = [&](int x, int y, int w, int kind) {
    int face = kind == 0 ? p.R("lights", 8, 6) : kind == 1 ? p.R("jungle", 16, 13) : kind == 2 ? p.R("lagoon", 16, 13) : F(2);
    int glint = kind == 0 ? p.R("lights", 8, 7) : kind == 1 ? p.R("jungle", 16, 15) : kind == 2 ? p.R("lagoon", 16, 15) : F(3);
    p.im.Fill(x, y, w, 2, face);
    p.im.set(x, y, glint);
  };
  const int top[6] = {0, 3, 1, 3, 2, 0}, bottom[7] = {1, 0, 3, 0, 2, 3, 1};
  for (int k = 0; k < 6; ++k) lamp(140 + 8 * k, 3, 3, top[k]);
  for (int k = 0; k < 7; ++k) lamp(14 + 9 * k, 192, 4, bottom[k]);
  for (int k = 0; k <= 14; ++k) p.im.Fill(248 + 4 * k, 192, 1, k % 4 == 0 ? 4 : 2, F(10));  // the scale
  // brackets at the inner corners of the screen
  for (int k = 0; k < 7; ++k) {
    p.im.set(5 + k, 9, F(10)), p.im.set(5, 9 + k, F(10));
    p.im.set(314 - k, 9, F(10)), p.im.set(314, 9 + k, F(10));
    p.im.set(5 + k, 188, F(8)), p.im.set(5, 188 - k, F(8));
    p.im.set(314 - k, 188, F(8)), p.im.set(314, 188 - k, F(8));
  }
}

void MakeNave(const Palette& pal, const Glyphs& g, Image plain[kLanguages], Image lit[kLanguages]) {
  Pic p(pal);
  // the ocean with a grid of meridians and parallels
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int n = Fractal(41, x, y, 32, 3);
      double vig = std::hypot((x - 160) / 190.0, (y - 100) / 130.0);
      int v = 30000 + (n - 32768) / 2 - int(vig * 18000);
      int c = p.RampV("ocean", 16, v, x, y);
      if ((x % 32 == 16 || y % 25 == 12) && (x + y) % 2 == 0) c = p.R("grid", 8, 3);
      p.im.at(x, y) = uint8_t(c);
    }
  // the five lands, each filling most of its rectangle with a ragged coast
  for (int w = 0; w < 5; ++w) {
    const Region& r = kRegions[w];
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        int edge = std::min({x - r.x, r.x + r.w - 1 - x, y - r.y, r.y + r.h - 1 - y});
        int coast = 5 + Noise(100 + w, x, y, 9) * 9 / 65535;
        if (edge < coast) continue;
        int n = Fractal(200 + w, x, y, 12, 3);
        int c;
        switch (w) {
          case 0: {  // dunes
            int dune = int(std::sin(x * 0.25 + y * 0.5 + n / 9000.0) * 12000);
            c = p.RampV("sand", 16, 34000 + dune + (n - 32768) / 3, x, y);
            break;
          }
          case 1: {  // canopy, a river through it
            c = p.RampV("jungle", 16, 28000 + (n - 32768), x, y);
            int river = r.y + r.h / 2 + int(std::sin((x - r.x) * 0.12) * 10) - (x - r.x) / 4;
            if (std::abs(y - river) <= 1) c = p.R("lagoon", 16, 7);
            break;
          }
          case 2: {  // ice with crevasses
            c = p.RampV("ice", 16, 46000 + (n - 32768) / 2, x, y);
            if (std::abs(Noise(300, x, y, 14) - 32768) < 900) c = p.R("ice", 16, 3);
            break;
          }
          case 3: {  // shallow sea with islands
            c = p.RampV("lagoon", 16, 24000 + (n - 32768) / 2, x, y);
            if (n > 45000) c = p.RampV("sand", 16, 40000 + (n - 45000), x, y);
            else if (n > 42000) c = p.R("lagoon", 16, 14);
            break;
          }
          default: {  // streets and blocks with lit windows
            bool street = (x - r.x) % 12 < 2 || (y - r.y) % 10 < 2;
            c = street ? p.R("city", 16, 3) : p.RampV("city", 16, 30000 + (n - 32768) / 2, x, y);
            if (!street && Hash(7, x, y) % 11 == 0) c = p.R("lights", 8, int(Hash(8, x, y) % 8));
            break;
          }
        }
        p.im.at(x, y) = uint8_t(c);
      }
  }
  // pyramids in the desert, a coastline shade under every land
  for (int k = 0; k < 3; ++k) {
    int px = 130 + 28 * k, py = 70 + (k % 2) * 14;
    for (int j = 0; j < 9; ++j)
      for (int i = -j; i <= j; ++i) p.im.set(px + i, py + j, p.R("sand", 16, i < 0 ? 13 : 6));
  }
  // the title of the map, in the sea between the lands, then the bezel of
  // the ship's screen around it all
  const Image sea = p.im;
  // The lit picture: every colour of a rectangle moved to its lit twin, a
  // bright frame around it and the world's name in it.
  auto twin = [&](int v) {
    for (auto& [name, idx] : pal.names)
      if (idx == v && name.rfind("l_", 0) != 0) {
        std::string lname = "l_" + name;
        if (pal.Has(lname)) return pal.Index(lname);
      }
    return v;
  };
  int map[256];
  for (int i = 0; i < 256; ++i) map[i] = twin(i);
  for (int l = 0; l < kLanguages; ++l) {
    const PictureWords& words = kWords[l];
    p.im = sea;
    CentreWord(p, g, words.map, 2, 161, "label", 4, "frame");
    Bezel(p);
    plain[l] = p.im;

    Pic q(pal);
    q.im = p.im;
    for (int w = 0; w < 5; ++w) {
      const Region& r = kRegions[w];
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) q.im.at(x, y) = uint8_t(map[q.im.at(x, y)]);
      for (int i = 0; i < 2; ++i) Rect(q.im, r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i, q.R("l_frame", 12, i ? 8 : 11));
      for (int c = 0; c < 4; ++c) {  // corner marks
        int cx = c % 2 ? r.x + r.w - 7 : r.x + 2, cy = c / 2 ? r.y + r.h - 7 : r.y + 2;
        q.im.Fill(cx, cy, 5, 5, q.R("l_frame", 12, 11));
      }
      int tw = WordWidth(g, words.worlds[w], 1);
      Word(q, g, words.worlds[w], 1, r.x + (r.w - tw) / 2, r.y + (r.h - 12) / 2, "l_label", 4, "l_frame");
    }
    lit[l] = q.im;
  }
}

// ---- Game over --------------------------------------------------------------------

void MakeMuerte(int n, const Palette& pal, const Glyphs& g, Image out[kLanguages]) {
  Pic p(pal);
  if (n == 1) {  // the rubbish mountain at sunset
    Gradient(p, 0, 200, "sky", 32, 4000, 65535);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        double d = std::hypot(x - 220.0, y - 118.0);
        if (d < 26) p.im.at(x, y) = uint8_t(p.RampV("sun", 8, int(65535 - d * 1500), x, y));
        else if (d < 30 && (x + y) % 2) p.im.at(x, y) = uint8_t(p.R("sun", 8, 0));
      }
    Heap(p, 61, 200, 150, 96, 120);
  } else if (n == 2) {  // the sea choked with rubbish, at night
    Gradient(p, 0, 120, "sky", 32, 0, 50000);
    Stars(p, 71, 150, 110, 8);
    for (int y = 0; y < 120; ++y)  // the moon
      for (int x = 0; x < 320; ++x) {
        double d = std::hypot(x - 250.0, y - 64.0);
        if (d < 14 && std::hypot(x - 256.0, y - 60.0) > 11) p.im.at(x, y) = uint8_t(p.R("star", 8, 7));
      }
    for (int y = 120; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        int wave = int(std::sin(x * 0.15 + y * 0.9) * 8000) + (Fractal(72, x, y * 3, 16, 2) - 32768) / 3;
        int v = 16000 + (y - 120) * 300 + wave;
        if (std::abs(x - 250) < 6 + (y - 120) / 6 && (x + y) % 3 == 0) v = 60000;  // moonlight
        int c = p.RampV("sea", 32, v, x, y);
        if (Fractal(73, x, y * 2, 20, 3) > 42000) c = p.R("oil", 8, (x * 3 + y) % 8);  // oil slick
        p.im.at(x, y) = uint8_t(c);
      }
    Rng rng(74);
    for (int i = 0; i < 90; ++i) {  // floating rubbish
      int y = rng.Range(124, 196), x = rng.Range(0, 316), sz = 1 + (y - 120) / 25;
      int c = p.R("junk", 16, rng.Range(4, 15));
      p.im.Fill(x, y, sz * 2 + 1, sz, c);
      p.im.Fill(x, y + sz, sz * 2 + 1, 1, p.R("sea", 32, 2));
    }
  } else if (n == 3) {  // the city lost in smog
    Gradient(p, 0, 200, "sky", 32, 20000, 60000);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        double d = std::hypot(x - 90.0, y - 70.0);
        if (d < 16) p.im.at(x, y) = uint8_t(p.RampV("sun", 8, int(60000 - d * 2500), x, y));
      }
    Rng rng(81);
    for (int layer = 0; layer < 2; ++layer) {  // two rows of buildings
      int x = -rng.Range(0, 10);
      while (x < 320) {
        int w = rng.Range(14, 34), h = layer ? rng.Range(30, 70) : rng.Range(50, 100);
        int top = 200 - h - (layer ? 0 : 12);
        int shade = layer ? 2 : 9;
        p.im.Fill(x, top, w, 200 - top, p.R("town", 32, shade + rng.Below(3)));
        for (int wy = top + 4; wy < 196; wy += 6)
          for (int wx = x + 3; wx < x + w - 3; wx += 5)
            if (Hash(82, wx, wy) % 3 == 0) p.im.Fill(wx, wy, 2, 3, p.R("windows", 8, layer ? 6 : 2));
        if (rng.Below(4) == 0) {  // a chimney with smoke
          int cx = x + w / 2;
          p.im.Fill(cx, top - 20, 5, 20, p.R("town", 32, shade));
          for (int s = 0; s < 60; ++s) {
            int sx = cx + 2 + s / 2 + int(std::sin(s * 0.3) * 3), sy = top - 22 - s;
            if (sy < 0) break;
            Disc(p.im, sx, sy, 2 + s / 12, p.R("smoke", 16, 12 - s / 6));
          }
        }
        x += w + rng.Range(0, 4);
      }
    }
    for (int y = 0; y < 200; ++y)  // smog banks across the city
      for (int x = 0; x < 320; ++x)
        if (Fractal(83, x, y * 2, 40, 3) > 40000 && (x + y) % 2 == 0) p.im.at(x, y) = uint8_t(p.R("smoke", 16, 9));
  } else {  // the planet under its rubbish, the ship leaving
    Gradient(p, 0, 200, "sky", 32, 0, 40000);
    Stars(p, 91, 300, 200, 8);
    Planet(p, 150, 124, 64, 92, "planet", 32, 10000, false);
    Rng rng(93);
    for (int i = 0; i < 1400; ++i) {  // a ring of rubbish around it
      double a = rng.Below(6283) / 1000.0;
      double rr = 80 + rng.Range(0, 22);
      int x = 150 + int(std::cos(a) * rr), y = 124 + int(std::sin(a) * rr * 0.28);
      bool behind = std::sin(a) < 0 && std::hypot(x - 150.0, y - 124.0) < 64;
      if (behind || !p.im.in(x, y)) continue;
      p.im.at(x, y) = uint8_t(i % 3 ? p.R("ring", 8, rng.Range(2, 7)) : p.R("junk", 16, rng.Range(6, 15)));
    }
    for (int i = 0; i < 40; ++i) {  // and pieces drifting off
      int x = rng.Range(0, 316), y = rng.Range(60, 196);
      if (std::hypot(x - 150.0, y - 124.0) < 70) continue;
      p.im.Fill(x, y, 2, 2, p.R("junk", 16, rng.Range(5, 15)));
    }
    // the little ship flying away, top right
    int sx = 262, sy = 58;
    for (int i = 0; i < 18; ++i) p.im.Fill(sx - 20 - i * 2, sy + 3 + (i % 2), 2, 1, p.R("ship", 8, 7 - i / 3));
    Ellipse(p.im, sx, sy + 3, 9, 3, p.R("ship", 8, 3));
    Ellipse(p.im, sx, sy + 2, 8, 2, p.R("ship", 8, 6));
    Ellipse(p.im, sx + 1, sy, 4, 2, p.R("star", 8, 5));
  }
  // The title at the top, and under or over the scene the line that says
  // what became of the planet.
  const int titleY = n == 4 ? 14 : 20, endingY[4] = {176, 80, 56, 180};
  const Image scene = p.im;
  for (int l = 0; l < kLanguages; ++l) {
    p.im = scene;
    CentreWord(p, g, kWords[l].gameOver, 2, titleY, "word", 32, "dark");
    CentreWord(p, g, kWords[l].endings[n - 1], 1, endingY[n - 1], "caption", 16, "dark");
    out[l] = p.im;
  }
}

}  // namespace ag
