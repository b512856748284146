// The page at GET /: the world table in the game's own look, each row with
// a link that watches its replay on the web page.
#pragma once

#include <string>
#include <vector>

#include "server/store.h"

namespace server {

// Where the web page watches a score's replay.
std::string WatchLink(int64_t id);
std::string TablePage(const std::vector<Entry>& best);

}  // namespace server
