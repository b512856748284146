/*
 * Draws the pause notice into a buffer of kOverlayW by kOverlayH pixels, in the language asked
 * for. PauseOverlay clears the buffer, lays a dark band across it and has Text write the title and
 * the line below it. Text looks each letter up in a small built-in font and paints it through Put,
 * which drops whatever falls outside the buffer.
 */
#include "pc/sdl/overlay.h"

#include <cstring>
#include <string>

#include "pc/language.h"

namespace pc::sdl {
namespace {

// A plain 5x7 capital font of the host's own, for its few words.
struct Glyph {
  char c;
  const char* rows[7];
};
// Only these capitals exist. Text skips a character that is not here, such as F or M, but still
// moves on, so it shows as a gap.
constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

// The top byte is the opacity: 0xFF covers the picture, and a cleared pixel of 0 lets it through.
constexpr uint32_t kInk = 0xFFFFFFFFu;
constexpr uint32_t kShadow = 0xFF000000u;
constexpr uint32_t kBand = 0xC0000000u;  // three quarters dark

const Glyph* Find(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

void Put(uint32_t* px, int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < kOverlayW && y < kOverlayH) px[y * kOverlayW + x] = c;
}

// `text` centred on row `top`, each font pixel `size` pixels square, with a
// shadow one pixel down and right so it reads on any picture.
void Text(uint32_t* px, const char* text, int top, int size) {
  // Five columns and one of space; the last letter's space is not part of the width. Five letters
  // at size 3 take 5 * 18 - 3 = 87 pixels.
  const int advance = 6 * size;
  const int width = static_cast<int>(std::strlen(text)) * advance - size;
  int left = (kOverlayW - width) / 2;
  for (const char* p = text; *p; ++p, left += advance) {
    const Glyph* g = Find(*p);
    if (!g) continue;  // the space
    // The shadow goes down whole before the ink. Drawn together, the shadow of one font pixel
    // would cover the ink of its neighbour.
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
          if (g->rows[r][c] == '#')
            for (int dy = 0; dy < size; ++dy)
              for (int dx = 0; dx < size; ++dx)
                Put(px, left + c * size + dx + (pass ? 0 : 1), top + r * size + dy + (pass ? 0 : 1),
                    pass ? kInk : kShadow);
  }
}

}  // namespace

void PauseOverlay(uint32_t* px, Language language) {
  std::memset(px, 0, sizeof(uint32_t) * kOverlayW * kOverlayH);
  for (int y = 76; y < 124; ++y)
    for (int x = 0; x < kOverlayW; ++x) px[y * kOverlayW + x] = kBand;
  const PauseWords words = PauseNotice(language);
  Text(px, words.title, 83, 3);
  Text(px, (std::string(words.how[0]) + " " + words.how[1]).c_str(), 110, 1);
}

}  // namespace pc::sdl
