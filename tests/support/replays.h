// Scripted games and their replays, for the tests of the replay, the
// verifier, the score server and its clients.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/process.h"

namespace replays {

using file_io::Read;
using file_io::Write;

// The scan code that types `c` in a name.
inline int KeyFor(char c) {
  static const char kTopRows[] = "1234567890QWERTYUIOP";
  for (int i = 0; kTopRows[i]; ++i)
    if (kTopRows[i] == c) return i < 10 ? 2 + i : 16 + i - 10;
  static const char kMiddleRow[] = "ASDFGHJKL", kBottomRow[] = "ZXCVBNM";
  for (int i = 0; kMiddleRow[i]; ++i)
    if (kMiddleRow[i] == c) return 30 + i;
  for (int i = 0; kBottomRow[i]; ++i)
    if (kBottomRow[i] == c) return 44 + i;
  return 0;
}

// One game: the key 1 on the menu, `turns` turns of the Zampi around the
// first board, then standing still until the enemies have taken its lives;
// at the name entry `name` and ENTER (held: the script ends there). The
// name keys are due at frame `late`; a name entry polling for them before
// that takes them at once.
inline std::string Script(const std::string& name, int turns,
                          const std::string& late = "200000") {
  static const int kRound[4] = {77, 80, 75, 72};
  std::string s = "440 down 2\n441 up 2\n";
  int frame = 1418;
  for (int i = 0; i < turns; ++i) {
    const int length = 80 + 20 * (i % 5);
    s += std::to_string(frame) + " down " + std::to_string(kRound[i % 4]) + "\n";
    frame += length;
    s += std::to_string(frame) + " up " + std::to_string(kRound[i % 4]) + "\n";
  }
  for (char c : name) {
    const std::string k = std::to_string(KeyFor(c));
    s += late + " down " + k + "\n" + late + " up " + k + "\n";
  }
  return s + late + " down 28\n";
}

// Plays `script` headless with a fresh table in `dir` (and the options
// `extra`) and gives the replay of the run up to the end of its game's name
// entry (the ENTER, given at the retrace of the save).
inline std::string Record(const std::string& script, const std::string& dir,
                          const std::string& data = BASURIX_DATA_DIR,
                          const std::vector<std::string>& extra = {}) {
  Write(dir + "/guion.keys", script);
  std::remove((dir + "/tabla.sco").c_str());
  std::vector<std::string> args = {BASURIX_BINARY, "--headless", "--data", data, "--input",
                                   dir + "/guion.keys", "--scores", dir + "/tabla.sco",
                                   "--record", dir + "/replay", "--frames", "20000"};
  args.insert(args.end(), extra.begin(), extra.end());
  const process::Result s = process::Run(args);
  if (s.status != 0) return "";
  const std::string replay = Read(dir + "/replay");
  const size_t enter = replay.rfind(" down 28\n");
  if (enter == std::string::npos) return replay;
  const size_t line = replay.rfind('\n', enter) + 1;
  return replay.substr(0, enter + 9) + replay.substr(line, enter - line) + " quit\n";
}

}  // namespace replays
