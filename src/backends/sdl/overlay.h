// The host's own pictures over the game's, never in the display memory
// (screenshots and traces never show them): the window's pause notice and
// the theatre's bar, blended into the picture before it is scaled, so that
// their letters, the game's own, are scaled by the picture's own rule.
#pragma once

#include <cstdint>

#include "pc/backend.h"

namespace pc::sdl {

// Over a picture of kScreenW x kScreenH, so that its letters are the game's
// own pixel size.
constexpr int kOverlayW = 320, kOverlayH = 200;
// The pause notice as 0xAARRGGBB pixels: a dark band across the middle with
// "PAUSA" and how to go on (in English "PAUSED"), in the game's letters;
// clear elsewhere.
void PauseOverlay(uint32_t* px, Language language);
// `over` (kOverlayW x kOverlayH, 0xAARRGGBB) blended into the picture `px`
// (w x h 0x00RRGGBB pixels, rows `pitch` apart) it lies over.
void BlendOverlay(const uint32_t* over, uint32_t* px, int pitch, int w, int h);

}  // namespace pc::sdl
