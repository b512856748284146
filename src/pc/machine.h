// The machine behind pc.h as the start-up code and the tests set it up: the
// host backend, the input script, the frame limit, the screenshots, the
// record and the trace, the data directory and the player's files.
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
void AddScreenshot(uint64_t retrace, std::string path);
// The pixels (0xRRGGBB) as a PNG file; false, with `why` ("PATH: reason"),
// when it cannot be saved.
bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h,
              std::string* why = nullptr);
// The same of a picture of palette indexes and its 256 colours (`rgb`, 768
// bytes of 8 bits).
bool WritePng(const std::string& path, const uint8_t* index, const uint8_t* rgb, int w, int h,
              std::string* why = nullptr);
void SetRecord(FILE* f);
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

}  // namespace pc
