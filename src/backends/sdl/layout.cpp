#include "backends/sdl/layout.h"

#include <algorithm>
#include <cstdint>

namespace pc::sdl {
namespace {

// A 4:3 picture whatever its pixel count: a 320x200 pixel is 1.2 times taller than wide.
constexpr int kAspectW = 4;
constexpr int kAspectH = 3;

Box Centred(int ow, int oh, int w, int h) { return {(ow - w) / 2, (oh - h) / 2, w, h}; }

}  // namespace

Box PictureBox(int ow, int oh, int pw, int ph, Scaling scaling, Aspect aspect) {
  // The shape shown, as a ratio sw:sh.
  const int64_t sw = aspect == Aspect::FourThree ? kAspectW : pw;
  const int64_t sh = aspect == Aspect::FourThree ? kAspectH : ph;
  if (scaling == Scaling::Integer) {
    // Rows kx * sh * pw / (sw * ph) times a pixel's width, to the nearest whole number;
    // when that is too tall, the whole number below the shape: a 960x720 window shows
    // 3 x 3 (960x600) rather than falling back to 2 x 2, which is no truer a shape.
    for (int kx = ow / pw; kx >= 1; --kx) {
      const int64_t exact2 = 2 * kx * sh * pw;  // twice the exact rows, times sw * ph
      const int nearest = std::max(1, static_cast<int>((exact2 + sw * ph) / (2 * sw * ph)));
      const int below = std::max(1, static_cast<int>(exact2 / (2 * sw * ph)));
      for (int ky : {nearest, below})
        if (ky * ph <= oh) return Centred(ow, oh, kx * pw, ky * ph);
    }
  }
  if (ow * sh > oh * sw) return Centred(ow, oh, static_cast<int>(oh * sw / sh), oh);
  return Centred(ow, oh, ow, static_cast<int>(ow * sh / sw));
}

Box SharpTarget(const Box& box, int pw, int ph) {
  if (box.w % pw == 0 && box.h % ph == 0) return {};
  return {0, 0, (box.w + pw - 1) / pw * pw, (box.h + ph - 1) / ph * ph};
}

void WindowSize(int scale, Aspect aspect, int* w, int* h) {
  *w = 320 * scale;
  *h = (aspect == Aspect::FourThree ? 240 : 200) * scale;
}

}  // namespace pc::sdl
