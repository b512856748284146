// The machine behind pc.h: how a backend plugs in, and how the start-up code
// (and the tests) configure scripts, screenshots and limits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace pc {

// A host platform: shows frames, paces them, turns host events into keyboard
// bytes, plays the speaker. Without one the machine is headless: retraces take
// no time and keys come only from the script.
class Backend {
 public:
  virtual ~Backend() = default;
  // The display as 0xRRGGBB pixels, w x h (320x200, or 320x400 in the paged mode).
  virtual void Present(const uint32_t* pixels, int w, int h) = 0;
  virtual void WaitFrame() = 0;   // until the start of the next frame
  virtual void Pump() = 0;        // host events: HostKeyByte / HostQuit
  virtual void Yield() = 0;       // about a millisecond
  virtual void SpeakerChanged(double hz) = 0;
  virtual void Persist() {}       // a data file was saved: keep it (the web: browser storage)
};

void SetBackend(Backend* b);  // nullptr: headless
void HostKeyByte(uint8_t byte);  // a keyboard byte from the host
void HostQuit();                 // the window was closed

struct ScriptEvent {
  enum Kind { Down, Up, QuitEv };
  uint64_t retrace;
  Kind kind;
  uint16_t code;  // 1..127, or 0xE0nn for a key sent with the 0xE0 prefix
};
// Parses an input script. On error returns false and sets `error` to
// "FILE:LINE: problem".
bool ParseScript(const std::string& text, const std::string& name,
                 std::vector<ScriptEvent>* out, std::string* error);
void SetScript(std::vector<ScriptEvent> events);
void SetFrameLimit(uint64_t frames);  // 0: none
void AddScreenshot(uint64_t retrace, std::string path);
void SetRecord(FILE* f);
void SetTrace(FILE* f);
void SetDataDir(std::string dir);

// The display as it is shown now, 0xRRGGBB; sets w and h.
std::vector<uint32_t> Snapshot(int* w, int* h);
bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h);

// Back to power-on: text mode, no handler, no script, counters at zero.
void Reset();

}  // namespace pc
