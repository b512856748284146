// Replays played by the game itself, each in a child process of
// `basurix --verify` bounded in CPU time, memory and wall time, at most
// `workers` at once and `queue` more waiting; past that a replay is turned
// away at once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace server {

struct Limits {
  unsigned cpu_seconds = 30;
  unsigned wall_seconds = 60;
  unsigned memory_mib = 512;  // 0: none
};

// What the game made of a replay.
struct Verdict {
  bool finished = false;  // its last game played to the end of its name entry
  std::string name;
  long long score = 0;
  bool cheat = false;
  bool other_game = false;  // the replay names another game or data than this server's
  std::string why;          // when not finished: the game's reason, or the bound it hit
};

class Verifier {
 public:
  Verifier(std::vector<std::string> command, Limits limits, int workers, int queue);
  // False at once when the queue is full; else waits for a worker and plays.
  bool Verify(const std::string& replay, Verdict* v);

 private:
  void Play(const std::string& replay, Verdict* v);

  std::vector<std::string> command_;  // the game and its options, before the replay's path
  Limits limits_;
  int workers_, queue_;
  std::mutex mutex_;
  std::condition_variable free_;
  int admitted_ = 0, running_ = 0;
};

// Runs `command` and gives its stdout; false when it cannot run or fails.
bool Capture(const std::vector<std::string>& command, std::string* out, std::string* error);

}  // namespace server
