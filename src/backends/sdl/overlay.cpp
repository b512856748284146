/*
 * Builds the pause notice as a 320x200 ARGB layer and blends such a layer into a picture of
 * another size, each layer pixel's top byte setting how much of the picture it covers.
 */
#include "backends/sdl/overlay.h"

#include <cstring>

#include "backends/sdl/host.h"
#include "pc/language.h"
#include "pc/lettering.h"

namespace pc::sdl {
namespace {

constexpr uint32_t kBand = 0xC0000000u;  // three quarters dark
constexpr uint32_t kInk = 0xFFFFFFu;

// `text` centred across the picture, its cells' top at `top`, at the game's
// own pitch.
void Centred(uint32_t* px, const char* text, int top, int scale) {
  DrawWords(px, text, (kOverlayW - WordsWidth(text, kLetterCell, scale)) / 2, top, kLetterCell,
            kInk, scale);
}

}  // namespace

void PauseOverlay(uint32_t* px, Language language) {
  // Alpha 0 everywhere outside the band makes BlendOverlay leave the picture's pixels there as
  // they are.
  std::memset(px, 0, sizeof(uint32_t) * kOverlayW * kOverlayH);
  for (int y = 58; y < 140; ++y)
    for (int x = 0; x < kOverlayW; ++x) px[y * kOverlayW + x] = kBand;
  const PauseWords words = PauseNotice(language);
  Centred(px, words.title, 62, 2);  // twice the game's size, as its titles are
  Centred(px, words.how[0], 100, 1);
  Centred(px, words.how[1], 118, 1);
}

void BlendOverlay(const uint32_t* over, uint32_t* px, int pitch, int w, int h) {
  for (int y = 0; y < h; ++y) {
    // Nearest row by integer division: with h = 400, rows 0 and 1 take overlay row 0 and row 399
    // takes 199, so the index stays below kOverlayH.
    const uint32_t* o = over + static_cast<size_t>(y * kOverlayH / h) * kOverlayW;
    uint32_t* p = px + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = o[x * kOverlayW / w];
      const uint32_t a = c >> 24;
      if (a == 0) continue;
      if (a == 255) {
        p[x] = c & 0xFFFFFF;
        continue;
      }
      const uint32_t d = p[x];
      uint32_t out = 0;
      for (int s = 0; s < 24; s += 8) {
        // Adding 127 rounds to nearest: the band's alpha of 192 turns a channel of 255 into (255 *
        // 63 + 127) / 255 = 63.
        const uint32_t v = ((c >> s & 255) * a + (d >> s & 255) * (255 - a) + 127) / 255;
        out |= v << s;
      }
      p[x] = out;
    }
  }
}

}  // namespace pc::sdl
