// Gamepads: which keys a pad's buttons press, one table for the window and
// the web page. The d-pad and the left stick press the four direction keys
// the player has bound, whatever they are; the buttons press fixed keys, so
// that a pad alone starts a game, steers, pauses, switches the sound,
// abandons and finishes the name entry.
#pragma once

#include <cstddef>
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

// SDL's names of a game controller's buttons, in SDL's order, and of its axes.
constexpr int kPadButtons = 21;
constexpr int kPadAxes = 6;
const char* PadButtonName(int button);  // nullptr outside 0..kPadButtons-1
const char* PadAxisName(int axis);
int PadButtonNamed(const char* name, size_t n);  // -1 when no button has that name
int PadAxisNamed(const char* name, size_t n);
// The four buttons of the d-pad, which always press the bound direction keys.
bool IsDpad(int button);

// The key each button presses (a set-1 scan code, 0xE0nn for an extended
// key, 0 for none). The d-pad's entries are not used.
struct PadMap {
  uint16_t scan[kPadButtons] = {};
};
PadMap DefaultPadMap();  // DefaultPadKeys as a map
// The mapping of this run (the settings' pad entries), for the window's pads
// and the script's alike.
void SetPadMap(const PadMap& map);
const PadMap& CurrentPadMap();

// One pad's buttons and stick as key presses and releases, sent one byte at a
// time to `emit` (the window: HostKeyByte; a script: straight to the game).
// A key stays down while anything on the pad holds it, and its release is the
// key that was pressed, even if the direction keys were bound again meanwhile.
class Pad {
 public:
  explicit Pad(void (*emit)(uint8_t byte)) : emit_(emit) {}
  void Button(int button, bool down);
  void Axis(int axis, int value);  // -32768..32767
  void ReleaseAll();               // the pad is gone

  // The stick presses a direction past half its travel and lets it go only
  // below about a third, so that a stick resting near the edge does not chatter.
  static constexpr int kStickPress = 16384;
  static constexpr int kStickRelease = 11000;

 private:
  void Hold(int direction, int source, bool on);  // source: 1 d-pad, 2 stick
  void Press(uint16_t scan);
  void Release(uint16_t scan);

  void (*emit_)(uint8_t);
  uint16_t button_key_[kPadButtons] = {};  // what each held button pressed
  uint8_t direction_by_[4] = {};           // right, left, up, down: sources holding it
  uint16_t direction_key_[4] = {};         // what each held direction pressed
  uint8_t held_[256] = {};                 // holds per key: code & 0x7F, +128 extended
};

// The host's pads (the window's, the page's), each by an id of the host's
// own: their raw buttons and axes go to a Pad of the machine's, which
// presses the keys as the host's (HostKeyByte); a key two of them hold goes
// up with the last. A pad not seen before is made at its first event; eight
// are heard at once.
void HostPadButton(int pad, int button, bool down);
void HostPadAxis(int pad, int axis, int value);
void HostPadGone(int pad);  // what it holds let go, and the pad forgotten
void ResetHostPads();

}  // namespace pc
