// Palettes, pictures, noise, drawing primitives and file output.
#include <png.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "gen.h"

namespace ag {

// Never returns, and callers count on that: they go on to use the value just checked.
void Fail(const std::string& file, int line, const std::string& what) {
  throw SourceError(file + ":" + std::to_string(line) + ": " + what);
}

// ---- Palettes -----------------------------------------------------------------

int Palette::Index(const std::string& name) const {
  // Names come before numbers, so a colour whose name is made of digits hides the index of that
  // value.
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
    int v = std::atoi(name.c_str());
    if (v >= 0 && v <= 255) return v;
  }
  // Carries no file or line; a caller that knows them has to add them, as LoadArt does.
  throw SourceError("unknown colour '" + name + "'");
}

// Reads "r,g,b", each 0 to 63, the 6-bit range of the VGA colour registers. `out` is written only
// on success.
static bool ParseRgb(const std::string& s, Rgb* out) {
  int r, g, b;
  const char* p = s.c_str();
  auto comma = [&p] {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == ',' ? (++p, true) : false;
  };
  if (!TakeInt(&p, &r) || !comma() || !TakeInt(&p, &g) || !comma() || !TakeInt(&p, &b)) return false;
  if (r < 0 || r > 63 || g < 0 || g > 63 || b < 0 || b > 63) return false;
  *out = {r, g, b};
  return true;
}

// Without a '#' find gives npos and the whole line is kept; a line that is all comment yields no
// words.
static std::vector<std::string> Words(const std::string& line) { return Split(line.substr(0, line.find('#'))); }

Palette LoadPalette(const std::string& path) {
  Palette p;
  int n = 0;
  // Keeps names unique across ramps and single entries. An index may be set again, though, and the
  // later colour wins.
  auto name = [&](const std::string& nm, int idx) {
    if (p.names.count(nm)) Fail(path, n, "colour name '" + nm + "' used twice");
    p.names[nm] = idx;
  };
  for (const std::string& line : Lines(ReadText(path))) {
    ++n;
    auto w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "ramp") {
      // ramp FIRST LAST NAME r,g,b r,g,b ...: evenly spaced anchors, straight lines between.
      if (w.size() < 6) Fail(path, n, "ramp needs FIRST LAST NAME and two colours or more");
      int first = std::atoi(w[1].c_str()), last = std::atoi(w[2].c_str());
      // `last` must exceed `first`, as their difference is the divisor below.
      if (first < 0 || last > 255 || last <= first) Fail(path, n, "bad ramp range");
      std::vector<Rgb> a;
      for (size_t i = 4; i < w.size(); ++i) {
        Rgb c;
        if (!ParseRgb(w[i], &c)) Fail(path, n, "bad colour '" + w[i] + "' (want r,g,b in 0..63)");
        a.push_back(c);
      }
      int count = last - first;
      int segs = int(a.size()) - 1;
      for (int i = 0; i <= count; ++i) {
        // position along the anchors in units of 1/(count*segs)
        int pos = i * segs;  // over count
        // The last entry falls exactly on the final anchor; the min keeps it in the last segment,
        // so a[s + 1] exists.
        int s = std::min(pos / count, segs - 1);
        int num = pos - s * count;  // 0..count
        // Weighted mean, rounded to nearest by the added half. Five entries over anchors 0, 10, 20
        // have count 4 and segs 2: entry 1 has num 2 and gives (0 * 2 + 10 * 2 + 2) / 4 = 5, entry
        // 4 gives exactly 20.
        auto mix = [&](int u, int v) { return (u * (count - num) + v * num + count / 2) / count; };
        p.c[first + i] = {mix(a[s].r, a[s + 1].r), mix(a[s].g, a[s + 1].g), mix(a[s].b, a[s + 1].b)};
        // Numbered from 0 within the ramp, whatever `first` is; the starred map entries of the art
        // files count on this.
        name(w[3] + std::to_string(i), first + i);
      }
      continue;
    }
    // INDEX r,g,b [NAME]
    if (!std::all_of(w[0].begin(), w[0].end(), ::isdigit)) Fail(path, n, "expected an index or 'ramp'");
    int idx = std::atoi(w[0].c_str());
    if (idx > 255 || w.size() < 2) Fail(path, n, "expected INDEX r,g,b [NAME]");
    Rgb c;
    if (!ParseRgb(w[1], &c)) Fail(path, n, "bad colour '" + w[1] + "' (want r,g,b in 0..63)");
    p.c[idx] = c;
    if (w.size() >= 3) name(w[2], idx);
  }
  return p;
}

std::vector<uint8_t> PaletteBytes(const Palette& p) {
  // Three bytes an entry in r, g, b order, still 0 to 63: entry 2 fills bytes 6 to 8.
  std::vector<uint8_t> b(768);
  for (int i = 0; i < 256; ++i) {
    b[3 * i] = uint8_t(p.c[i].r);
    b[3 * i + 1] = uint8_t(p.c[i].g);
    b[3 * i + 2] = uint8_t(p.c[i].b);
  }
  return b;
}

// ---- Pictures ---------------------------------------------------------------

void Image::Fill(int x, int y, int ww, int hh, int c) {
  for (int j = y; j < y + hh; ++j)
    for (int i = x; i < x + ww; ++i) set(i, j, c);
}

void Image::Blit(const Image& src, int dx, int dy, int transparent) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int v = src.at(x, y);
      // A negative `transparent` copies every pixel, colour 0 too.
      if (transparent >= 0 && v == transparent) continue;
      set(dx + x, dy + y, v);
    }
}

Image Image::Crop(int x, int y, int ww, int hh) const {
  Image r(ww, hh);
  for (int j = 0; j < hh; ++j)
    for (int i = 0; i < ww; ++i)
      if (in(x + i, y + j)) r.at(i, j) = at(x + i, y + j);
  return r;
}

// ---- Randomness and noise -----------------------------------------------------

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  // Unsigned arithmetic wraps, so the same three numbers give the same value on every run.
  // Changing a constant changes all the noise built on it.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

static int Smooth(int t, int n) {  // smoothstep of t/n, result 0..65536
  // `f` is the fraction with 16 binary places, and the return is 3f^2 - 2f^3 in the same scale:
  // halfway, 32768 gives 32768. The product reaches 2^48 at f = 65536, hence 64 bits.
  int64_t f = (int64_t(t) << 16) / n;
  return int((f * f * (3 * 65536 - 2 * f)) >> 32);
}

// Blends hashed values at the four corners of the cell around (x, y), giving 0 to 65535.
// Neighbouring cells share corners, so no seams show. `cell` must be positive.
int Noise(uint32_t seed, int x, int y, int cell) {
  // Rounds down for negatives too: with cells of 8, x = -1 is in cell -1 at offset 7, where plain
  // division would put it in cell 0 at offset -1.
  auto fl = [](int v, int c) { return v >= 0 ? v / c : -((-v + c - 1) / c); };
  int cx = fl(x, cell), cy = fl(y, cell);
  int fx = Smooth(x - cx * cell, cell), fy = Smooth(y - cy * cell, cell);
  auto v = [&](int i, int j) { return int64_t(Hash(seed, uint32_t(cx + i), uint32_t(cy + j)) & 0xFFFF); };
  int64_t top = v(0, 0) * (65536 - fx) + v(1, 0) * fx;
  int64_t bot = v(0, 1) * (65536 - fx) + v(1, 1) * fx;
  return int(((top >> 16) * (65536 - fy) + (bot >> 16) * fy) >> 16);
}

// Adds layers of noise, each with half the cell size and half the weight of the last, and divides
// by the total weight to stay in 0 to 65535. It stops early once the cell size reaches 0: a cell
// of 4 gives at most three layers. Needs `cell` and `octaves` of at least 1, or the weight is 0.
int Fractal(uint32_t seed, int x, int y, int cell, int octaves) {
  int64_t sum = 0, weight = 0, amp = 256;
  for (int o = 0; o < octaves && cell >= 1; ++o) {
    sum += int64_t(Noise(seed + uint32_t(o) * 101u, x, y, cell)) * amp;
    weight += amp;
    amp /= 2;
    cell /= 2;
  }
  return int(sum / weight);
}

int Bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The 4x4 pattern holds 0 to 15 once each; masking with 3 repeats it, over negative coordinates
  // too.
  return m[y & 3][x & 3];
}

int DitherLevel(int value, int n, int x, int y) {
  if (n <= 1) return 0;
  // For value 40000 and n = 3 this is 19, level 1 and 3/16: the 3 pixels in 16 whose threshold is
  // below 3 take level 2, the rest level 1.
  int scaled = int(int64_t(std::clamp(value, 0, 65535)) * (n - 1) * 16 / 65536);  // in 1/16 steps
  int lvl = scaled / 16, frac = scaled % 16;
  if (frac > Bayer(x, y)) ++lvl;
  return std::min(lvl, n - 1);
}

// ---- Drawing ------------------------------------------------------------------

void Ellipse(Image& im, int cx, int cy, int rx, int ry, int c) {
  if (rx <= 0 || ry <= 0) {
    im.set(cx, cy, c);
    return;
  }
  // The ellipse equation multiplied by 4 * rx^2 * ry^2 to stay in integers, with a little slack to
  // round the ends. For radii 4 and 2 the point (1, 2) gives 272 against 256 + 16, so only the
  // slack lets it in.
  for (int y = -ry; y <= ry; ++y)
    for (int x = -rx; x <= rx; ++x)
      if (int64_t(x) * x * ry * ry * 4 + int64_t(y) * y * rx * rx * 4 <= int64_t(rx) * rx * ry * ry * 4 + int64_t(rx) * ry * 2)
        im.set(cx + x, cy + y, c);
}

void Disc(Image& im, int cx, int cy, int r, int c) { Ellipse(im, cx, cy, r, r, c); }

// Bresenham's line, both ends included, in any direction. `dy` is kept negative so that one error
// term serves both axes. From (0, 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1), (3, 1).
void Line(Image& im, int x0, int y0, int x1, int y1, int c) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    im.set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before either step changes `err`, so both tests see the same error and a
    // diagonal step can move x and y together.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Rect(Image& im, int x, int y, int w, int h, int c) {
  im.Fill(x, y, w, 1, c);
  im.Fill(x, y + h - 1, w, 1, c);
  im.Fill(x, y, 1, h, c);
  im.Fill(x + w - 1, y, 1, h, c);
}

// ---- Files ----------------------------------------------------------------------

std::string ReadText(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw SourceError(path + ": cannot open");
  std::string text;
  char buf[4096];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
  // Asked before fclose, since a short read alone doesn't tell an error from the end of the file.
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw SourceError(path + ": cannot read");
  return text;
}

// Blank lines are kept so that error messages count right, but a final newline adds none: "a\nb\n"
// gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    lines.push_back(text.substr(at, eol - at));
    at = eol + 1;
  }
  return lines;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && blank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Reads a decimal number, leading blanks and sign allowed, and moves `*p` past it so calls can be
// chained. On failure neither `*p` nor `*v` changes.
bool TakeInt(const char** p, int* v) {
  char* end = nullptr;
  const long n = std::strtol(*p, &end, 10);
  if (end == *p || n < INT_MIN || n > INT_MAX) return false;
  *v = static_cast<int>(n);
  *p = end;
  return true;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw SourceError(path + ": cannot write");
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that it runs even after a short write; it also flushes, so a full disk
  // may show only here.
  if (std::fclose(f) != 0 || !ok) throw SourceError(path + ": write failed");
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// `pixels` holds h rows from the top, w * channels bytes each without padding; channels is 4 for
// RGBA and 3 for RGB.
void WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h,
              int channels) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw SourceError(path + ": cannot write");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns nonzero and enters
  // the cleanup. It must therefore come before the calls that write.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw SourceError(path + ": PNG write failed");
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(&pixels[size_t(y) * w * channels]));
  png_write_end(png, nullptr);
  // libpng doesn't close a FILE it was handed, so the file is closed separately, after the last
  // PNG data has gone out.
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) throw SourceError(path + ": write failed");
}

}  // namespace ag
