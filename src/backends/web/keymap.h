// Browser keys to the keyboard's set-1 scan codes.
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

}  // namespace pc::web
