// The game's icon, made from the Zampi as the sprite sheet has it: the
// window's own (icon.rgba, 64x64 RGBA, beside the game data) and the desktop's
// in the hicolor sizes (PNG). The Zampi is magnified by whole numbers only,
// so its pixels stay square and sharp, on a round-cornered night-sky tile
// that reads on light and dark panels alike.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gen.h"

namespace fs = std::filesystem;

namespace ag {
namespace {

constexpr int kWindowIcon = 64;
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Rgba {
  std::vector<uint8_t> px;
  int size;
  explicit Rgba(int s) : px(size_t(s) * s * 4), size(s) {}
  void Put(int x, int y, int r, int g, int b, int a) {
    uint8_t* p = &px[(size_t(y) * size + x) * 4];
    p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
  }
};

int To8(int v) { return (v * 255 + 31) / 63; }

// The part of the picture that is not clear (index 0).
void Bounds(const Image& im, int* x0, int* y0, int* x1, int* y1) {
  *x0 = im.w, *y0 = im.h, *x1 = -1, *y1 = -1;
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x)
      if (im.at(x, y))
        *x0 = std::min(*x0, x), *y0 = std::min(*y0, y), *x1 = std::max(*x1, x),
        *y1 = std::max(*y1, y);
}

// How much of the tile's pixel at (x, y) lies inside its rounded square, in
// 16ths, by 4x4 samples: the corners are smooth at every size.
int Inside(int x, int y, int s, double radius) {
  int n = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      const double cx = std::clamp(px, radius, s - radius), cy = std::clamp(py, radius, s - radius);
      n += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
    }
  return n;
}

Rgba Icon(const Image& zampi, const Palette& pal, int s) {
  Rgba icon(s);
  // The tile: a night sky from deep blue at the top to violet at the bottom.
  const double radius = s / 5.0;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const int alpha = Inside(x, y, s, radius) * 255 / 16;
      const int t = s > 1 ? y * 255 / (s - 1) : 0;
      icon.Put(x, y, 24 + 40 * t / 255, 16 + 8 * t / 255, 64 + 40 * t / 255, alpha);
    }
  int x0, y0, x1, y1;
  Bounds(zampi, &x0, &y0, &x1, &y1);
  if (x1 < 0) throw SourceError("the Zampi's sprite cell for the icon is empty");
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // The largest whole magnification that leaves an eighth of the tile free
  // round it, unless that is much smaller than the one that fills it.
  const int fill = std::max(1, std::min(s / w, s / h));
  const int room = s - s / 8;
  const int framed = std::min(room / w, room / h);
  const int k = 4 * framed >= 3 * fill ? framed : fill;
  const int left = (s - k * w) / 2, top = (s - k * h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = zampi.at(x0 + x, y0 + y);
      if (!v) continue;
      const Rgb& c = pal.c[v];
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx) {
          const int px = left + x * k + dx, py = top + y * k + dy;
          if (px >= 0 && py >= 0 && px < s && py < s)
            icon.Put(px, py, To8(c.r), To8(c.g), To8(c.b), 255);
        }
    }
  return icon;
}


}  // namespace

// `zampi`: a sprite cell of the Zampi in NIVEL.PAL entries, 0 clear.
void WriteIcons(const Image& zampi, const Palette& pal, const std::string& out,
                const std::string& icons) {
  WriteFile((fs::path(out) / "icon.rgba").string(), Icon(zampi, pal, kWindowIcon).px);
  if (icons.empty()) return;
  for (int s : kSizes) {
    const fs::path dir =
        fs::path(icons) / "hicolor" / (std::to_string(s) + "x" + std::to_string(s)) / "apps";
    fs::create_directories(dir);
    const Rgba im = Icon(zampi, pal, s);
    WritePng((dir / "basurix.png").string(), im.px, im.size, im.size, 4);
  }
}

}  // namespace ag
