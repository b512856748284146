// The theatre's stage: the watched replay's game, played from its start in
// processes of its own, which show any of its frames on request.
//
// A scanner plays the whole replay ahead as fast as it goes, reads the
// game's trace for the marks of the bar, and every so many frames forks a
// snapshot of itself: a process that waits, the game's whole state and call
// stack in it, to be copied again. A frame is shown by a live copy of the
// nearest snapshot at or before it (or the live copy already on its way),
// which plays on to that frame without waiting for retraces and leaves its
// picture in memory shared with the theatre. Going back is as quick as going
// forward: at most a snapshot's spacing of frames to play, and a fork.
//
// Every process of the stage is forked from the program before its window
// opens, so none of them has a thread or a window of the host's; each one
// ends when the theatre's end of its socket closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "pc/script.h"
#include "replay/theatre.h"

namespace pc {

// Starts the scanner on the replay's events and start: before any thread or
// window of the program's. False, with `error` set, when it cannot.
bool OpenStage(int (*game)(), std::vector<ScriptEvent> replay, const ReplayStart& start,
               std::string* error);
// The replay's last frame as its events tell it, before the scanner knows.
uint64_t StageEndGuess();
// Shows the replay's frame `frame` in the program's display memory (or the
// frame it reaches towards it in `budget` seconds, when `budget` > 0), and
// what it shows in `f`. False, with `error` set, when the stage has failed.
bool StageGoto(uint64_t frame, double budget, StageFrame* f, std::string* error);
// What the scanner found since the last call: new marks in order, and the
// last frame (0 while not known); with `scanned`, once it has scanned the
// whole replay.
void StageNews(std::vector<StageMark>* marks, uint64_t* end, bool scanned = false);
// Ends every process of the stage and waits for the scanner.
void CloseStage();

}  // namespace pc
