#include "replay/watch.h"

#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "replay/games.h"
#include "replay/replay.h"

namespace pc {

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

void BeginWatch(const ReplayStart& start) {
  if (start.has_keys)
    for (int k = 0; k < 4; ++k) SetBoundKey(k, start.keys[k]);
  // The replay's table lives in memory: no file of the watcher's is touched,
  // and a watch that is killed leaves nothing behind. It is the process's
  // own memory, which the theatre's snapshots keep with the rest.
  KeepPlayerFileInMemory(kScoreTable, start.has_table ? &start.table : nullptr);
}

}  // namespace pc
