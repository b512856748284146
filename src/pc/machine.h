// The machine behind pc.h as the start-up code and the tests set it up: the
// host backend, the frame limit, the speaker's listeners, the trace, the
// data directory and the player's files; and what the platform's own parts
// read of the machine's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/hooks.h"
#include "pc/script.h"

namespace pc {

void SetFrameLimit(uint64_t frames);  // 0: none
// No picture will be due in this run (PictureDue() false until Reset()):
// said before the game starts, by a run that opens no window and takes no
// screenshot. A picture taken all the same is said on stderr, once.
void NoPictureDue();
// Keep every change of the speaker for SpeakerLog() (tests). Off after Reset().
void KeepSpeakerLog(bool on);
// Every change of the speaker as a JSON line into `f` (--speaker-log):
// {"retrace":N,"sound":HZ,"hz":REAL} for a tone (the frequency the game
// asked for, and the timer chip's), {"retrace":N,"off":true} for silence.
void SetSpeakerLog(FILE* f);
// Told every change of the speaker (the export): its retrace and its
// frequency, 0 for silence.
using SpeakerListener = void (*)(uint64_t retrace, double hz);
void SetSpeakerListener(SpeakerListener l);
// Told every retrace, once its display is complete and its screenshots taken,
// before its keys are handed over (the export, the theatre's stage): the
// retrace's number. nullptr: none.
void SetRetraceListener(void (*listener)(uint64_t retrace));
// The trace's file, nullptr for none; `in_blocks`: its lines kept and written
// 64 KiB at a time (what is left at the next SetTrace), else each at once.
void SetTrace(FILE* f, bool in_blocks = false);
void SetDataDir(std::string dir);
// The language of the data files read from now on: in English a picture with
// words is read from its English twin ("Present.RAW": "Present.en.RAW") when
// the data has one.
void SetDataLanguage(Language l);
// A player's file kept elsewhere for this run (--scores FILE), or in memory
// (a replay's table: `bytes`, or none), where nothing of it reaches a disk.
void SetPlayerFile(const std::string& name, std::string path);
void KeepPlayerFileInMemory(const std::string& name, const std::string* bytes);
// Where the player's settings live: $XDG_CONFIG_HOME/basurix (by default
// ~/.config/basurix), beside PlayerDir(). Empty when there is none (no HOME).
std::string ConfigDir();

// The run is ending: a Quit was thrown (window closed, script or frame
// budget over) and is on its way out; what is saved now is saved in haste.
bool Stopping();
// Where a replay of this run ends: the retrace its quit line gives.
uint64_t StopRetrace();

// Sees every SavePlayerFile of the file `name` before it is written: its
// bytes `before` (under the save's lock) and `after`.
using SaveHook = void (*)(const std::string& name, const std::string& before,
                          const std::string& after);
void SetSaveHook(SaveHook hook);

// Back to power-on: text mode, no handler, no script, counters at zero.
void Reset();

// ---- Inside the platform ----------------------------------------------------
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

// Ends the run from the wait or poll under way (throws Quit).
[[noreturn]] void Stop();
// The retrace a replay gives a key delivered now: the current one at a
// retrace wait, the next one in a key poll (whose keys a replay hands over one
// at a time, at the polls that come before that retrace).
uint64_t ReplayRetrace();
// The replay's frame the theatre shows (DisplayedFrame); 0: none.
void ShowingFrame(uint64_t frame);


}  // namespace pc
