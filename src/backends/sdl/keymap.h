// Host keys to the keyboard's set-1 scan codes.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace pc::sdl {

// The set-1 make code of a physical key: 1..88, with 0xE000 added for the keys
// that the keyboard sends after an 0xE0 prefix; 0 for a key it does not have.
uint16_t ScanCode(SDL_Scancode key);

// The bytes of a press (make) or release (make | 0x80), prefix first; returns
// how many were written into `out` (0 for an unknown key).
int KeyBytes(SDL_Scancode key, bool pressed, uint8_t out[2]);

}  // namespace pc::sdl
