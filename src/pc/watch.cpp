/*
 * Reads a replay and sets the program up to play it from its own score table. ReadWatch yields the
 * events and the start state, which BeginWatch applies. The table goes into a fresh temporary
 * directory, remembered in scratch until EndWatch deletes it.
 */
#include "pc/watch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "pc/games.h"
#include "pc/machine.h"
#include "pc/parts.h"
#include "pc/pc.h"
#include "pc/tools.h"

namespace pc {
namespace {

std::string scratch;  // the directory of the run's own table

}  // namespace

bool ReadWatch(const std::string& path, std::vector<ScriptEvent>* events, ReplayStart* start,
               std::string* error) {
  std::string text;
  if (!ReadScript(path, &text, error)) return false;
  if (!ReadReplayStart(text, start, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return ParseScript(text, path, events, error);
}

bool BeginWatch(const ReplayStart& start, std::string* error) {
  if (start.has_keys)
    for (int k = 0; k < 4; ++k) SetBoundKey(k, start.keys[k]);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/basurix-watch-XXXXXX";
  // mkdtemp replaces the X's in place, so dir then holds the real name.
  if (!mkdtemp(dir.data())) {
    *error = "cannot make a place for the replay's score table in " + dir;
    return false;
  }
  // Set before the table is written, so that EndWatch can remove the directory if writing fails.
  scratch = dir;
  const std::string table = dir + "/" + kScoreTable;
  if (start.has_table) {
    FILE* f = std::fopen(table.c_str(), "wb");
    const bool ok =
        f && std::fwrite(start.table.data(), 1, start.table.size(), f) == start.table.size();
    if (f) std::fclose(f);
    if (!ok) {
      *error = "cannot write the replay's score table " + table;
      EndWatch();
      return false;
    }
  }
  // Without a recorded table, this path names a file not yet there.
  SetPlayerFile(kScoreTable, table);
  IgnoreHostKeys(true);
  return true;
}

void EndWatch() {
  if (scratch.empty()) return;
  const std::string table = scratch + "/" + kScoreTable;
  // rmdir takes only an empty directory, so the files go first.
  std::remove((table + ".tmp").c_str());
  std::remove(table.c_str());
  rmdir(scratch.c_str());
  scratch.clear();
}

}  // namespace pc
