// Preview pictures: what a picture looks like under its palette, and the
// sheets scaled up with a grid and the cell numbers.
#include <string>

#include "gen.h"

namespace ag {

namespace {

// Scales a 6-bit level to 8 bits; the 31 rounds to nearest, so 32 gives 8191 / 63 = 130 and 63
// gives exactly 255.
int To8(int v) { return (v * 255 + 31) / 63; }

// 3x5 digits for the cell numbers.
const char* kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                           "101101111001001", "111100111001111", "111100111101111", "111001001010010",
                           "111101111101111", "111101111001111"};

struct Canvas {
  int w, h;
  std::vector<uint8_t> rgb;
  Canvas(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3) {}
  // Clips to the canvas, so callers may draw past an edge.
  void Put(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
  }
  // Needs n >= 0, as a minus sign has no entry in kDigits. Digits advance 4 * s pixels: three
  // columns and a gap.
  void Number(int x, int y, int n, int s) {
    std::string t = std::to_string(n);
    for (size_t i = 0; i < t.size(); ++i)
      for (int j = 0; j < 15; ++j)
        if (kDigits[t[i] - '0'][j] == '1')
          for (int a = 0; a <= s; ++a)
            for (int b = 0; b <= s; ++b) {
              // a and b run one past s, adding a black edge right and below; lit dots drawn later
              // paint over it, so strokes stay whole.
              int px = x + int(i) * 4 * s + (j % 3) * s + a, py = y + (j / 3) * s + b;
              bool edge = a == s || b == s;
              if (edge) Put(px, py, 0, 0, 0);
              else Put(px, py, 255, 255, 160);
            }
  }
};

Canvas Render(const Image& im, const Palette& pal, int scale, bool showClear) {
  Canvas c(im.w * scale, im.h * scale);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int v = im.at(x / scale, y / scale);
      if (showClear && v == 0) {
        // Squares are 4 output pixels wide at any scale.
        int k = ((x / 4) + (y / 4)) & 1 ? 40 : 56;  // transparent: a dark checker
        c.Put(x, y, k, k / 2, k);
        continue;
      }
      const Rgb& col = pal.c[v];
      c.Put(x, y, To8(col.r), To8(col.g), To8(col.b));
    }
  return c;
}

}  // namespace

// Index 0 is painted in its palette colour here, not as the checker.
void WritePreview(const std::string& path, const Image& im, const Palette& pal, int scale) {
  Canvas c = Render(im, pal, scale, false);
  WritePng(path, c.rgb, c.w, c.h);
}

void WriteSheetPreview(const std::string& path, const Image& im, const Palette& pal, int scale, int cw, int ch,
                       bool numbers) {
  Canvas c = Render(im, pal, scale, true);
  // The grid covers each cell's first row and column, and goes down before the numbers so they
  // stay readable.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if ((x % (cw * scale)) == 0 || (y % (ch * scale)) == 0) c.Put(x, y, 90, 90, 110);
      else if (y % (ch * scale) == 16 * scale && ch == 20) c.Put(x, y, 70, 70, 80);  // where the next cell begins
  int cols = im.w / cw;
  for (int cy = 0; cy < im.h / ch; ++cy)
    for (int cx = 0; cx < cols; ++cx) {
      // With 20 columns, cx = 2 and cy = 1 give 22; without numbers and with cw = 16, cx = 2 gives
      // 32.
      int n = numbers ? cy * cols + cx : cx * cw;
      if (!numbers && cx == 0) n = cy * ch;  // sheet 2 and the font: x of the column, y of the row
      c.Number(cx * cw * scale + 2, cy * ch * scale + 2, n, 1);
    }
  WritePng(path, c.rgb, c.w, c.h);
}

}  // namespace ag
