#include "pc/lettering.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/hooks.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr int kSheetW = 160, kSheetH = 128;
// The entries the font's pixels use: 224 (the shadow) up to 255 (the
// brightest ink); 0 and 1 are transparent.
constexpr int kRampBase = 224, kRampTop = 255;

// The font sheet, read from the data once; empty when it cannot be.
const std::vector<uint8_t>& Sheet() {
  static std::vector<uint8_t> sheet;
  static bool read = false;
  if (!read) {
    read = true;
    if (FILE* f = OpenData("letras.raw", "rb", true)) {
      sheet.resize(kSheetW * kSheetH);
      if (std::fread(sheet.data(), 1, sheet.size(), f) != sheet.size()) sheet.clear();
      std::fclose(f);
    }
  }
  return sheet;
}

uint32_t Shade(uint8_t v, uint32_t ink) {
  const uint32_t k = static_cast<uint32_t>(v - kRampBase);
  const uint32_t top = kRampTop - kRampBase;
  const uint32_t r = (ink >> 16 & 255) * k / top, g = (ink >> 8 & 255) * k / top,
                 b = (ink & 255) * k / top;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// One glyph, drawn by the game onto a strip of its own width.
bool Glyph(char c, uint8_t cell[kLetterCell][kScreenW]) {
  std::memset(cell, 0, sizeof(uint8_t) * kLetterCell * kScreenW);
  const char text[2] = {c, 0};
  return GameLetters(text, Sheet().data(), &cell[0][0], 0, 0) > 0;
}

void Put(uint32_t* argb, const uint8_t cell[kLetterCell][kScreenW], int x, int y, int scale,
         uint32_t ink) {
  for (int r = 0; r < kLetterCell * scale; ++r) {
    const int py = y + r;
    if (py < 0 || py >= kScreenH) continue;
    for (int c = 0; c < kLetterCell * scale; ++c) {
      const int px = x + c;
      const uint8_t v = cell[r / scale][c / scale];
      if (px < 0 || px >= kScreenW || v < kRampBase) continue;
      argb[py * kScreenW + px] = Shade(v, ink);
    }
  }
}

}  // namespace

int WordsWidth(const char* text, int advance, int scale) {
  const int n = static_cast<int>(std::strlen(text));
  // From the outline left of the first glyph to the right of the last (its
  // shadow one pixel further).
  return n ? (n - 1) * advance * scale + (kLetterCell - 3) * scale : 0;
}

int DrawWords(uint32_t* argb, const char* text, int x, int y, int advance, uint32_t ink,
              int scale) {
  if (Sheet().empty()) return 0;
  static uint8_t cell[kLetterCell][kScreenW];
  int pen = x;
  for (const char* p = text; *p; ++p, pen += advance * scale) {
    if (*p == ' ') continue;
    // The ink starts two pixels into the cell: the outline is at the pen.
    const int left = pen - scale;
    if (*p == ':') {
      if (!Glyph('.', cell)) return 0;
      Put(argb, cell, left, y, scale, ink);
      Put(argb, cell, left, y - 6 * scale, scale, ink);
      continue;
    }
    if (!Glyph(*p, cell)) return 0;
    Put(argb, cell, left, y, scale, ink);
  }
  return WordsWidth(text, advance, scale);
}

}  // namespace pc
