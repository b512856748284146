// Replays made and played again. A verifying run is headless, keeps the score
// table in memory, writes nothing but its report, and is bounded in frames,
// time and memory whatever the replay says.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/games.h"
#include "pc/machine.h"
#include "pc/replay.h"
#include "pc/run.h"
#include "pc/script.h"
#include "pc/tools.h"
#include "pc/version.h"

// An address-sanitizing build reserves far more address space than it uses.
#if defined(__SANITIZE_ADDRESS__)
#define BASURIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BASURIX_ASAN 1
#endif
#endif

namespace pc {
namespace {

// A day of play at 70 frames a second: headless, well under a minute.
constexpr uint64_t kMaxFrames = 70ull * 3600 * 24;
constexpr unsigned kMaxSeconds = 60;
[[maybe_unused]] constexpr rlim_t kMaxMemory = 1024ull << 20;  // not in a sanitizing build

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix: %s\n", why.c_str());
  return 2;
}

std::vector<FinishedGame> finished;
volatile std::sig_atomic_t out_of_time = 0;

void OnFinished(const FinishedGame& g) { finished.push_back(g); }

void OnAlarm(int) {
  out_of_time = 1;
  HostQuit();
}

std::string JsonString(const std::string& s) {
  std::string j = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      j += '\\';
      j += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      j += esc;
    } else {
      j += static_cast<char>(c);
    }
  }
  return j + "\"";
}

// A replay played to its end: its start, its events and the games it finished.
struct Played {
  ReplayStart start;
  std::string data;  // this build's data digest
  const std::vector<ScriptEvent>& events = ScriptEvents();  // held once, by the script
  size_t delivered = 0;  // events handed to the game
};

// Plays the replay at `path`; false, with `error` set, when it is no replay
// of this game or its play was cut short by a bound.
bool Play(const Options& o, int (*game)(), Played* p, std::string* error) {
  if (!o.input.empty() || !o.trace.empty() || !o.record.empty() || !o.scores.empty() ||
      !o.shots.empty()) {
    *error =
        "a replay is played with nothing else: no --input, --trace, --record, "
        "--scores or --screenshot";
    return false;
  }
  // Bounded from the start: the reading and parsing of the replay count. A
  // lower limit set for the run (the score server's) stays.
#if !defined(BASURIX_ASAN)
  rlimit memory{};
  if (getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_cur > kMaxMemory) {
    memory.rlim_cur = kMaxMemory;
    setrlimit(RLIMIT_AS, &memory);
  }
#endif
  finished.clear();  // a run of its own, even in a process that verifies again
  out_of_time = 0;
  const std::string& path = o.verify.empty() ? o.submit : o.verify;
  std::string text;
  if (!ReadScript(path, &text, error, true)) return false;
  if (!ReadReplayStart(text, &p->start, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (!SameGame(p->start, path, &p->data, error)) return false;
  std::vector<ScriptEvent> script;
  if (!ParseScript(text, path, &script, error)) return false;
  std::string().swap(text);
  EndWithQuit(&script);

  if (!WatchGames(p->start.table, true, OnFinished, error)) return false;
  if (p->start.has_keys)
    for (int k = 0; k < 4; ++k) SetBoundKey(k, p->start.keys[k]);
  SetBackend(nullptr);
  NoPictureDue();
  SetScript(std::move(script));
  const uint64_t frames = o.frames && o.frames < kMaxFrames ? o.frames : kMaxFrames;
  SetFrameLimit(frames);
  std::signal(SIGALRM, OnAlarm);
  alarm(kMaxSeconds);
  int status = 0;
  try {
    status = game();
  } catch (const Quit&) {
  }
  alarm(0);
  p->delivered = ScriptEventsDelivered();
  if (status != 0) {
    *error = "the game ended with status " + std::to_string(status);
    return false;
  }
  if (out_of_time) {
    *error = path + " takes more than " + std::to_string(kMaxSeconds) + " s to play";
    return false;
  }
  if (Retraces() >= frames) {
    *error = path + " plays for more than " + std::to_string(frames) + " frames";
    return false;
  }
  return true;
}

// False when no game finished, or keys came after the last one finished.
bool EndsWithAGame(const Played& p, const std::string& path, std::string* error) {
  if (finished.empty()) {
    *error = "no game in " + path + " plays to the end of its name entry";
    return false;
  }
  for (size_t i = finished.back().events; i < p.delivered; ++i) {
    if (p.events[i].kind != ScriptEvent::QuitEv) {
      *error = path + " goes on after the end of game " + std::to_string(finished.back().game);
      return false;
    }
  }
  return true;
}

}  // namespace

bool SameGame(const ReplayStart& start, const std::string& path, std::string* data,
              std::string* error) {
  if (!DataDigest(DataDir(), data, error)) return false;
  const std::string mine = VersionLine(GameVersion(), *data);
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
  Played p;
  if (!Play(o, game, &p, error)) return false;
  if (finished.empty()) return EndsWithAGame(p, o.submit, error);
  *last = finished.back();
  // The replay of that game: the run from its start to the end of the game's
  // name entry, against this game and data.
  p.start.version = GameVersion();
  p.start.data = p.data;
  *replay = ReplayHeader(p.start);
  for (size_t i = 0; i < last->events; ++i) *replay += FormatScriptEvent(p.events[i]);
  *replay += FormatScriptEvent({last->frames + 1, ScriptEvent::QuitEv, 0});
  return true;
}

int Verify(const Options& o, int (*game)()) {
  Played p;
  std::string error;
  const bool played = Play(o, game, &p, &error);
  for (const FinishedGame& g : finished)
    std::printf("{\"game\":%d,\"score\":%ld,\"name\":%s,\"frames\":%llu,\"cheat\":%s}\n", g.game,
                static_cast<long>(g.score), JsonString(g.name).c_str(),
                static_cast<unsigned long long>(g.frames), g.cheat ? "true" : "false");
  std::fflush(stdout);
  if (!played || !EndsWithAGame(p, o.verify, &error)) return Fail(error);
  return 0;
}

}  // namespace pc
