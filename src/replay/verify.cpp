// Replays made and played again. A verifying run is headless, keeps the score
// table in memory, writes nothing but its report, and is bounded in frames,
// time and memory whatever the replay says.
//
// A replay is the record of a session: the keys after its last game (the
// menu, the key screen, a quit) are part of it. Played again, the run keeps
// its own record of the keys the game received, and the record up to the end
// of a game is that game as played, whatever the file's spelling: the one
// replay of it that a score server keeps and knows it by.
#include "replay/verify.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/sanitizer.h"
#include "pc/backend.h"
#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "replay/games.h"
#include "replay/replay.h"
#include "replay/version.h"


namespace pc {
namespace {

// A day of play at 70 frames a second: headless, well under a minute.
constexpr uint64_t kMaxFrames = 70ull * 3600 * 24;
constexpr unsigned kMaxSeconds = 60;
[[maybe_unused]] constexpr rlim_t kMaxMemory = 1024ull << 20;  // not in a sanitizing build

// A game the run finished, and where the run's record stood at its end.
struct Game {
  FinishedGame g;
  size_t record_bytes;
  std::string end;  // the line that ends the record there
};
std::vector<Game> finished;
std::string this_data;  // this build's data digest, taken once a process
volatile std::sig_atomic_t out_of_time = 0;

void OnFinished(const FinishedGame& g) { finished.push_back({g, ReplaySize(), ReplayEnd()}); }

void OnAlarm(int) {
  out_of_time = 1;
  HostQuit();
}

void Refuse(Verdict* v, const char* reason, const std::string& error) {
  v->verdict = "refused";
  v->reason = reason;
  v->error = error;
}

void Failed(Verdict* v, const char* reason, const std::string& error) {
  v->verdict = "failed";
  v->reason = reason;
  v->error = error;
}

// Plays the replay `text` (called `name` in what it says) to its end, with at
// most `frames` retraces; false, with `v` saying why, when it is no replay of
// this game or its play was cut short.
bool Play(std::string text, const std::string& name, int (*game)(), uint64_t frames,
          Verdict* v) {
  finished.clear();  // a run of its own, even in a process that verifies again
  out_of_time = 0;
  ReplayStart start;
  std::string error;
  if (!ReadReplayStart(text, &start, &error)) {
    Refuse(v, "not-a-replay", name + ": " + error);
    return false;
  }
  if (this_data.empty() && !DataDigest(DataDir(), &this_data, &error)) {
    Failed(v, "no-data", error);
    return false;
  }
  std::string data;
  if (!SameGame(start, name, &data, &error)) {
    Refuse(v, "other-game", error);
    return false;
  }
  std::vector<ScriptEvent> script;
  if (!ParseScript(text, name, &script, &error)) {
    Refuse(v, "not-a-replay", error);
    return false;
  }
  std::string().swap(text);
  EndWithQuit(&script);

  if (!WatchGames(start.table, true, OnFinished, &error)) {
    Failed(v, "no-table", error);
    return false;
  }
  if (start.has_keys)
    for (int k = 0; k < 4; ++k) SetBoundKey(k, start.keys[k]);
  // The run's own record starts as the record of a session on this game
  // would: this version and data, the table given and the keys now bound.
  ReplayStart played = start;
  played.version = GameVersion();
  played.data = this_data;
  for (int k = 0; k < 4; ++k) played.keys[k] = BoundKey(k);
  played.has_keys = played.keys[0] != 0;
  StartReplay(played);
  SetBackend(nullptr);
  NoPictureDue();
  SetScript(std::move(script));
  frames = frames && frames < kMaxFrames ? frames : kMaxFrames;
  SetFrameLimit(frames);
  int status = 0;
  try {
    status = game();
  } catch (const Quit&) {
  }
  if (status != 0) {
    Failed(v, "game-failed", "the game ended with status " + std::to_string(status));
    return false;
  }
  if (out_of_time) {
    Refuse(v, "too-long", name + " takes more than " + std::to_string(kMaxSeconds) + " s to play");
    return false;
  }
  if (Retraces() >= frames) {
    Refuse(v, "too-long", name + " plays for more than " + std::to_string(frames) + " frames");
    return false;
  }
  if (finished.empty()) {
    Refuse(v, "no-game", "no game in " + name + " plays to the end of its name entry");
    return false;
  }
  return true;
}

// The record of the run up to the end of game `g`: that game's replay.
std::string ReplayOf(const Game& g) { return ReplayText(false).substr(0, g.record_bytes) + g.end; }

// A text for the JSON that is printed: a byte outside ASCII (a replay's
// table is the sender's, a path the host's) stands for the character of its
// number, so that every byte comes out, escaped.
std::string Text(const std::string& bytes) {
  std::string utf8;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

nlohmann::ordered_json GameJson(const FinishedGame& g) {
  return {{"game", g.game}, {"score", g.score}, {"name", Text(g.name)}, {"frames", g.frames},
          {"cheat", g.cheat}};
}

// One line, every character outside ASCII escaped.
std::string Line(const nlohmann::ordered_json& j) { return j.dump(-1, ' ', true); }

// A run that verifies is bounded in memory, from before the replay is read
// (its reading and parsing count), and in wall time. A lower limit set for
// the run stays.
void BoundThisRun() {
#if !defined(BASURIX_ASAN)
  rlimit memory{};
  if (getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_cur > kMaxMemory) {
    memory.rlim_cur = kMaxMemory;
    setrlimit(RLIMIT_AS, &memory);
  }
#endif
  std::signal(SIGALRM, OnAlarm);
  alarm(kMaxSeconds);
}

bool PlayFile(const Options& o, const std::string& path, int (*game)(), Verdict* v) {
  if (!o.input.empty() || !o.trace.empty() || !o.record.empty() || !o.scores.empty() ||
      !o.shots.empty()) {
    Refuse(v, "usage",
           "a replay is played with nothing else: no --input, --trace, --record, "
           "--scores or --screenshot");
    return false;
  }
  BoundThisRun();
  std::string text, error;
  if (!ReadScript(path, &text, &error, true)) {
    alarm(0);
    Failed(v, "unreadable", error);
    return false;
  }
  const bool played = Play(std::move(text), path, game, o.frames, v);
  alarm(0);
  return played;
}

}  // namespace

std::string VerdictJson(const Verdict& v) {
  nlohmann::ordered_json j = {{"verdict", Text(v.verdict)}};
  if (!v.reason.empty()) j["reason"] = Text(v.reason);
  if (!v.error.empty()) j["error"] = Text(v.error);
  if (v.verdict == "verified") {
    j["games"] = v.games;
    if (v.game.game) j["claimed"] = GameJson(v.game);
  }
  return Line(j);
}

bool SameGame(const ReplayStart& start, const std::string& path, std::string* data,
              std::string* error) {
  if (this_data.empty() && !DataDigest(DataDir(), &this_data, error)) return false;
  *data = this_data;
  const std::string mine = VersionLine(GameVersion(), this_data);
  const std::string theirs = VersionLine(start.version, start.data);
  if (!start.version.empty() && theirs != mine) {
    *error = path + " is a replay of " + theirs + ", not of " + mine;
    return false;
  }
  return true;
}

bool ReplayStartNow(ReplayStart* start, std::string* error) {
  if (!DataDigest(DataDir(), &start->data, error)) return false;
  start->version = GameVersion();
  start->table = TableNow();
  start->has_table = !start->table.empty();
  for (int k = 0; k < 4; ++k) start->keys[k] = BoundKey(k);
  start->has_keys = start->keys[0] != 0;  // 0: the game gave the platform no keys
  return true;
}

bool BeginReplay(std::string* error) {
  ReplayStart start;
  if (!ReplayStartNow(&start, error)) return false;
  StartReplay(start);
  return true;
}

bool PlayToLastGame(const Options& o, int (*game)(), FinishedGame* last, std::string* replay,
                    std::string* error) {
  Verdict v;
  if (!PlayFile(o, o.submit, game, &v)) {
    *error = v.error;
    return false;
  }
  *last = finished.back().g;
  *replay = ReplayOf(finished.back());
  return true;
}

bool WarmVerifier(std::string* data, std::string* error) {
  if (this_data.empty() && !DataDigest(DataDir(), &this_data, error)) return false;
  *data = this_data;
  return true;
}

bool VerifyClaim(const std::string& text, const std::string& name, int32_t score, int (*game)(),
                 Verdict* v, std::string* replay) {
  if (!Play(text, "the replay", game, 0, v)) return false;
  v->games = static_cast<int>(finished.size());
  // The game claimed: the last one of that name and score.
  const Game* claimed = nullptr;
  for (const Game& g : finished)
    if (g.g.name == name && g.g.score == score) claimed = &g;
  if (!claimed) {
    const FinishedGame& last = finished.back().g;
    if (last.score != score)
      Refuse(v, "other-score",
             "other score: the replay's last game scores " + std::to_string(last.score));
    else
      Refuse(v, "other-name", "other name: the replay's last game was named '" + last.name + "'");
    return false;
  }
  if (claimed->g.cheat) {
    Refuse(v, "cheat", "played in the cheat mode");
    return false;
  }
  v->game = claimed->g;
  *replay = ReplayOf(*claimed);
  return true;
}

int Verify(const Options& o, int (*game)()) {
  Verdict v;
  const bool played = PlayFile(o, o.verify, game, &v);
  for (const Game& g : finished) std::printf("%s\n", Line(GameJson(g.g)).c_str());
  v.games = static_cast<int>(finished.size());
  std::printf("%s\n", VerdictJson(v).c_str());
  std::fflush(stdout);
  if (played) return 0;
  std::fprintf(stderr, "basurix: %s\n", v.error.c_str());
  return 2;
}

}  // namespace pc
