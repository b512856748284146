#include "replay/games.h"

#include <cstdio>
#include <cstring>

#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pc.h"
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

GameFinished on_finished = nullptr;
int games = 0;

void OnSave(const std::string& name, const std::string& before, const std::string& after) {
  if (name != kScoreTable || Stopping()) return;
  FinishedGame g;
  g.game = ++games;
  NewRow(before, after, &g.name, &g.score);
  g.frames = Retraces();
  g.cheat = CheatOn();
  g.events = ScriptEventsDelivered();
  on_finished(g);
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
  if (FILE* f = OpenPlayerFile(kScoreTable, "the high scores")) {
    char buf[kScoreTableBytes];  // what the game reads of it
    table.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  return table;
}

bool WatchGames(const std::string& table, bool in_memory, GameFinished finished,
                std::string* error) {
  char names[5][10];
  int32_t scores[5];
  if (!ReadTableRows(table, names, scores)) {
    *error = "the game gave no reader of its score table";
    return false;
  }
  on_finished = finished;
  games = 0;
  if (in_memory) KeepPlayerFileInMemory(kScoreTable, &table);
  SetSaveHook(OnSave);
  return true;
}

}  // namespace pc
