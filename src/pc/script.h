// Input scripts: the keys of a session as text, one event a line.
//   <retrace> down <scancode>   make code (a second down of a held key is an auto-repeat)
//   <retrace> up <scancode>     release
//   <retrace> quit              end, as closing the window
//   <retrace> pad down|up <button>      a gamepad's button (SDL's names: a, start, dpleft, ...)
//   <retrace> pad axis <axis> <value>   a gamepad's axis (leftx, lefty, ...), -32768..32767
// Pad events press the keys a pad's would (pc/pad.h), with this run's mapping.
// `#` starts a comment. Numbers are decimal; a scan code may also be written
// in hex with 0x (0xE048: a key sent after the 0xE0 prefix).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// 16 bytes: a replay of 64 MiB holds nearly ten million of them.
struct ScriptEvent {
  enum Kind : uint8_t { Down, Up, QuitEv, PadDown, PadUp, PadAxis };
  uint64_t retrace;
  Kind kind;
  uint16_t code;  // 1..127, or 0xE0nn for a key sent with the 0xE0 prefix; a pad's button or axis
  int16_t value = 0;  // a pad axis's position
};

// Parses an input script. On error returns false and sets `error` to
// "FILE:LINE: problem".
bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* out,
                 std::string* error);
void SetScript(std::vector<ScriptEvent> events);
// The events of the script set, the ones handed over and the ones to come.
const std::vector<ScriptEvent>& ScriptEvents();
size_t ScriptEventsDelivered();  // events of the script handed to the game so far
// A replay played to its end: it ends where its record ends, at the first
// wait after the last key, with a quit there when it has none. Returns the
// retrace of that quit.
uint64_t EndWithQuit(std::vector<ScriptEvent>* events);
// An event as a line of a script.
std::string FormatScriptEvent(const ScriptEvent& e);

// The delivery, from the machine's waits: both throw Quit at a quit event.
bool DeliverDueEvents(uint64_t retrace);  // false when nothing was due
bool DeliverNextEvent();                  // false when the script is over
void ResetScript();


}  // namespace pc
