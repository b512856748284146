// The machine as the window backend reaches it: only through the table it is
// handed when it is made (pc::Host), never through the program's own
// symbols (the backend lives in a module the program loads). The names are
// the machine's, so that the backend's code reads as it would linked in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/backend.h"

namespace pc::sdl {

const Host& TheHost();
void SetHost(const Host& host);

inline void SnapshotInto(uint32_t* dst, int pitch, int* w, int* h) {
  TheHost().snapshot_into(dst, pitch, w, h);
}
inline void DisplaySize(int* w, int* h) { TheHost().display_size(w, h); }
inline bool TakeDisplayWrites(int16_t* x0, int16_t* x1) {
  return TheHost().take_display_writes(x0, x1);
}
inline void DisplayColours(uint32_t colour[256]) { TheHost().display_colours(colour); }
inline const uint8_t* FrameBuffer() { return TheHost().frame_buffer(); }
inline const uint8_t* Dac() { return TheHost().dac(); }
inline void HostKeyByte(uint8_t byte) { TheHost().key_byte(byte); }
inline void HostQuit() { TheHost().quit(); }
inline void HostPointer(int x, int y, bool held) { TheHost().pointer(x, y, held); }
inline bool QuitRequested() { return TheHost().quit_requested(); }
inline std::string ScreenshotKey() { return TheHost().screenshot_key(); }
inline uint16_t BoundKey(int k) { return TheHost().bound_key(k); }
inline void PadButton(int pad, int button, bool down) { TheHost().pad_button(pad, button, down); }
inline void PadAxis(int pad, int axis, int value) { TheHost().pad_axis(pad, axis, value); }
inline void PadGone(int pad) { TheHost().pad_gone(pad); }
inline int PadButtonNamed(const char* name, size_t n) { return TheHost().pad_button_named(name, n); }
inline int PadAxisNamed(const char* name, size_t n) { return TheHost().pad_axis_named(name, n); }
inline FILE* OpenData(const char* name, const char* mode, bool quiet = false) {
  return TheHost().open_data(name, mode, quiet);
}
inline int DrawWords(uint32_t* argb, const char* text, int x, int y, int advance, uint32_t ink,
                     int scale = 1) {
  return TheHost().draw_words(argb, text, x, y, advance, ink, scale);
}
inline int WordsWidth(const char* text, int advance, int scale = 1) {
  return TheHost().words_width(text, advance, scale);
}

}  // namespace pc::sdl
