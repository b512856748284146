// A replay played headless to verify it (--verify), and what the tools beside
// play need of the run's replay (verify.cpp; the web page has none of them:
// tools_web.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "app/options.h"
#include "replay/games.h"
#include "replay/replay.h"

namespace pc {

// How the run starts, as its replay's header gives it: this game and data,
// the score table and the bound keys as they are now.
bool ReplayStartNow(ReplayStart* start, std::string* error);
// The replay at `path` says it was played with this game and data (or says
// nothing); false, with `error` set, when it names others. `data` gets this
// build's data digest.
bool SameGame(const ReplayStart& start, const std::string& path, std::string* data,
              std::string* error);
// The submissions: from now on the run keeps its replay in memory.
bool BeginReplay(std::string* error);
// What became of a replay: "verified", "refused" (the replay's fault, with
// a reason code: not-a-replay, other-game, no-game, too-long, other-score,
// other-name, cheat, usage) or "failed" (this side's: no-data, no-table,
// game-failed, unreadable, and the worker's own).
struct Verdict {
  std::string verdict = "verified", reason, error;
  int games = 0;  // games the replay finished
  FinishedGame game{};  // the one claimed, when one was
};
// The verdict as one JSON line's object (no line end).
std::string VerdictJson(const Verdict& v);
// --verify FILE; returns the exit status.
int Verify(const Options& o, int (*game)());
// Takes this build's data digest for the replays this process will verify.
bool WarmVerifier(std::string* data, std::string* error);
// Plays the replay `text` in this process and finds the game it claims: the
// last finished one of that name and score, played without the cheat mode.
// Gives that game's own replay (the record of the run up to its end, as this
// build writes records); false, with `v` saying why, when none is.
bool VerifyClaim(const std::string& text, const std::string& name, int32_t score, int (*game)(),
                 Verdict* v, std::string* replay);
// --verify-worker: verifies replays read from stdin one after the other, each
// in a process of its own forked from this one (verify_worker.cpp).
int VerifyWorker(const Options& o, int (*game)());
// Plays the replay of o.submit and gives its last finished game with the
// replay of that game alone; false, with `error` set, when none finished.
bool PlayToLastGame(const Options& o, int (*game)(), FinishedGame* last, std::string* replay,
                    std::string* error);
}  // namespace pc
