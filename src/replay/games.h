// The games a run finishes, as the saves of its score table show them: a
// game's name entry ends with the table saved, its new row holding the
// name and the score. A save made while the run is stopping (the window
// closed during the name entry) keeps the name typed so far, but that game
// did not finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/files.h"

namespace pc {

struct FinishedGame {
  int game = 0;      // 1 for the first game of the run that finished
  std::string name;  // as saved in the table
  int32_t score = 0;
  uint64_t frames = 0;  // retraces since the program's start, at the save
  bool cheat = false;   // played in the cheat mode
  size_t events = 0;    // script events the game had received by then
};

// Watches the saves of the run's table, whose bytes at the start of the run
// are `table`, and calls `finished` at the end of each name entry. With
// `in_memory` the table lives in memory for the run, from `table`, and
// nothing goes to the disk; false, with `error` set, when the game gave no
// reader of its table.
using GameFinished = void (*)(const FinishedGame& game);
bool WatchGames(const std::string& table, bool in_memory, GameFinished finished,
                std::string* error);
// The run's table as the game would read it now (its first 70 bytes).
std::string TableNow();

// The new row of a table saved over `before`: the row a score entered
// (equal rows cannot be told apart, and need not be). Both are table files.
void NewRow(const std::string& before, const std::string& after, std::string* name, int32_t* score);

}  // namespace pc
