// How a host platform plugs into the machine: it shows the frames, paces
// them, turns its own events into keyboard bytes and plays the speaker.
// Without one the machine is headless: retraces take no time and keys come
// only from the script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;
  // The display as 0xRRGGBB pixels, w x h (320x200, or 320x400 in the paged mode).
  virtual void Present(const uint32_t* pixels, int w, int h) = 0;
  virtual void WaitFrame() = 0;  // until the start of the next frame
  virtual void Pump() = 0;       // host events: HostKeyByte / HostQuit
  virtual void Yield() = 0;      // about a millisecond
  virtual void SpeakerChanged(double hz) = 0;
  virtual void Persist() {}  // a player's file was saved: keep it (the web: browser storage)
  // Where this host keeps a player's files, when it is not the XDG data
  // directory (the web page: its storage). Empty: the XDG directory.
  virtual std::string PlayerDir() const { return {}; }
};

void SetBackend(Backend* b);     // nullptr: headless
void HostKeyByte(uint8_t byte);  // a keyboard byte from the host
void HostQuit();                 // the window was closed

// The display as it is shown now, 0xRRGGBB; sets w and h.
std::vector<uint32_t> Snapshot(int* w, int* h);
// The same into `px`, which keeps its memory from one frame to the next.
void Snapshot(std::vector<uint32_t>* px, int* w, int* h);

// What the command line asks of a window.
struct BackendOptions {
  int scale = 3;
  bool fullscreen = false;
  bool mute = false;
};

// The host backends built into this program. Each one is a folder of pc/ and
// one line of backends.cpp; the first is the one a player gets.
struct BackendEntry {
  const char* name;
  // nullptr, with `error` set to one line, when the host cannot give one.
  std::unique_ptr<Backend> (*create)(const BackendOptions& options, std::string* error);
};
const BackendEntry* Backends(int* count);

}  // namespace pc
