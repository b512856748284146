#include "video/HARD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

// Sees the colour registers as each frame shows them.
class DacWatcher : public pc::Backend {
 public:
  std::vector<std::vector<uint8_t>> frames;
  void Present(const uint32_t*, int, int) override {
    frames.emplace_back(pc::Dac(), pc::Dac() + 768);
  }
  void WaitFrame() override {}
  void Pump() override {}
  void Yield() override {}
  void SpeakerChanged(double) override {}
};

class Hard : public ::testing::Test {
 protected:
  DacWatcher watch;
  void SetUp() override {
    pc::Reset();
    pc::SetBackend(&watch);
    PonerMCGA();
    VGA = pc::FrameBuffer();
  }
  void TearDown() override { pc::Reset(); }
  // The colours each step of a fade left on screen (the step's own frame).
  std::vector<int> Component(int entry, int c) {
    WaitRetrace();  // shows the last step
    std::vector<int> v;
    for (size_t i = 1; i < watch.frames.size(); ++i) v.push_back(watch.frames[i][3 * entry + c]);
    return v;
  }
  std::string dir = ::testing::TempDir();
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    pc::SetDataDir(dir);
  }
};

TEST_F(Hard, FadePalTruncatesTowardTheStart) {
  uint8_t a[768] = {}, b[768] = {};
  a[0] = 63;  // entry 0 red fades 63 -> 0
  b[4] = 63;  // entry 1 green fades 0 -> 63
  b[8] = 1;   // entry 2 blue: 1 stays 0 until the last step
  FadePal(a, b, 64);
  std::vector<int> down = Component(0, 0), up = Component(1, 1), one = Component(2, 2);
  ASSERT_EQ(down.size(), 65u);  // pasos + 1 frames
  EXPECT_EQ(down[0], 63);
  EXPECT_EQ(down[1], 63);
  EXPECT_EQ(down[2], 62);
  EXPECT_EQ(down[64], 0);
  EXPECT_EQ(up[0], 0);
  EXPECT_EQ(up[1], 0);
  EXPECT_EQ(up[2], 1);
  EXPECT_EQ(up[64], 63);
  EXPECT_EQ(one[63], 0);
  EXPECT_EQ(one[64], 1);
}

// The fades run in integers; the game's palettes were faded in floating point
// (the step's fraction x / pasos times the difference, truncated). Every pair
// of start and end values at every step of both step counts the game uses
// must give the colour registers the floating-point fade gave them.
TEST_F(Hard, FadePalGivesTheFloatingPointFadesValuesForEveryPairAndStep) {
  auto flotante = [](int a, int b, int x, int pasos) {
    const double t = static_cast<double>(x) / pasos;
    return static_cast<uint8_t>(a + static_cast<int>((b - a) * t)) & 63;
  };
  for (int pasos : {32, 64}) {
    // 65536 (start, end) pairs, 768 registers a fade.
    for (int base = 0; base < 65536; base += 768) {
      uint8_t a[768], b[768];
      for (int i = 0; i < 768; ++i) {
        const int par = (base + i) & 65535;
        a[i] = static_cast<uint8_t>(par >> 8);
        b[i] = static_cast<uint8_t>(par);
      }
      watch.frames.clear();
      FadePal(a, b, pasos);
      WaitRetrace();  // shows the last step
      ASSERT_EQ(watch.frames.size(), static_cast<size_t>(pasos) + 2);
      for (int x = 0; x <= pasos; ++x)
        for (int i = 0; i < 768; ++i)
          ASSERT_EQ(watch.frames[x + 1][i], flotante(a[i], b[i], x, pasos))
              << "from " << int(a[i]) << " to " << int(b[i]) << ", step " << x << " of " << pasos;
    }
  }
}

// Darkening steps every component down by one, never below zero, whatever the
// registers held.
TEST_F(Hard, FadeOutPalStepsEveryRegisterDownByOne) {
  uint8_t p[768];
  for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i);  // every 6-bit value, masked
  VerPal(p);
  FadeOutPal();
  WaitRetrace();
  ASSERT_EQ(watch.frames.size(), 65u);
  for (int paso = 0; paso <= 64; ++paso)  // frame 0 shows the registers before the first step
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(watch.frames[paso][i], std::max((i & 63) - paso, 0)) << i << " " << paso;
}

TEST_F(Hard, FadeFrameCounts) {
  uint8_t p[768];
  std::memset(p, 20, sizeof p);
  struct Case {
    int pasos;
    uint64_t frames;
  } cases[] = {{32, 33}, {64, 65}, {0, 1}, {-3, 1}};
  for (const Case& c : cases) {
    uint64_t before = pc::Retraces();
    FadePal(p, p, c.pasos);
    EXPECT_EQ(pc::Retraces() - before, c.frames) << c.pasos;
    uint8_t r, g, b;
    GetPal(255, &r, &g, &b);
    EXPECT_EQ(r, 20);
  }
}

TEST_F(Hard, FadeOutPalTakes64FramesEvenOnBlackAndEndsBlack) {
  uint8_t black[768] = {};
  VerPal(black);
  uint64_t before = pc::Retraces();
  FadeOutPal();
  EXPECT_EQ(pc::Retraces() - before, 64u);

  PutPal(9, 63, 40, 1);
  FadeOutPal();
  uint8_t r, g, b;
  GetPal(9, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
}

TEST_F(Hard, MaskedCopiesSkipTheirTransparentValues) {
  uint8_t sheet[320 * 20] = {};
  sheet[0] = 1;  // drawn by PutSprite, skipped by DibujarMaskRaw
  sheet[1] = 0;  // skipped by both
  sheet[2] = 7;
  std::vector<uint8_t> a(64000, 9), b(64000, 9);
  DibujarMaskRaw(sheet, 0, 0, 320, a.data(), 0, 0, 16, 20);
  PutSprite(0, 0, sheet, b.data());
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(a[1], 9);
  EXPECT_EQ(b[1], 9);
  EXPECT_EQ(a[2], 7);
  EXPECT_EQ(b[2], 7);
}

// A cell's every row is blended, those under an actor's 16 rows too when
// anything is there, and the screen stays as it was where nothing is.
TEST_F(Hard, SpriteCellsBlendAllTwentyRows) {
  for (int fila : {0, 15, 16, 19}) {
    std::vector<uint8_t> sheet(320 * 20, 0), screen(64000, 9);
    sheet[fila * 320 + 15] = 4;
    sheet[fila * 320] = fila == 19 ? 0 : 6;
    PutSprite(8, 30, sheet.data(), screen.data());
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 17; ++x) {
        const uint8_t c = y < 20 && x < 16 ? sheet[y * 320 + x] : 0;
        ASSERT_EQ(screen[(30 + y) * 320 + 8 + x], c ? c : 9) << fila << " " << x << "," << y;
      }
  }
}

TEST_F(Hard, MaskRawReadsItsOwnPitchAndWritesPitch320) {
  std::vector<uint8_t> font(160 * 16, 0), dst(64000, 0);
  font[160 * 1 + 3] = 200;  // row 1 of a 160-wide sheet
  DibujarMaskRaw(font.data(), 0, 0, 160, dst.data(), 10, 20, 16, 16);
  EXPECT_EQ(dst[21 * 320 + 13], 200);
  DibujarMaskRaw(font.data(), 0, 0, 160, dst.data(), 0, 0, 0, 16);  // zero width: nothing
  EXPECT_EQ(dst[320 + 3], 0);
}

TEST_F(Hard, SheetCellsAndBlockRestore) {
  std::vector<uint8_t> sheet(64000);
  for (size_t i = 0; i < sheet.size(); ++i) sheet[i] = static_cast<uint8_t>(i % 251 + 2);
  EXPECT_EQ(CeldaSprite(sheet.data(), 19) - sheet.data(), 304);
  EXPECT_EQ(CeldaSprite(sheet.data(), 20) - sheet.data(), 20 * 320);
  std::vector<uint8_t> screen(64000, 5);
  PutFondo(sheet.data(), 32, 40, 32, 40, screen.data());
  PutSprite(32, 40, CeldaSprite(sheet.data(), 0), screen.data());
  for (int y = 0; y < 20; ++y) EXPECT_EQ(screen[(40 + y) * 320 + 32], sheet[y * 320]) << y;
  EXPECT_EQ(screen[60 * 320 + 32], 5);  // row 20 untouched
  std::vector<uint8_t> copy(64000, 0);
  Dibujar320200(sheet.data(), 0, 0, copy.data(), 0, 0, 320, 200);
  EXPECT_EQ(copy, sheet);
}

TEST_F(Hard, LoadersFailWithoutTouchingAndFillOnlyWhatAFileHolds) {
  uint8_t pal[768];
  std::memset(pal, 33, sizeof pal);
  std::vector<uint8_t> pic(64000, 44);
  pc::SetDataDir(dir);
  EXPECT_EQ(LoadPal(pal, "nothere.PAL", 256), -1);
  EXPECT_EQ(LeerRaw("nothere.raw", pic.data(), 320, 200), -1);
  EXPECT_EQ(LoadCap("nothere.cap", pic.data()), -1);
  EXPECT_EQ(pal[0], 33);
  EXPECT_EQ(pic[0], 44);

  Write("short.PAL", {1, 2, 3, 4, 5, 6, 7});  // two records and a stray byte
  EXPECT_EQ(LoadPal(pal, "SHORT.pal", 256), 0);
  EXPECT_EQ(pal[5], 6);
  EXPECT_EQ(pal[6], 33);
  Write("short.raw", {9, 8, 7});
  EXPECT_EQ(LeerRaw("short.raw", pic.data(), 320, 200), 0);
  EXPECT_EQ(pic[2], 7);
  EXPECT_EQ(pic[3], 44);

  std::vector<uint8_t> cap(768, 60);
  cap.push_back(12);
  Write("pic.cap", cap);
  EXPECT_EQ(LoadCap("pic.cap", pic.data()), 0);
  EXPECT_EQ(pic[0], 12);
  EXPECT_EQ(pic[1], 8);
}

}  // namespace
