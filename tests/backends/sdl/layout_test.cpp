// Where the picture goes in the window for each scaling and shape, and how
// big the sharp scaling's whole-number magnification is.
#include "backends/sdl/layout.h"

#include <gtest/gtest.h>

namespace {

using pc::Aspect;
using pc::Scaling;
using pc::sdl::Box;

TEST(Layout, PictureBoxForEveryScalingAndShape) {
  struct Case {
    int ow, oh, pw, ph;
    Scaling scaling;
    Aspect aspect;
    Box want;
  } cases[] = {
      // The default window: a 4:3 picture fills it whatever the scaling.
      {960, 720, 320, 200, Scaling::Sharp, Aspect::FourThree, {0, 0, 960, 720}},
      {960, 720, 320, 200, Scaling::Nearest, Aspect::FourThree, {0, 0, 960, 720}},
      // Whole multiples only: 3 across and 4 down (3.6 rounds to 4) do not fit, so 3 down.
      {960, 720, 320, 200, Scaling::Integer, Aspect::FourThree, {0, 60, 960, 600}},
      // 2 across, 2 down (2.4 rounds to 2) when 3 across do not fit.
      {959, 720, 320, 200, Scaling::Integer, Aspect::FourThree, {159, 160, 640, 400}},
      // Full screen on a wide monitor: bars at the sides.
      {1920, 1080, 320, 200, Scaling::Sharp, Aspect::FourThree, {240, 0, 1440, 1080}},
      {1920, 1080, 320, 200, Scaling::Integer, Aspect::FourThree, {320, 40, 1280, 1000}},  // 4 x 5
      {1920, 1080, 320, 200, Scaling::Integer, Aspect::Square, {160, 40, 1600, 1000}},     // 5 x 5
      {1920, 1080, 320, 200, Scaling::Sharp, Aspect::Square, {96, 0, 1728, 1080}},
      // A tall window: bars above and below.
      {800, 1000, 320, 200, Scaling::Nearest, Aspect::FourThree, {0, 200, 800, 600}},
      // An exact fit is a whole multiple: 6 x 6 filling the screen, and 4:3 with 4 x 5
      // (4.8 rounds to 5) filling the window to its last row.
      {1920, 1200, 320, 200, Scaling::Integer, Aspect::Square, {0, 0, 1920, 1200}},
      {1280, 1000, 320, 200, Scaling::Integer, Aspect::FourThree, {0, 0, 1280, 1000}},
      // Too small for even one whole multiple: the fitting size.
      {300, 200, 320, 200, Scaling::Integer, Aspect::FourThree, {17, 0, 266, 200}},
      // The paged mode's 320x400 shown 4:3 as well, or with square pixels.
      {960, 720, 320, 400, Scaling::Sharp, Aspect::FourThree, {0, 0, 960, 720}},
      {960, 720, 320, 400, Scaling::Integer, Aspect::Square, {320, 160, 320, 400}},
  };
  for (const Case& c : cases) {
    const Box b = pc::sdl::PictureBox(c.ow, c.oh, c.pw, c.ph, c.scaling, c.aspect);
    EXPECT_EQ(b, c.want) << c.ow << "x" << c.oh << " " << static_cast<int>(c.scaling) << " gives "
                         << b.x << "," << b.y << " " << b.w << "x" << b.h;
  }
}

// Each axis magnified by the smallest whole number that reaches the box,
// then smoothed down to it; nothing when the box is a whole multiple.
TEST(Layout, SharpMagnifiesByWholeNumbersUpToTheBox) {
  EXPECT_EQ(pc::sdl::SharpTarget({0, 0, 960, 720}, 320, 200),
            (Box{0, 0, 960, 800}));  // 3 x 4 for 3 x 3.6
  EXPECT_EQ(pc::sdl::SharpTarget({240, 0, 1440, 1080}, 320, 200), (Box{0, 0, 1600, 1200}));
  EXPECT_EQ(pc::sdl::SharpTarget({0, 0, 960, 600}, 320, 200), Box{});  // exact: plain copy
  EXPECT_EQ(pc::sdl::SharpTarget({0, 0, 400, 300}, 320, 200), (Box{0, 0, 640, 400}));
}

TEST(Layout, WindowSizeOfAScale) {
  int w = 0, h = 0;
  pc::sdl::WindowSize(3, Aspect::FourThree, &w, &h);
  EXPECT_EQ(w * 1000 + h, 960 * 1000 + 720);
  pc::sdl::WindowSize(2, Aspect::Square, &w, &h);
  EXPECT_EQ(w * 1000 + h, 640 * 1000 + 400);
}

}  // namespace
