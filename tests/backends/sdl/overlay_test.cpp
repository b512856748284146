// What the window lays over the picture: blended into it by its alpha, in
// the game's own letters, and scaled with the picture by the picture's rule.
#include "backends/sdl/overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "backends/sdl/layout.h"
#include "backends/sdl/host.h"
#include "backends/sdl/scaler.h"
#include "backends/sdl/sdl_backend.h"
#include "text/TEXTO.h"

namespace {

// The backend's parts reach the machine only through the table a backend is
// handed when it is made; these tests use the parts without a backend.
const bool host_set = (pc::sdl::SetHost(pc::MachineHost()), true);

using pc::sdl::kOverlayH;
using pc::sdl::kOverlayW;

TEST(Overlay, BlendsByItsAlphaOverEitherDisplay) {
  std::vector<uint32_t> over(kOverlayW * kOverlayH, 0);
  over[0] = 0xFFFFFFFF;  // opaque white
  over[1] = 0x80000000;  // half black
  over[kOverlayW] = 0xFF0000FF;
  for (int h : {200, 400}) {
    SCOPED_TRACE(h);
    std::vector<uint32_t> px(static_cast<size_t>(kOverlayW) * h, 0x808080);
    pc::sdl::BlendOverlay(over.data(), px.data(), kOverlayW, kOverlayW, h);
    EXPECT_EQ(px[0], 0xFFFFFFu);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int(px[1] >> shift & 0xFF), 0x40, 1);
    EXPECT_EQ(px[2], 0x808080u);  // clear
    // The overlay's second row: the picture's second, or its third and
    // fourth when it has twice the rows.
    const int row = h / kOverlayH;
    EXPECT_EQ(px[row * kOverlayW], 0x0000FFu);
    EXPECT_EQ(px[(row - 1) * kOverlayW], 0xFFFFFFu);
    EXPECT_EQ(px[(2 * row) * kOverlayW], 0x808080u);
  }
}

// The pause notice's "PAUSA" is the game's own glyphs at twice their size:
// wherever the game's letters have their brightest ink, the notice is white.
TEST(Overlay, ThePauseNoticeIsInTheGamesLetters) {
  pc::Reset();
  pc::SetDataDir(BASURIX_DATA_DIR);
  pc::GameHooks hooks;
  hooks.letters = PaintLetrero;
  pc::SetGameHooks(hooks);
  std::vector<uint32_t> notice(kOverlayW * kOverlayH);
  pc::sdl::PauseOverlay(notice.data(), pc::Language::Spanish);
  // The game's own drawing of the word, onto its own picture.
  std::vector<uint8_t> sheet(160 * 128), game(320 * 200, 0);
  FILE* f = pc::OpenData("letras.raw", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(sheet.data(), 1, sheet.size(), f), sheet.size());
  std::fclose(f);
  PaintLetrero("PAUSA", sheet.data(), game.data(), 0, 0);
  // Where the word sits: the notice's first white pixel row by row.
  int top = -1, left = kOverlayW;
  for (int y = 0; y < kOverlayH && top < 0; ++y)
    for (int x = 0; x < kOverlayW; ++x)
      if (notice[y * kOverlayW + x] == 0xFFFFFFFFu) top = y, left = std::min(left, x);
  ASSERT_GE(top, 0) << "no ink in the notice";
  int gtop = -1, gleft = 320;
  for (int y = 0; y < 16 && gtop < 0; ++y)
    for (int x = 0; x < 80; ++x)
      if (game[y * 320 + x] == 255) gtop = y, gleft = std::min(gleft, x);
  int inked = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 80; ++x) {
      if (game[y * 320 + x] != 255) continue;
      ++inked;
      for (int d = 0; d < 4; ++d) {
        const int nx = left + 2 * (x - gleft) + d % 2, ny = top + 2 * (y - gtop) + d / 2;
        ASSERT_EQ(notice[ny * kOverlayW + nx], 0xFFFFFFFFu) << "at " << x << "," << y;
      }
    }
  EXPECT_GT(inked, 50);
  // Centred across the picture, on a dark band.
  int right = 0;
  for (int y = top; y < top + 32; ++y)
    for (int x = 0; x < kOverlayW; ++x)
      if (notice[y * kOverlayW + x] == 0xFFFFFFFFu) right = std::max(right, x);
  EXPECT_NEAR((left + right) / 2.0, kOverlayW / 2.0, 3);
  EXPECT_EQ(notice[(top - 2) * kOverlayW] >> 24, 0xC0u);
  EXPECT_EQ(notice[0], 0u);
  pc::Reset();
}

// Laid over the picture, it is scaled with it: the window shows the picture
// and its overlay together by the picture's sharp rule, as one picture.
TEST(Overlay, IsScaledWithThePictureByItsRule) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);  // the window's own pixels, which the test reads
  pc::Reset();
  pc::SetDataDir(BASURIX_DATA_DIR);
  std::string error;
  pc::BackendOptions o;
  o.scale = 3;
  o.mute = true;
  std::unique_ptr<pc::Backend> b = pc::sdl::Create(o, pc::MachineHost(), &error);
  ASSERT_TRUE(b) << error;
  pc::SetBackend(b.get());
  pc::SetMode(pc::Mode::Graphics);
  for (int i = 0; i < pc::kScreenBytes; ++i) pc::FrameBuffer()[i] = static_cast<uint8_t>(i % 7);
  std::vector<uint32_t> over(kOverlayW * kOverlayH, 0);
  for (int x = 10; x < 300; x += 2) over[150 * kOverlayW + x] = 0xFFFFFFFF;  // one-pixel strokes
  for (int y = 100; y < 160; ++y) over[y * kOverlayW + 40] = 0xC0FF0000;
  SDL_Window* window = nullptr;
  // What the window shows against the picture (and `laid` over it) composed
  // and scaled here: the pixels that differ.
  auto differ = [&](const uint32_t* laid) {
    if (!window)
      for (Uint32 id = 1; id < 100 && !window; ++id) window = SDL_GetWindowFromID(id);
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s) return -1;
    int w = 0, h = 0;
    std::vector<uint32_t> px = pc::Snapshot(&w, &h);
    if (laid) pc::sdl::BlendOverlay(laid, px.data(), w, w, h);
    const pc::sdl::Box box =
        pc::sdl::PictureBox(s->w, s->h, w, h, pc::Scaling::Sharp, pc::Aspect::FourThree);
    std::vector<uint32_t> want(static_cast<size_t>(s->w) * s->h, 0);
    pc::sdl::Scaler scaler;
    scaler.Configure(box, w, h, pc::Scaling::Sharp);
    scaler.Draw(px.data(), w, want.data(), s->w);
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch);
      for (int x = 0; x < s->w; ++x) n += (row[x] & 0xFFFFFF) != want[y * s->w + x];
    }
    return n;
  };
  b->Overlay(over.data(), true);
  b->ShowDisplay();
  EXPECT_EQ(differ(over.data()), 0);
  // The game writes a little as it goes: shown with what lies over it, and
  // once that is gone, with no trace of it.
  for (bool laid : {true, false, false}) {
    pc::FrameBuffer()[150 * 320 + 100] ^= 1;
    pc::DisplayWritten(pc::FrameBuffer() + 150 * 320 + 100, 1, 1);
    b->Overlay(laid ? over.data() : nullptr, true);
    b->ShowDisplay();
    EXPECT_EQ(differ(laid ? over.data() : nullptr), 0) << (laid ? "laid over" : "gone");
  }
  pc::SetBackend(nullptr);
  b.reset();
  unsetenv("SDL_RENDER_DRIVER");
  pc::Reset();
}

}  // namespace
