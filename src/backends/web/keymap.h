// Browser keys to the keyboard's set-1 scan codes, and the standard
// gamepad's buttons to the Pad's.
#pragma once

#include <cstdint>

namespace pc::web {

// A key of the page, by its KeyboardEvent.code (where the key sits, whatever
// the layout types with it), and the set-1 make code it sends: 1..88, with
// 0xE000 added for the keys that come after an 0xE0 prefix.
struct Key {
  const char* code;
  uint16_t scan;
};

// Every key the keyboard has; the page looks keys up in it.
const Key* Keys(int* count);

// A button of the Gamepad API's standard layout (by its index there) as the
// Pad's (SDL's, pc/pad.h); -1 for the triggers, which SDL has as axes that
// the Pad leaves alone, and outside the layout. The layout's four axes are
// SDL's first four.
int StandardPadButton(int index);

}  // namespace pc::web
