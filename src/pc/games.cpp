#include "pc/games.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pc/machine.h"
#include "pc/parts.h"
#include "pc/pc.h"
#include "pc/run.h"
#include "pc/script.h"

namespace pc {
namespace {

// A row of the table as the game reads it (its own reader: the platform
// knows where the table lives, the game what it holds).
struct Row {
  std::string name;
  int32_t score;
  bool operator==(const Row& o) const { return name == o.name && score == o.score; }
};

void ReadRows(const std::string& table, Row rows[5]) {
  char names[5][10] = {};
  int32_t scores[5] = {};
  ReadTableRows(table, names, scores);
  for (int i = 0; i < 5; ++i) rows[i] = {std::string(names[i], strnlen(names[i], 10)), scores[i]};
}

std::string watched;  // the table's path
std::string last;     // its bytes as last saved
int memory_fd = -1;   // the table in memory, or -1
GameFinished on_finished = nullptr;
int games = 0;

bool OnSave(const std::string& path, const void* bytes, size_t n) {
  if (path != watched) return false;
  const std::string now(static_cast<const char*>(bytes), n);
  if (!Stopping()) {
    FinishedGame g;
    g.game = ++games;
    NewRow(last, now, &g.name, &g.score);
    g.frames = Retraces();
    g.cheat = CheatOn();
    g.events = ScriptEventsDelivered();
    on_finished(g);
  }
  last = now;
  if (memory_fd < 0) return false;
  return ftruncate(memory_fd, 0) == 0 && pwrite(memory_fd, bytes, n, 0) == static_cast<ssize_t>(n);
}

}  // namespace

void NewRow(const std::string& before, const std::string& after, std::string* name,
            int32_t* score) {
  // The rows above the new one stay, the ones below move down: the first row
  // that changed is the new one. None changed: the new row equals the ones
  // it pushed down, the last of which is the last row.
  Row was[5], now[5];
  ReadRows(before, was);
  ReadRows(after, now);
  Row r = now[4];
  for (int i = 0; i < 5; ++i) {
    if (!(was[i] == now[i])) {
      r = now[i];
      break;
    }
  }
  *name = r.name;
  *score = r.score;
}

std::string TableNow() {
  std::string table;
  const std::string path = PlayerFile(kScoreTable);
  if (FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
    char buf[70];  // what the game reads of it
    table.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  return table;
}

std::string MemoryTablePath() { return "/proc/self/fd/" + std::to_string(memory_fd); }

bool WatchGames(const std::string& path, const std::string& table, bool in_memory,
                GameFinished finished, std::string* error) {
  char names[5][10];
  int32_t scores[5];
  if (!ReadTableRows(table, names, scores)) {
    *error = "the game gave no reader of its score table";
    return false;
  }
  on_finished = finished;
  games = 0;
  last = table;
  watched = path;
  if (in_memory) {
    memory_fd = memfd_create("zampi.sco", MFD_CLOEXEC);
    if (memory_fd < 0 ||
        pwrite(memory_fd, table.data(), table.size(), 0) != static_cast<ssize_t>(table.size())) {
      *error = std::string("cannot keep the score table in memory: ") + std::strerror(errno);
      return false;
    }
    watched = MemoryTablePath();
    SetPlayerFile(kScoreTable, watched);
  }
  SetSaveHook(OnSave);
  return true;
}

}  // namespace pc
