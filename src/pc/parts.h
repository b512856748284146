// How the parts of the machine (pc/*.cpp) reach one another. Nothing outside
// pc/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/hooks.h"
#include "pc/pc.h"

// Where an install keeps the game data: the directory the build installs it
// in, and the same relative to the installed program's (the build sets both).
#ifndef BASURIX_INSTALL_DATADIR
#define BASURIX_INSTALL_DATADIR "/usr/local/share/games/basurix"
#endif
#ifndef BASURIX_DATA_RELDIR
#define BASURIX_DATA_RELDIR "../share/games/basurix"
#endif

namespace pc {

Backend* CurrentBackend();  // nullptr when headless

// What a retrace wait has to look at besides counting, kept up to date by
// the part each comes from, so that a wait with nothing due costs a few
// compares and no call: the retrace of the next screenshot
// (screenshot.cpp) and of the script's next event (script.cpp), UINT64_MAX
// for none, and whether the host's bytes wait (keyboard.cpp).
struct Due {
  uint64_t screenshot = UINT64_MAX;
  uint64_t event = UINT64_MAX;
  bool host_bytes = false;
};
extern Due due;  // machine.cpp

// machine.cpp: ends the run from the wait or poll under way (throws Quit).
[[noreturn]] void Stop();
// The retrace a replay gives a key delivered now: the current one at a
// retrace wait, the next one in a key poll (whose keys a replay hands over one
// at a time, at the polls that come before that retrace).
uint64_t ReplayRetrace();
// stage.cpp, web/stage_web.cpp: the theatre's stage at every retrace wait of
// a replay's game it plays, once the display of that retrace is complete and
// before its keys are handed over; and at the replay's end, before the run
// stops (where a stage in this process holds the last frame). Nothing
// without a stage. Plain calls: on the web page a call through a pointer
// could not wait.
void StageRetrace(uint64_t retrace);
void StageEnd();
// machine.cpp: the replay's frame the theatre shows (DisplayedFrame); 0: none.
void ShowingFrame(uint64_t frame);

// module/load.cpp: what the tools need of libraries a plain run does without,
// each from a module loaded at its first use, or linked into the program
// itself (the tests). nullptr, with `error` set, when it cannot be had.
// A POST to a score server (submit.h), from basurix-net.so (net_entry.cpp):
struct NetEntry {
  void (*post)(const std::string& base, const std::string& path, const std::string& body,
               int* status, std::string* reply, std::string* error);
  // true: the post under way is cut off, and posts fail at once until false.
  void (*stop)(bool on);
};
const NetEntry* Net(std::string* error);
// A replay's video (--export), from basurix-export.so (export_entry.cpp):
struct ExportEntry {
  // The video file at `path` (.mp4, .webm or .gif: its kind by its name),
  // its pictures the display magnified `scale` times; nullptr, with `error`
  // set, when it cannot be written. Nothing is at `path` until `close`.
  void* (*open)(const std::string& path, int scale, std::string* error);
  // The game's next frame: the display as it was shown, w x h, 0xRRGGBB;
  // and, in the 320x200 mode, its display memory and colours (else nullptr).
  bool (*frame)(void* video, const uint32_t* px, int w, int h, const uint8_t* index,
                const uint32_t* colours, std::string* error);
  // The speaker at `hz` (0: off) from the start of frame `frame`, counted
  // from the video's first; changes come in order, each before its frame.
  void (*speaker)(void* video, uint64_t frame, double hz);
  // Finishes the file (`keep`) or throws it away; frees the video either way.
  bool (*close)(void* video, bool keep, std::string* error);
};
const ExportEntry* Exporter(std::string* error);

// module/load.cpp: the backend in the module basurix-NAME.so, loaded now;
// nullptr with `error` set to one line when there is none or it cannot open.
std::unique_ptr<Backend> LoadBackendModule(const char* name, const BackendOptions& options,
                                           std::string* error);

// A word of the user's (a script's, an option's) or any text from outside
// (a file, a server) as a message shows it: at most `max` characters, control
// bytes escaped.
std::string Echo(const char* w, size_t n, size_t max = 40);
inline std::string Echo(const std::string& w, size_t max = 40) {
  return Echo(w.data(), w.size(), max);
}

// script.cpp: the words of the files a user writes (input scripts, a
// record's header, settings): blanks between them, numbers in decimal (a
// leading 0 is no octal) within 64 bits, or in hex after 0x; the caller
// checks the range.
inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool Decimal(const char* w, size_t n, uint64_t* v);
bool DecimalOrHex(const char* w, size_t n, uint64_t* v);
std::vector<std::string> Words(const std::string& line);

// vga.cpp: the display as shown now, as palette indexes (w x h) and the 256
// colours they stand for (8 bits a component): the same picture as Snapshot.
void IndexedSnapshot(std::vector<uint8_t>* index, uint8_t rgb[768], int* w, int* h);
// The mode set last: the export takes the display memory as its picture only in
// the 320x200 mode.
Mode GetMode();
// speaker.cpp: the speaker's frequency now, 0 when silent (the theatre relays
// its stage's speaker frame by frame).
double SpeakerFrequency();

// keyboard.cpp
bool KeyFeedOn();                   // a handler is installed
void DeliverKeyByte(uint8_t byte);  // to the handler, and into the record
// What the host sent (its first key only, when `one_key`); false when
// nothing was waiting.
bool DeliverHostBytes(bool one_key);
bool QuitRequested();
// Watching a replay: the host's keys go to `sink` (the theatre's controls),
// never to the game. nullptr: to the game again.
void SendHostKeysTo(void (*sink)(uint8_t byte));
void SendHostPointerTo(void (*sink)(int x, int y, bool held));  // the same for HostPointer
void ResetKeyboard();

// script.cpp: both throw Quit at a quit event.
bool DeliverDueEvents(uint64_t retrace);  // false when nothing was due
bool DeliverNextEvent();                  // false when the script is over
void ResetScript();

// record.cpp
void RecordByte(uint8_t byte);  // at the current retrace
void ResetRecord();

// output.cpp: the trace's file back to none (the run closes it).
void ResetTrace();

// screenshot.cpp
void TakeScreenshots(uint64_t retrace);
bool ScreenshotFailed();  // one could not be written (and was said)
void ResetScreenshots();

// vga.cpp, speaker.cpp, files.cpp
void ResetVga();
void ResetSpeaker();
void ResetFiles();
// Makes the directories of `dir` that are missing; false with errno set.
bool MakeDirs(const std::string& dir);
std::string DirOf(const std::string& path);  // "." for a bare name
// The path of a player's file on disk; empty when it is kept in memory, or
// there is no place for it.
std::string PlayerFile(const char* name);
// The first look at a player's file in a run (at start-up, or its first
// read or save): an earlier version's copy beside the data is taken over
// when the player's directory is new (files.cpp).
void AdoptEarlierFile(const char* name);
// The player's files other than the ones a run saves with SavePlayerFile,
// which goes the same way: under the lock of their directory, through a
// temporary of their own beside the real file (a symbolic link followed),
// keeping the file's permissions; a file in their place that is no plain
// file is never replaced. SaveFile writes `bytes` whole; SaveMerged as
// SavePlayerFile does. On failure `why` says "PATH: reason". `sync` false:
// neither the bytes nor their name are waited for on their way to the disk
// (a screenshot).
bool SaveFile(const std::string& path, const void* bytes, size_t n, std::string* why,
              bool sync = true);
bool SaveMerged(const std::string& path, Merge merge, const void* context, std::string* why);
// Removes the temporaries that killed saves of `path` left, unless another
// run is saving beside it now (then its next save does it).
bool RemoveStaleTemporaries(const std::string& path);
// The temporaries of saves of files named *`suffix` in `dir` that a kill
// left: one whose bytes (at most `max`) are `whole` takes its file's name,
// unless a file has it; the others are removed. Nothing is done while
// another run is saving there.
void RecoverTemporaries(const std::string& dir, const char* suffix, size_t max,
                        bool (*whole)(const std::string& bytes));

// settings.cpp
void NoticeBoundKeys();  // at every retrace with a window
void ResetSettings();

}  // namespace pc
