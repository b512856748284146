// The picture in the window's own pixels: nearest repeats whole pixels, so
// rows come out 3 and 4 pixels high at 960x720; sharp gives every one of the
// picture's rows (and columns) the same share of the window, blending only
// the one pixel where two of them meet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/sdl/scaler.h"

namespace {

using pc::Scaling;
using pc::sdl::Box;

// A picture of black and white rows in turn, its columns numbered in blue.
std::vector<uint32_t> Stripes(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = (y & 1 ? 0xFFFF00u : 0) | uint32_t(x & 0xFF);
  return px;
}

// How much of the window each of the picture's rows takes, in window rows,
// read down one column: a pure row counts 1 for its own, a blended one is
// shared by the two rows it mixes as much as its grey says.
std::vector<double> RowShares(const std::vector<uint32_t>& out, int ow, const Box& box, int rows) {
  std::vector<double> share(rows, 0);
  int r = 0;
  for (int y = 0; y < box.h; ++y) {
    const double white = (out[(box.y + y) * ow + box.x] >> 16 & 0xFF) / 255.0;
    const double own = r & 1 ? white : 1 - white;  // how much of row r
    if (own == 1) {
      share[r] += 1;
    } else if (own == 0) {
      share[++r] += 1;
    } else {
      share[r] += own;
      share[++r] += 1 - own;
    }
  }
  return share;
}

TEST(Scaler, SharpGivesEveryRowTheSameShare) {
  const int pw = 200, ph = 200;  // rows 0..199 fit the red channel
  const std::vector<uint32_t> src = Stripes(pw, ph);
  struct Case {
    Scaling scaling;
    int oh;
    double least, most;  // of the shares of the rows inside
  } cases[] = {
      {Scaling::Nearest, 720, 3, 4},      // rows 3 and 4 high
      {Scaling::Sharp, 720, 3.55, 3.65},  // 3.6 each, give or take the rounding of a blend
      {Scaling::Sharp, 1080, 5.35, 5.45},
      {Scaling::Sharp, 600, 3, 3},        // a whole multiple: nothing blended
  };
  for (const Case& c : cases) {
    const Box box{0, 0, 600, c.oh};
    pc::sdl::Scaler s;
    s.Configure(box, pw, ph, c.scaling);
    std::vector<uint32_t> out(static_cast<size_t>(box.w) * box.h, 0xABCDEF);
    s.Draw(src.data(), pw, out.data(), box.w);
    const std::vector<double> share = RowShares(out, box.w, box, ph);
    double least = 1e9, most = 0;
    for (int r = 1; r + 1 < ph; ++r) least = std::min(least, share[r]), most = std::max(most, share[r]);
    EXPECT_NEAR(least, c.least, 0.051) << c.oh;
    EXPECT_NEAR(most, c.most, 0.051) << c.oh;
    // Across, 600 / 200 is a whole 3: every column pure, 3 wide.
    for (int x = 0; x < box.w; ++x) ASSERT_EQ(out[box.w * 7 + x] & 0xFF, uint32_t(x / 3)) << x;
  }
}

// Drawn where the box is, and nowhere else; the notice over it by its alpha.
TEST(Scaler, DrawsIntoItsBoxAndBlendsTheNotice) {
  const std::vector<uint32_t> src(4, 0x808080);
  pc::sdl::Scaler s;
  const Box box{2, 1, 4, 2};
  s.Configure(box, 2, 2, Scaling::Sharp);
  std::vector<uint32_t> out(8 * 4, 0x123456);
  s.Draw(src.data(), 2, out.data(), 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(out[y * 8 + x], inside ? 0x808080u : 0x123456u) << x << "," << y;
    }
  const std::vector<uint32_t> notice = {0x00FFFFFF, 0xFFFFFFFF, 0x80000000, 0xFF000000};
  s.Blend(notice.data(), 2, 2, out.data(), 8);
  EXPECT_EQ(out[1 * 8 + 2], 0x808080u);  // clear
  EXPECT_EQ(out[1 * 8 + 4], 0xFFFFFFu);  // opaque white
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int(out[2 * 8 + 2] >> shift & 0xFF), 0x40, 1);  // half black
  EXPECT_EQ(out[2 * 8 + 5], 0x000000u);
  EXPECT_EQ(out[0], 0x123456u);
}

}  // namespace
