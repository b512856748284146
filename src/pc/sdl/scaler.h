// The picture drawn straight into the window's own pixels when there is no
// graphics processor: one pass from the display's 0xRRGGBB pixels to the
// window's, whatever the scaling, instead of SDL's software renderer, which
// takes a second pass (and a second picture) for the sharp scaling.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "pc/sdl/layout.h"

namespace pc::sdl {

class Scaler {
 public:
  // A picture of pw x ph into `box`, by the rule of `scaling`: nearest
  // (and integer, whose box is a whole multiple) takes the pixel under each
  // one of the window's; sharp blends the two pixels on either side of a
  // boundary as the picture magnified by whole numbers and then smoothed
  // down to the box would, so that edges are one pixel soft at most.
  void Configure(const Box& box, int pw, int ph, Scaling scaling);
  // `src` rows `src_pitch` pixels apart; `dst` is the window's pixel (0, 0),
  // rows `dst_pitch` pixels apart, 0x00RRGGBB.
  void Draw(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch);
  // 0xAARRGGBB pixels of aw x ah over the box, the nearest of them each time.
  void Blend(const uint32_t* over, int aw, int ah, uint32_t* dst, int dst_pitch) const;

 private:
  // A pixel of the window along one axis: (256 - w) parts of source pixel a
  // and w parts of b.
  struct Tap {
    int a, b, w;
  };
  static std::vector<Tap> Taps(int out, int in, Scaling scaling);
  const uint32_t* Row(const uint32_t* src, int src_pitch, int r, int slot);

  Box box_;
  std::vector<Tap> xs_, ys_;
  std::vector<uint32_t> rows_[2];  // two source rows scaled across, by their row numbers
  int row_of_[2] = {-1, -1};
};

}  // namespace pc::sdl
