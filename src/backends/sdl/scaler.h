// The picture drawn straight into the window's own pixels when there is no
// graphics processor: one pass from the display's 0xRRGGBB pixels to the
// window's, whatever the scaling, instead of SDL's software renderer, which
// takes a second pass (and a second picture) for the sharp scaling.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "backends/sdl/layout.h"

namespace pc::sdl {

// The display's picture in 0xRRGGBB as a window last put it up, brought up
// to date from what changed: the pixels the game wrote (it says which, as it
// writes them) and those whose colour register changed. A fade changes every
// colour, and so the whole picture; the attract pages' colour cycling a few,
// and so their text.
class ShownPicture {
 public:
  // The picture as the display shows it now; true with the columns
  // x0(y)..x1(y) of each row that changed (x0 > x1: none), false when all
  // of it may have.
  bool Update();
  const uint32_t* Pixels() const { return px_.data(); }  // kMaxDisplayW apart
  int Width() const { return w_; }
  int Height() const { return h_; }
  int X0(int y) const { return x0_[y]; }
  int X1(int y) const { return x1_[y]; }

 private:
  std::vector<uint32_t> px_ = std::vector<uint32_t>(static_cast<size_t>(kMaxDisplayW) * kMaxDisplayH);
  int w_ = 0, h_ = 0;
  bool have_ = false;
  uint8_t dac_[768] = {};  // the colour registers the picture was converted with
  uint32_t colour_[256] = {};
  int16_t x0_[kMaxDisplayH] = {}, x1_[kMaxDisplayH] = {};
};

class Scaler {
 public:
  // A picture of pw x ph into `box`, by the rule of `scaling`: nearest
  // (and integer, whose box is a whole multiple) takes the pixel under each
  // one of the window's; sharp gives each of the picture's pixels exactly
  // its share of the box, the one window pixel where two of them meet mixed
  // by how much of it each covers (the picture magnified by ever larger
  // whole numbers and smoothed down to the box comes to the same), so edges
  // are one pixel soft at most.
  void Configure(const Box& box, int pw, int ph, Scaling scaling);
  // `src` rows `src_pitch` pixels apart; `dst` is the window's pixel (0, 0),
  // rows `dst_pitch` pixels apart, 0x00RRGGBB.
  void Draw(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch);
  // Only the part of the window that the picture's pixels sx0..sx1 of rows
  // sy0..sy1 reach (inclusive), drawn as Draw draws it; returns that part.
  Box DrawPart(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, int sx0, int sx1,
               int sy0, int sy1);

 private:
  // A pixel of the window along one axis: (256 - w) parts of source pixel a
  // and w parts of b.
  struct Tap {
    int a, b, w;
  };
  static std::vector<Tap> Taps(int out, int in, Scaling scaling);
  static uint32_t Tapped(const uint32_t* row, const Tap& t);  // the window pixel of a row
  void Across(const uint32_t* in, uint32_t* out) const;  // one row, by the x taps
  // Pixels from..to of a row, each repeated as often as nothing blended
  // across repeats it, from `out` on.
  void Repeat(const uint32_t* in, int from, int to, uint32_t* out) const;

  Box box_;
  std::vector<Tap> xs_, ys_;
  // The window's first and last pixel that each of the picture's columns
  // and rows reaches.
  std::vector<int> first_x_, last_x_, first_y_, last_y_;
  std::vector<int> repeats_;  // when nothing is blended across: how often each pixel is repeated
  int times_ = 0;             // and when that is the same for all, how often
  std::vector<uint32_t> across_;  // a source row scaled across
  std::vector<uint32_t> mixed_;   // two source rows mixed, at the picture's width
};

}  // namespace pc::sdl
