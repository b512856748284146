// The picture in the window's own pixels: nearest repeats whole pixels, so
// rows come out 3 and 4 pixels high at 960x720; sharp gives every one of the
// picture's rows (and columns) the same share of the window, blending only
// the one pixel where two of them meet.
#include "backends/sdl/host.h"
#include "backends/sdl/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/machine.h"
#include "video/HARD.h"

namespace {

// The backend's parts reach the machine only through the table a backend is
// handed when it is made; these tests use the parts without a backend.
const bool host_set = (pc::sdl::SetHost(pc::MachineHost()), true);

using pc::Scaling;
using pc::sdl::Box;

// A picture of black and white stripes in turn, rows (or columns) `across`.
std::vector<uint32_t> Stripes(int w, int h, bool columns) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = ((columns ? x : y) & 1) ? 0xFFFFFFu : 0;
  return px;
}

// How much of the window each stripe takes, in window pixels, read along
// `n` pixels `step` apart from `first`: a pure pixel counts 1 for its own
// stripe, a blended one is shared by the two it mixes as much as its grey says.
std::vector<double> Shares(const uint32_t* first, int step, int n, int stripes) {
  std::vector<double> share(stripes, 0);
  int r = 0;
  for (int i = 0; i < n; ++i) {
    const double white = (first[i * step] & 0xFF) / 255.0;
    const double own = r & 1 ? white : 1 - white;  // how much of stripe r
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

TEST(Scaler, SharpGivesEveryPixelTheSameShare) {
  const int pw = 320, ph = 200;
  struct Case {
    Scaling scaling;
    int ow, oh;
  } cases[] = {
      {Scaling::Nearest, 960, 720},  // rows 3 and 4 high
      {Scaling::Sharp, 960, 720},    // 3.6 each
      {Scaling::Sharp, 1440, 1080},  // full screen: 4.5 across, 5.4 down
      {Scaling::Sharp, 960, 600},    // whole multiples: nothing blended
  };
  for (const Case& c : cases) {
    const Box box{0, 0, c.ow, c.oh};
    for (bool columns : {false, true}) {
      const std::vector<uint32_t> src = Stripes(pw, ph, columns);
      pc::sdl::Scaler s;
      s.Configure(box, pw, ph, c.scaling);
      std::vector<uint32_t> out(static_cast<size_t>(box.w) * box.h, 0xABCDEF);
      s.Draw(src.data(), pw, out.data(), box.w);
      const int n = columns ? box.w : box.h, stripes = columns ? pw : ph;
      const std::vector<double> share =
          Shares(out.data() + (columns ? box.w * 7 : 5), columns ? 1 : box.w, n, stripes);
      double least = 1e9, most = 0;
      for (int r = 1; r + 1 < stripes; ++r)
        least = std::min(least, share[r]), most = std::max(most, share[r]);
      const double exact = double(n) / stripes;
      if (c.scaling == Scaling::Nearest) {  // whole pixels, as many as fall on each
        EXPECT_EQ(least, std::floor(exact)) << c.ow << " " << columns;
        EXPECT_EQ(most, std::ceil(exact)) << c.ow << " " << columns;
      } else {
        EXPECT_NEAR(least, exact, 0.02) << c.ow << " " << columns;
        EXPECT_NEAR(most, exact, 0.02) << c.ow << " " << columns;
      }
    }
  }
}

// Drawn where the box is, and nowhere else.
TEST(Scaler, DrawsIntoItsBox) {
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
}

// A part drawn over the picture as it was, after a change of the picture
// inside the part, gives the window the whole picture drawn afresh would,
// at every scaling; and the window outside the part is left alone.
TEST(Scaler, APartDrawnIsTheWholeDrawnAfresh) {
  const int pw = 320, ph = 200;
  std::vector<uint32_t> before(static_cast<size_t>(pw) * ph), after;
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  struct Case {
    Scaling scaling;
    int ow, oh;
  } cases[] = {{Scaling::Nearest, 960, 720}, {Scaling::Sharp, 960, 720}, {Scaling::Sharp, 1440, 1080},
               {Scaling::Sharp, 333, 211}, {Scaling::Integer, 640, 400}};
  // The changed rectangles: an actor's cell, a digit at the edge, one pixel
  // in the corners, a whole row.
  const int parts[][4] = {{100, 115, 40, 59}, {302, 319, 180, 196}, {0, 0, 0, 0},
                          {319, 319, 199, 199}, {0, 319, 77, 77}};
  for (const Case& c : cases) {
    const Box box{5, 3, c.ow, c.oh};
    const int stride = c.ow + 10;
    for (const auto& p : parts) {
      after = before;
      for (int y = p[2]; y <= p[3]; ++y)
        for (int x = p[0]; x <= p[1]; ++x) after[y * pw + x] ^= 0x5A5A5A;
      pc::sdl::Scaler s;
      s.Configure(box, pw, ph, c.scaling);
      std::vector<uint32_t> fresh(static_cast<size_t>(stride) * (c.oh + 6), 0x123456), part;
      s.Draw(after.data(), pw, fresh.data(), stride);
      part.assign(fresh.size(), 0x123456);
      s.Draw(before.data(), pw, part.data(), stride);
      const std::vector<uint32_t> old = part;
      const Box b = s.DrawPart(after.data(), pw, part.data(), stride, p[0], p[1], p[2], p[3]);
      EXPECT_EQ(part, fresh) << c.ow << "x" << c.oh << " part " << p[0] << "," << p[2];
      // Nothing outside the part it says it drew.
      for (int y = 0; y < c.oh + 6; ++y)
        for (int x = 0; x < stride; ++x) {
          const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
          if (!inside && part[y * stride + x] != old[y * stride + x]) {
            ADD_FAILURE() << "drawn outside the part at " << x << "," << y;
            return;
          }
        }
    }
  }
}

}  // namespace

// The picture a window keeps is the display as a snapshot shows it, after the
// game's own drawing and after changes of colour, few (the colour cycling)
// or many (a fade); and every pixel that changed lies in what it says changed.
TEST(ShownPicture, FollowsTheGamesWritesAndTheColoursExactly) {
  pc::Reset();
  PonerMCGA();
  VGA = pc::FrameBuffer();
  std::vector<uint8_t> fondo(64000), hoja(64000);
  for (size_t i = 0; i < fondo.size(); ++i) {
    fondo[i] = static_cast<uint8_t>(i * 7 / 320);
    hoja[i] = static_cast<uint8_t>((i * 2654435761u) >> 24 & 3 ? 0 : i % 251);
  }
  uint8_t pal[768];
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i * 5 % 64);
  VerPal(pal);
  pc::sdl::ShownPicture picture;
  std::vector<uint32_t> before;
  uint32_t seed = 12345;
  auto azar = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>(seed >> 16) % n;
  };
  for (int paso = 0; paso < 300; ++paso) {
    SCOPED_TRACE(paso);
    switch (paso % 6) {
      case 0:
      case 1:  // an actor repaired and drawn
        PutFondo(fondo.data(), azar(304), azar(180), azar(304), azar(180), VGA);
        PutSprite(static_cast<uint16_t>(azar(304)), static_cast<uint16_t>(azar(180)),
                  hoja.data() + azar(180) * 320 + azar(304), VGA);
        break;
      case 2:  // a text line
        DibujarMaskRaw(hoja.data(), azar(200), azar(180), 320, VGA, azar(200), azar(180), 100, 16);
        break;
      case 3:  // a few colours, as the cycling changes them
        for (int k = 0; k < 32; ++k) PutPal(224 + k, azar(64), azar(64), azar(64));
        break;
      case 4:  // a fade's step: every colour
        if (paso % 30 == 4) {
          for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(azar(64));
          VerPal(pal);
        }
        break;
      case 5:  // a whole picture now and then, else nothing
        if (paso % 60 == 5) Dibujar320200(fondo.data(), 0, 0, VGA, 0, 0, 320, 200);
        break;
    }
    const bool some = picture.Update();
    int w = 0, h = 0;
    const std::vector<uint32_t> now = pc::Snapshot(&w, &h);
    ASSERT_EQ(picture.Width(), w);
    ASSERT_EQ(picture.Height(), h);
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = picture.Pixels() + static_cast<size_t>(y) * pc::kMaxDisplayW;
      ASSERT_TRUE(std::equal(row, row + w, now.begin() + y * w)) << "row " << y;
      if (!some || before.empty()) continue;
      for (int x = 0; x < w; ++x) {
        if (now[y * w + x] != before[y * w + x]) {
          ASSERT_TRUE(x >= picture.X0(y) && x <= picture.X1(y)) << x << "," << y << " not said";
        }
      }
    }
    before = now;
  }
  pc::Reset();
}
