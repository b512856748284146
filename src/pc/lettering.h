// The platform's own words (the window's pause notice, the theatre's bar)
// in the game's letters: the glyphs of its font sheet, drawn by the game's
// own routine and coloured as its text pages colour them, a ramp from black
// (the shadow, the dark outline) up to the ink's colour (the shaded ink).
#pragma once

#include <cstdint>

namespace pc {

// A glyph's cell, as the game draws it; its own pitch is 16 pixels.
constexpr int kLetterCell = 16;

// Draws `text` over `argb`, a picture of kScreenW x kScreenH 0xAARRGGBB
// pixels, the top left of its first cell at (x, y), each glyph `advance`
// pixels after the one before and `scale` times the game's size (its
// pixels repeated); clipped to the picture. A ':' is drawn as two of the
// font's '.'. Returns the width the text takes (0 when the game gave no
// letters or its sheet cannot be read).
int DrawWords(uint32_t* argb, const char* text, int x, int y, int advance, uint32_t ink,
              int scale = 1);
// The width DrawWords takes for `text`.
int WordsWidth(const char* text, int advance, int scale = 1);

}  // namespace pc
