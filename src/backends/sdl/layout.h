// Where the picture goes in the window, and how big the whole-number
// magnification of the sharp scaling is: plain arithmetic, apart from SDL.
#pragma once

#include "pc/backend.h"

namespace pc::sdl {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The picture (pw x ph pixels) in an output of ow x oh: the largest of its
// shape that fits, centred; with Scaling::Integer the largest whole multiple
// of each pixel that fits (with 4:3, rows the whole number of device pixels
// nearest to the pixel's shape), or the fitting size when not even one does.
Box PictureBox(int ow, int oh, int pw, int ph, Scaling scaling, Aspect aspect);

// Sharp scaling: the size of the intermediate picture, the picture magnified
// by the smallest whole numbers that reach `box` on each axis, which is then
// smoothed down to it. {0, 0} when the box is a whole multiple already.
Box SharpTarget(const Box& box, int pw, int ph);

// The window's size for `scale`: N times 320x240, or 320x200 with square pixels.
void WindowSize(int scale, Aspect aspect, int* w, int* h);

}  // namespace pc::sdl
