// Gamepads: which keys a pad's buttons press, one table for the window and
// the web page. The d-pad and the left stick press the four direction keys
// the player has bound, whatever they are; the buttons press fixed keys, so
// that a pad alone starts a game, steers, pauses, switches the sound,
// abandons and finishes the name entry.
#pragma once

#include <cstdint>

namespace pc {

// A button by SDL's game-controller name ("a", "start", ...; the web page's
// standard gamepad layout uses the same buttons) and the set-1 scan code it
// presses.
struct PadKey {
  const char* button;
  uint16_t scan;
};

// The default mapping: a starts a game (the key 1), x opens the key screen
// (the key 2), b is ENTER, y is F5 (sound), start is F1 (pause), back is ESC.
const PadKey* DefaultPadKeys(int* count);

}  // namespace pc
