// Watching a replay (--watch FILE, the web page's ?replay=URL): the run
// played again as it was played, from the score table and keys it started
// with, on the theatre's stage (stage.h); the watcher's own keys reach only
// the theatre's controls, and the watcher's own table is never touched.
#pragma once

#include <string>
#include <vector>

#include "replay/replay.h"
#include "pc/script.h"

namespace pc {

// Reads the replay at `path`: its events and how its run started.
bool ReadWatch(const std::string& path, std::vector<ScriptEvent>* events, ReplayStart* start,
               std::string* error);
// In the process that plays the replay's game, from now on: the replay's
// keys bound and its table kept in this process's memory (a fork has its
// own copy), never on the disk.
void BeginWatch(const ReplayStart& start);

}  // namespace pc
