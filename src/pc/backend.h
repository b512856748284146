// How a host platform plugs into the machine: it shows the frames, paces
// them, turns its own events into keyboard bytes and plays the speaker.
// Without one the machine is headless: retraces take no time and keys come
// only from the script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// The window as the player left it, for the settings: its size out of full
// screen and whether it was in full screen, each with whether the player
// changed it during the run.
struct WindowState {
  bool resized = false;
  int w = 0, h = 0;
  bool toggled = false;
  bool fullscreen = false;
};

// The display as it is shown now, 0xRRGGBB; sets w and h.
std::vector<uint32_t> Snapshot(int* w, int* h);
// The same into `px`, which keeps its memory from one frame to the next.
void Snapshot(std::vector<uint32_t>* px, int* w, int* h);
// The largest display there is: the paged mode's 320x400.
constexpr int kMaxDisplayW = 320, kMaxDisplayH = 400;
// The same into `dst`, rows `pitch` pixels apart, with room for the largest
// display; DisplaySize tells the size beforehand.
void SnapshotInto(uint32_t* dst, int pitch, int* w, int* h);
void DisplaySize(int* w, int* h);
// The columns x0[y]..x1[y] of each row y of the display that the game wrote
// since the last call (x0[y] > x1[y]: none), from then on noted as the game
// writes. False when the whole display must be taken as changed: at the
// first call, after a change of mode, and in the paged mode, which the
// game's writes do not reach.
bool TakeDisplayWrites(int16_t* x0, int16_t* x1);
// The 256 colour registers as 0xRRGGBB, as the display shows them.
void DisplayColours(uint32_t colour[256]);

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the display as it is now, for a backend that converts it straight
  // into its own memory (true); false: the machine hands it a Snapshot
  // through Present instead. (The default calls nothing of the machine's: a
  // class with no virtual of its own defined out of line has its type in
  // every module that uses it, the window's included, which reaches the
  // machine only through its Host.)
  virtual bool ShowDisplay() { return false; }
  // The display as 0xRRGGBB pixels, w x h (320x200, or 320x400 in the paged mode).
  virtual void Present(const uint32_t* /*pixels*/, int /*w*/, int /*h*/) {}
  virtual void WaitFrame() = 0;  // until the start of the next frame
  virtual void Pump() = 0;       // host events: HostKeyByte / HostQuit
  // A key poll's pause: the display shown once a frame's time has passed, then
  // a short sleep (the window's lasts until an event comes or the next frame
  // is due, 1 to 15 ms).
  virtual void Yield() = 0;
  virtual void SpeakerChanged(double hz) = 0;
  // What the speaker has not played yet is dropped, and it is silent at once
  // (a replay seeks): what comes next plays as from a fresh start.
  virtual void SpeakerFlush() {}
  // Laid over the picture from now on, never into the display memory (the
  // theatre's bar): kScreenW x kScreenH pixels 0xAARRGGBB, scaled with the
  // picture, or nullptr for nothing. With `pointer` the pointer's moves and
  // clicks go to HostPointer, and it shows while something is laid over.
  virtual void Overlay(const uint32_t* /*argb*/, bool /*pointer*/) {}
  virtual void Persist() {}  // a player's file was saved: keep it (the web: browser storage)
  // Where this host keeps a player's files, when it is not the XDG data
  // directory (the web page: its storage). Empty: the XDG directory.
  virtual std::string PlayerDir() const { return {}; }
  virtual WindowState Window() const { return {}; }
  // The watcher has left the theatre (ESC): the replay is over. A host whose
  // program cannot return from there (the web page, where the replay's game
  // and the theatre share one call stack) says so to its player here; the
  // program then waits for good.
  virtual void Ending() {}
};

// The display as it is now shown by `b`: in its own way, or else as a
// Snapshot handed to its Present.
void ShowDisplay(Backend* b);

void SetBackend(Backend* b);     // nullptr: headless
// The frame whose picture the display holds, as --screenshot counts frames:
// at a retrace wait the one it ends (else the one that ended last), or the
// replay's frame that a theatre shows.
uint64_t DisplayedFrame(bool at_retrace);
void HostKeyByte(uint8_t byte);  // a keyboard byte from the host
void HostQuit();                 // the window was closed
// The pointer over the picture, in its kScreenW x kScreenH pixels (outside
// it: -1, -1), its button held or not (while an overlay wants it).
void HostPointer(int x, int y, bool held);
bool QuitRequested();            // closed, or a signal came: the game ends at its next wait

// The screenshot key: the picture as shown, as PNG, into the player's
// screenshots folder under a name of its date and time; says where (or why
// not) on stderr. Returns the path, or "" when it could not be written.
std::string ScreenshotKey();

// How the 320x200 picture fills the window: `Sharp` magnifies by whole
// numbers, then smooths to the size (every pixel looks the same size);
// `Integer` keeps whole multiples only, with black borders; `Nearest` is a
// plain magnification (rows of unequal height).
enum class Scaling { Sharp, Integer, Nearest };
// The picture's shape: 4:3, as the monitors of its day showed it, or pixels
// as wide as high.
enum class Aspect { FourThree, Square };

// The language of the words on the screen: the game's own Spanish, or English.
enum class Language { Spanish, English };

// What the settings and the command line ask of a window.
struct BackendOptions {
  int scale = 3;                   // the window: N times 320x240 (320x200 with square pixels)
  int window_w = 0, window_h = 0;  // a size of the player's own, over `scale`; 0: none
  bool fullscreen = false;
  bool mute = false;
  Scaling scaling = Scaling::Sharp;
  Aspect aspect = Aspect::FourThree;
  int volume = 100;  // 0..100, the speaker's loudness
  bool pause_unfocused = true;
  Language language = Language::Spanish;  // the game's, and the host's own words (the pause notice)
};

// What a backend is handed of the machine when it is made (MachineHost()):
// the picture to show, where the host's input goes, the pads, the screenshot
// key, the platform's words. A backend reaches the machine only through it:
// the window's, loaded from a module, calls nothing of the program's own.
struct Host {
  // The display (as the functions of the same names above).
  void (*snapshot_into)(uint32_t* dst, int pitch, int* w, int* h);
  void (*display_size)(int* w, int* h);
  bool (*take_display_writes)(int16_t* x0, int16_t* x1);
  void (*display_colours)(uint32_t colour[256]);
  uint8_t* (*frame_buffer)();
  const uint8_t* (*dac)();
  // The host's input.
  void (*key_byte)(uint8_t byte);
  void (*quit)();
  void (*pointer)(int x, int y, bool held);
  bool (*quit_requested)();
  std::string (*screenshot_key)();
  uint16_t (*bound_key)(int k);
  // A pad of the host's, by an id of its own: its raw buttons and axes (pc/pad.h).
  void (*pad_button)(int pad, int button, bool down);
  void (*pad_axis)(int pad, int axis, int value);
  void (*pad_gone)(int pad);
  int (*pad_button_named)(const char* name, size_t n);
  int (*pad_axis_named)(const char* name, size_t n);
  // A data file, and the platform's words in the game's letters (pc/lettering.h).
  FILE* (*open_data)(const char* name, const char* mode, bool quiet);
  int (*draw_words)(uint32_t* argb, const char* text, int x, int y, int advance, uint32_t ink,
                    int scale);
  int (*words_width)(const char* text, int advance, int scale);
};
const Host& MachineHost();  // host.cpp

// The host backends built into this program. Each one is a folder of
// backends/ and one line of app/backends.cpp; the first is the one a player
// gets.
struct BackendEntry {
  const char* name;
  // nullptr, with `error` set to one line, when the host cannot give one.
  std::unique_ptr<Backend> (*create)(const BackendOptions& options, const Host& host,
                                     std::string* error);
};
const BackendEntry* Backends(int* count);

}  // namespace pc
