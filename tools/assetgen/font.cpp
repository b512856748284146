// The font sheet "letras.raw" (160x128) and big text for the title pictures.
#include <algorithm>
#include <cstring>

#include "gen.h"

namespace ag {

namespace {
const int kBodyW = 11, kBodyH = 12;
const int kAccentH = 2;  // rows a glyph may carry above its body: the tilde of the N
const int kInkTop = 255, kInkBottom = 245;  // the ink, shaded down the letter
const int kOutline = 227;                   // dark ring around the ink
const int kShadow = 224;                    // black drop shadow
}  // namespace

Glyphs LoadGlyphs(const std::string& path) {
  Glyphs g;
  int n = 0;
  char cur = 0;
  for (std::string line : Lines(ReadText(path))) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') {
      continue;
    }
    if (line.rfind("glyph ", 0) == 0) {
      // one character, or a byte above 127 written as 0xHH
      std::string name = line.substr(6);
      if (name.size() == 1) {
        cur = name[0];
      } else if (name.size() == 4 && name.rfind("0x", 0) == 0 &&
                 name.find_first_not_of("0123456789ABCDEFabcdef", 2) == std::string::npos) {
        cur = char(std::stoi(name.substr(2), nullptr, 16));
      } else {
        Fail(path, n, "glyph wants one character or 0xHH");
      }
      if (g.body.count(cur)) Fail(path, n, "glyph " + name + " twice");
      g.body[cur];
      continue;
    }
    if (line.rfind("  ", 0) != 0 || !cur) Fail(path, n, "expected 'glyph X' or an indented row");
    std::string row = line.substr(2);
    if (int(row.size()) != kBodyW) Fail(path, n, "glyph rows are 11 wide");
    for (char c : row)
      if (c != '#' && c != '.') Fail(path, n, "glyph rows hold only '#' and '.'");
    if (int(g.body[cur].size()) >= kBodyH + kAccentH)
      Fail(path, n, "glyphs are 12 rows high, 14 with an accent above");
    g.body[cur].push_back(row);
  }
  auto whole = [&](char c) { return g.body[c].size() >= size_t(kBodyH); };
  for (char c = 'A'; c <= 'Z'; ++c)
    if (!whole(c)) Fail(path, n, std::string("glyph ") + c + " missing or short");
  for (char c = '0'; c <= '9'; ++c)
    if (!whole(c)) Fail(path, n, std::string("glyph ") + c + " missing or short");
  for (const char* s = kSignos; *s; ++s)
    if (!whole(*s)) Fail(path, n, "glyph of the key-name sign " + std::to_string(int(uint8_t(*s))) + " missing or short");
  return g;
}

// The signs follow the letters and digits from the fifth row of cells on,
// in this order, which the game's glyph table shares.
const char kSignos[] = "?\xA8[]\xA5{}<,.-*+=;'`\\/";

bool GlyphCell(char c, int* x, int* y) {
  if (c >= 'A' && c <= 'Z') {
    *x = 16 * ((c - 'A') % 10), *y = 16 * ((c - 'A') / 10);
  } else if (c >= '0' && c <= '9') {
    *x = 16 * (c - '0'), *y = 48;
  } else if (const char* s = c ? std::strchr(kSignos, c) : nullptr) {
    int i = int(s - kSignos);
    *x = 16 * (i % 10), *y = 64 + 16 * (i / 10);
  } else {
    return false;
  }
  return true;
}

Image MakeFont(const Glyphs& g) {
  Image sheet(160, 128);
  auto cell = [&](char c, int cx, int cy) {
    const auto& b = g.body.at(c);
    const int first = 2 - (int(b.size()) - kBodyH);  // an accent goes above the body's row 2
    Image m(16, 16);  // 0 empty, 1 ink
    for (int y = 0; y < int(b.size()); ++y)
      for (int x = 0; x < kBodyW; ++x)
        if (b[y][x] == '#') m.at(x + 2, y + first) = 1;
    Image out(16, 16);
    // shadow first, then the outline ring, then the ink on top
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        bool ink = m.at(x, y) == 1;
        bool ring = false, shadow = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (m.in(x + dx, y + dy) && m.at(x + dx, y + dy) == 1) ring = true;
        for (int d = 1; d <= 2; ++d)
          if (m.in(x - d, y - d) && m.at(x - d, y - d) == 1) shadow = true;
        if (ink) {
          int row = std::max(0, y - 2);
          int v = kInkTop - (kInkTop - kInkBottom) * row / (kBodyH - 1);
          // a brighter rim along the top and left edges of every stroke
          bool top = !m.in(x, y - 1) || m.at(x, y - 1) == 0;
          bool left = !m.in(x - 1, y) || m.at(x - 1, y) == 0;
          bool bottom = !m.in(x, y + 1) || m.at(x, y + 1) == 0;
          bool right = !m.in(x + 1, y) || m.at(x + 1, y) == 0;
          if (bottom || right) v -= 5;
          if (top || left) v = 255;
          out.at(x, y) = uint8_t(v);
        } else if (ring) {
          out.at(x, y) = kOutline;
        } else if (shadow) {
          out.at(x, y) = kShadow;
        }
      }
    sheet.Blit(out, cx, cy, -1);
  };
  for (const auto& kv : g.body) {
    int x, y;
    if (GlyphCell(kv.first, &x, &y)) cell(kv.first, x, y);
  }
  // Characters without a glyph are drawn as the sheet's column x = 0, rows
  // 0..15, one pixel wide: the left edge of the 'A' cell. It stays empty, as
  // anything drawn there would show inside every 'A' too.
  // The blank (144, 32) stays transparent.
  return sheet;
}

Image BigText(const Glyphs& g, const std::string& text, int scale, int gap) {
  // a letter is its shape and the gap; a blank, half a letter and the gap
  auto advance = [&](char c) { return (g.body.count(c) ? kBodyW * scale : kBodyW * scale / 2) + gap; };
  int width = -gap;
  for (char c : text) width += advance(c);
  int accent = 0;  // the rows above the bodies, as the tallest accent of the text wants
  for (char c : text)
    if (auto it = g.body.find(c); it != g.body.end()) accent = std::max(accent, int(it->second.size()) - kBodyH);
  const int rows = kBodyH + accent;
  Image im(std::max(1, width), rows * scale);
  int pen = 0;
  for (char c : text) {
    const int at0 = pen;
    pen += advance(c);
    auto it = g.body.find(c);
    if (it == g.body.end()) continue;  // blank
    const auto& b = it->second;
    const int skip = accent - (int(b.size()) - kBodyH);  // picture rows above this glyph's first
    auto at = [&](int xx, int yy) {
      yy -= skip;
      return xx >= 0 && yy >= 0 && xx < kBodyW && yy < int(b.size()) && b[yy][xx] == '#';
    };
    for (int y = 0; y < rows * scale; ++y)
      for (int x = 0; x < kBodyW * scale; ++x) {
        int bx = x / scale, by = y / scale;
        bool on = at(bx, by);
        // round the steps of diagonals: fill the inner corner of a step
        if (!on && scale >= 3) {
          int fx = x % scale, fy = y % scale;
          int sx = fx < scale / 2 ? -1 : 1, sy = fy < scale / 2 ? -1 : 1;
          int ex = sx < 0 ? fx : scale - 1 - fx, ey = sy < 0 ? fy : scale - 1 - fy;
          if (at(bx + sx, by) && at(bx, by + sy) && ex + ey < scale / 2) on = true;
        }
        if (on) im.at(at0 + x, y) = 1;
      }
  }
  return im;
}

}  // namespace ag

namespace ag {

// The score digits of sheet 2 (row y = 0) are the font's digit shapes in gold
// with an ink outline, kept in rows 0..16: the game repaints only 17x17
// behind a digit before drawing the next one.
void ScoreDigits(const Glyphs& g, const Palette& pal, Image* sheet) {
  const char* ramp[] = {"gold7", "gold7", "gold6", "gold6", "gold6", "gold5", "gold5", "gold5", "gold4", "gold4", "gold3", "gold3"};
  for (int d = 0; d < 10; ++d) {
    const auto& b = g.body.at(char('0' + d));
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < 11 && y < 12 && b[y][x] == '#'; };
    for (int y = -1; y <= 13; ++y)
      for (int x = -1; x <= 12; ++x) {
        int px = 16 * d + 2 + x, py = 2 + y;
        if (ink(x, y)) {
          int c = pal.Index(ramp[y]);
          if (!ink(x - 1, y) || !ink(x, y - 1)) c = pal.Index(y < 6 ? "white" : "gold6");
          sheet->at(px, py) = uint8_t(c);
        } else {
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || ink(x + dx, y + dy);
          if (near || ink(x - 1, y - 1)) sheet->at(px, py) = uint8_t(pal.Index("ink"));
        }
      }
  }
}

}  // namespace ag
