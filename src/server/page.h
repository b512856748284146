// The page at GET /: the world table in the game's own look, each row with
// a link that watches its replay on the web page.
#pragma once

#include <string>
#include <vector>

#include "server/http.h"
#include "server/store.h"

namespace server {

// Where the web page watches a score's replay.
std::string WatchLink(int64_t id);
// The page; each row links to watching its replay when there is a web page.
std::string TablePage(const std::vector<Entry>& best, bool watch_links);

// A file of the web page in `dir` at `path` (below /play): its gzipped copy
// when there is one and the browser takes it; the page, its worker and its
// manifest never cached, the files named by their contents for a year.
void WebFile(const std::string& dir, const std::string& path, bool gzip, Response* res);

}  // namespace server
