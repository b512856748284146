#include "backends/web/pad.h"

#include "pc/backend.h"
#include "pc/pad.h"
#include "pc/hooks.h"

namespace pc::web {
namespace {

// How many of the pad's buttons and directions hold each key: a key goes
// down with the first and up with the last (the d-pad and a button may
// press the same key).
int holds[128];
// What each button and direction pressed, to let go of the same key: the
// gamepad's directions, then the touch d-pad's.
uint8_t button_key[16];
uint8_t direction_key[8];

void Hold(uint8_t scan, bool down) {
  if (scan == 0 || scan > 127) return;
  if (down) {
    if (holds[scan]++ == 0) HostKeyByte(scan);
  } else if (holds[scan] > 0 && --holds[scan] == 0) {
    HostKeyByte(scan | 0x80);
  }
}

// One press or release of `slot`, which remembers the key it pressed.
void Press(uint8_t* slot, uint8_t scan, bool down) {
  if (down) {
    if (*slot) return;  // held already
    *slot = scan;
    Hold(scan, true);
  } else if (*slot) {
    Hold(*slot, false);
    *slot = 0;
  }
}

// The game's keys are the make codes 1..127: the cursor keys' 0xE0 prefix
// says nothing to it, and a pad has no keypad to tell them from.
uint8_t Make(uint16_t scan) { return static_cast<uint8_t>(scan & 0x7F); }

}  // namespace

void PadButton(int index, bool down) {
  int count = 0;
  const PadKey* keys = DefaultPadKeys(&count);
  if (index < 0 || index >= count || index >= 16) return;
  Press(&button_key[index], Make(keys[index].scan), down);
}

void PadDirection(int k, bool down) {
  if (k < 0 || k > 3) return;
  Press(&direction_key[k], down ? Make(BoundKey(k)) : 0, down);
}

void TouchDirection(int k, bool down) {
  if (k < 0 || k > 3) return;
  Press(&direction_key[4 + k], down ? Make(BoundKey(k)) : 0, down);
}

void PadReleaseAll() {
  for (uint8_t& s : button_key) Press(&s, 0, false);
  for (uint8_t& s : direction_key) Press(&s, 0, false);
}


}  // namespace pc::web
