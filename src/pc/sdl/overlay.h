// The host's pause notice over the picture in the window (never in the
// display memory: screenshots and traces never show it).
#pragma once

#include <cstdint>

#include "pc/backend.h"

namespace pc::sdl {

// The notice as 0xAARRGGBB pixels over a picture of kScreenW x kScreenH, so
// that its letters are the game's own pixel size: a dark band across the
// middle with "PAUSA" and how to go on (in English "PAUSED"); clear elsewhere.
constexpr int kOverlayW = 320, kOverlayH = 200;
void PauseOverlay(uint32_t* px, Language language);

}  // namespace pc::sdl
