// The theatre's seek: how long the stage takes to show a frame anywhere in a
// replay of all twenty levels, after its scan, going back and forward at
// random; and the scan itself. The floor is the plain headless run of the
// same replay from its start to the same frames (what a seek would cost
// without snapshots).
//
//   seek_bench [--data DIR] [--seeks N] [--rounds R]
//
// The replay: the cheat mode, the Zampi immune (bar key held) and steering
// round the board for about 80 s a level, two lives lost on the way, each
// level cleared with the cheat key 4, ESC at the end (132680 frames, 31.5
// minutes). Prints medians with their range and the machine's load; asserts
// nothing.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pc/hooks.h"
#include "pc/machine.h"
#include "replay/stage.h"
#include "shell/BASURIX.h"
#include "shell/ganchos.h"

#ifndef BASURIX_DATA_DIR
#define BASURIX_DATA_DIR "data"
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::vector<pc::ScriptEvent> TwentyLevels() {
  std::vector<pc::ScriptEvent> e;
  auto key = [&](uint64_t at, bool down, uint16_t code) {
    e.push_back({at, down ? pc::ScriptEvent::Down : pc::ScriptEvent::Up, code});
  };
  for (uint16_t k : {37, 50, 25}) key(440, true, k);  // K, M and P: the cheat mode
  for (uint16_t k : {37, 50, 25}) key(442, false, k);
  key(445, true, 2);  // 1: a game
  key(446, false, 2);
  const uint16_t turns[4] = {77, 80, 75, 72};
  uint64_t f = 1000;
  key(f, true, 57);
  bool immune = true;
  for (int level = 0; level < 20; ++level) {
    const uint64_t end = f + 6000;
    for (int i = 0; f < end; ++i) {
      const uint16_t d = turns[i % 4];
      key(f, true, d);
      f += 60 + 17 * static_cast<uint64_t>(i % 7);
      key(f, false, d);
      if ((level == 1 || level == 4) && i == 20 && immune) key(f, false, 57), immune = false;
      if (i == 22 && !immune) key(f, true, 57), immune = true;
    }
    key(f, true, 5);  // 4: the level cleared
    key(f + 1, false, 5);
    f += 400;
  }
  key(f, false, 57);
  key(f, true, 1);  // ESC
  key(f + 1, false, 1);
  f += 600;
  key(f, true, 28);
  key(f + 1, false, 28);
  e.push_back({f + 2000, pc::ScriptEvent::QuitEv, 0});
  return e;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Row(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("%-44s median %8.2f ms  range %8.2f .. %8.2f ms  (n=%zu, load %.2f)\n", what,
              Median(ms), ms.front(), ms.back(), ms.size(), load[0]);
}

double Since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = BASURIX_DATA_DIR;
  int seeks = 200, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--data")) data = argv[i + 1];
    if (!std::strcmp(argv[i], "--seeks")) seeks = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  const pc::GameHooks hooks = GanchosDelJuego();
  const std::vector<pc::ScriptEvent> replay = TwentyLevels();
  const uint64_t last = replay.back().retrace;
  std::printf("seek benchmark: a replay of all 20 levels, %llu frames (%.1f min), data %s\n",
              static_cast<unsigned long long>(last), last / pc::kRetraceHz / 60, data.c_str());

  std::vector<double> scans, back, forward, floors;
  std::mt19937_64 rng(7);
  for (int r = 0; r < rounds; ++r) {
    pc::Reset();
    pc::SetGameHooks(hooks);
    pc::SetDataDir(data);
    std::string error;
    const Clock::time_point t0 = Clock::now();
    if (!pc::OpenStage(BasurixMain, replay, pc::ReplayStart(), &error)) {
      std::fprintf(stderr, "seek_bench: %s\n", error.c_str());
      return 2;
    }
    std::vector<pc::StageMark> marks;
    uint64_t end = 0;
    while (!end) {
      pc::StageNews(&marks, &end);
      usleep(200);
    }
    scans.push_back(Since(t0));
    pc::StageFrame f;
    uint64_t at = 1;
    for (int i = 0; i < seeks; ++i) {
      const uint64_t to = 1 + rng() % end;
      const Clock::time_point t = Clock::now();
      if (!pc::StageGoto(to, 0, &f, &error) || f.frame != to) {
        std::fprintf(stderr, "seek_bench: frame %llu: %s\n", static_cast<unsigned long long>(to),
                     error.c_str());
        return 2;
      }
      (to < at ? back : forward).push_back(Since(t));
      at = to;
    }
    pc::CloseStage();
  }
  // The floor: the same game played headless from its start to a frame, in
  // a process of its own, for a few frames spread over the replay.
  for (int i = 0; i < rounds * 4; ++i) {
    const uint64_t to = 1 + rng() % last;
    const Clock::time_point t = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      pc::Reset();
      pc::SetGameHooks(hooks);
      pc::SetDataDir(data);
      std::vector<pc::ScriptEvent> upto(replay);
      pc::SetScript(std::move(upto));
      pc::SetFrameLimit(to);
      try {
        BasurixMain();
      } catch (const pc::Quit&) {
      }
      _exit(0);
    }
    waitpid(pid, nullptr, 0);
    floors.push_back(Since(t));
  }
  Row("scan of the whole replay (snapshots made)", scans);
  Row("seek back (a frame before the one shown)", back);
  Row("seek forward (a frame after the one shown)", forward);
  Row("floor: the game played from its start to it", floors);
  return 0;
}
