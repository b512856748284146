// Watching a replay (--watch FILE, the web page's ?replay=URL): the run
// played again in real time, in a window or on the page, as it was played,
// from the score table and keys it started with; the watcher's own keys
// reach nothing, and the watcher's own table is never touched.
#pragma once

#include <string>
#include <vector>

#include "pc/replay.h"
#include "pc/script.h"

namespace pc {

// Reads the replay at `path`: its events and how its run started.
bool ReadWatch(const std::string& path, std::vector<ScriptEvent>* events, ReplayStart* start,
               std::string* error);
// From now on: the replay's keys bound, its table kept in memory, the host's
// keys ignored.
void BeginWatch(const ReplayStart& start);

}  // namespace pc
