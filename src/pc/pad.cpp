#include "pc/pad.h"

#include <cstring>
#include <initializer_list>

#include "pc/backend.h"
#include "pc/hooks.h"

namespace pc {
namespace {

constexpr PadKey kDefault[] = {
    {"a", 2},       // 1: start a game
    {"b", 28},      // ENTER: the end of the name entry
    {"x", 3},       // 2: the key screen
    {"y", 63},      // F5: sound off and on
    {"start", 59},  // F1: pause
    {"back", 1},    // ESC: abandon, or leave the menu
};

const char* const kButtons[kPadButtons] = {"a",
                                           "b",
                                           "x",
                                           "y",
                                           "back",
                                           "guide",
                                           "start",
                                           "leftstick",
                                           "rightstick",
                                           "leftshoulder",
                                           "rightshoulder",
                                           "dpup",
                                           "dpdown",
                                           "dpleft",
                                           "dpright",
                                           "misc1",
                                           "paddle1",
                                           "paddle2",
                                           "paddle3",
                                           "paddle4",
                                           "touchpad"};
const char* const kAxes[kPadAxes] = {"leftx",  "lefty",       "rightx",
                                     "righty", "lefttrigger", "righttrigger"};

// The d-pad's buttons and the stick's halves by direction: right, left, up,
// down, the order of pc::BoundKey.
constexpr int kDpad[4] = {14, 13, 11, 12};
constexpr int kLeftX = 0, kLeftY = 1;

int Find(const char* const* names, int count, const char* name, size_t n) {
  for (int i = 0; i < count; ++i)
    if (std::strlen(names[i]) == n && std::memcmp(names[i], name, n) == 0) return i;
  return -1;
}

PadMap current = DefaultPadMap();

int Slot(uint16_t scan) { return (scan & 0x7F) | (scan >= 0xE000 ? 0x80 : 0); }

}  // namespace

const PadKey* DefaultPadKeys(int* count) {
  *count = static_cast<int>(sizeof kDefault / sizeof kDefault[0]);
  return kDefault;
}

const char* PadButtonName(int b) { return b >= 0 && b < kPadButtons ? kButtons[b] : nullptr; }
const char* PadAxisName(int a) { return a >= 0 && a < kPadAxes ? kAxes[a] : nullptr; }
int PadButtonNamed(const char* name, size_t n) { return Find(kButtons, kPadButtons, name, n); }
int PadAxisNamed(const char* name, size_t n) { return Find(kAxes, kPadAxes, name, n); }

bool IsDpad(int b) {
  for (int d : kDpad)
    if (b == d) return true;
  return false;
}

PadMap DefaultPadMap() {
  PadMap m;
  for (const PadKey& k : kDefault) m.scan[PadButtonNamed(k.button, std::strlen(k.button))] = k.scan;
  return m;
}

namespace {
// A key two of the host's pads hold (a gamepad and the touch d-pad, say)
// goes down with the first and up with the last: each pad's presses and
// releases come in pairs, and are counted here across them all.
uint8_t host_holds[256];
bool host_prefix = false;  // an 0xE0 came last

void HostPadByte(uint8_t byte) {
  if (byte == 0xE0) {
    host_prefix = true;
    return;
  }
  const bool prefixed = host_prefix;
  host_prefix = false;
  uint8_t& holds = host_holds[(byte & 0x7F) | (prefixed ? 0x80 : 0)];
  const bool send = byte & 0x80 ? holds && --holds == 0 : holds++ == 0;
  if (!send) return;
  if (prefixed) HostKeyByte(0xE0);
  HostKeyByte(byte);
}

// The host's pads at once: a window with more plugged in, or a page, is
// heard on its first eight (a pad that goes frees its place).
constexpr int kHostPads = 8;
struct HostSlot {
  int id = 0;
  bool used = false;
  Pad pad{HostPadByte};
};
HostSlot host_pads[kHostPads];

HostSlot* HostPad(int id, bool make) {
  HostSlot* free = nullptr;
  for (HostSlot& s : host_pads) {
    if (s.used && s.id == id) return &s;
    if (!s.used && !free) free = &s;
  }
  if (!make || !free) return nullptr;
  *free = HostSlot();
  free->id = id;
  free->used = true;
  return free;
}
}  // namespace

void HostPadButton(int pad, int button, bool down) {
  if (HostSlot* s = HostPad(pad, true)) s->pad.Button(button, down);
}
void HostPadAxis(int pad, int axis, int value) {
  if (HostSlot* s = HostPad(pad, true)) s->pad.Axis(axis, value);
}
void HostPadGone(int pad) {
  if (HostSlot* s = HostPad(pad, false)) {
    s->pad.ReleaseAll();
    s->used = false;
  }
}
void ResetHostPads() {
  for (HostSlot& s : host_pads) s.used = false;
  std::memset(host_holds, 0, sizeof host_holds);
  host_prefix = false;
}

void SetPadMap(const PadMap& map) { current = map; }
const PadMap& CurrentPadMap() { return current; }

void Pad::Press(uint16_t scan) {
  if (!scan || held_[Slot(scan)]++) return;
  if (scan >= 0xE000) emit_(0xE0);
  emit_(static_cast<uint8_t>(scan & 0x7F));
}

void Pad::Release(uint16_t scan) {
  if (!scan || !held_[Slot(scan)] || --held_[Slot(scan)]) return;
  if (scan >= 0xE000) emit_(0xE0);
  emit_(static_cast<uint8_t>((scan & 0x7F) | 0x80));
}

void Pad::Hold(int d, int source, bool on) {
  const uint8_t before = direction_by_[d];
  direction_by_[d] = static_cast<uint8_t>(on ? before | source : before & ~source);
  if (!before && direction_by_[d]) {
    direction_key_[d] = BoundKey(d);
    Press(direction_key_[d]);
  } else if (before && !direction_by_[d]) {
    Release(direction_key_[d]);
    direction_key_[d] = 0;
  }
}

void Pad::Button(int b, bool down) {
  if (b < 0 || b >= kPadButtons) return;
  for (int d = 0; d < 4; ++d)
    if (b == kDpad[d]) return Hold(d, 1, down);
  if (down == (button_key_[b] != 0)) return;  // a second press or release of the same state
  if (down) {
    button_key_[b] = current.scan[b];
    Press(button_key_[b]);
  } else {
    Release(button_key_[b]);
    button_key_[b] = 0;
  }
}

void Pad::Axis(int a, int value) {
  if (a != kLeftX && a != kLeftY) return;
  // Positive is right on x and down on y, as SDL has it.
  const int plus = a == kLeftX ? 0 : 3, minus = a == kLeftX ? 1 : 2;
  // Letting go first: a stick flicked across releases one side before it
  // presses the other.
  for (int side : {plus, minus})
    if ((direction_by_[side] & 2) && (side == plus ? value : -value) < kStickRelease)
      Hold(side, 2, false);
  for (int side : {plus, minus})
    if (!(direction_by_[side] & 2) && (side == plus ? value : -value) > kStickPress)
      Hold(side, 2, true);
}

void Pad::ReleaseAll() {
  for (int b = 0; b < kPadButtons; ++b)
    if (!IsDpad(b)) Button(b, false);
  for (int d = 0; d < 4; ++d) Hold(d, 3, false);
}

}  // namespace pc
