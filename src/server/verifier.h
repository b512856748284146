// Replays played by the game itself: a pool of `basurix --verify-worker`
// processes, each of which has loaded the game and its data once and plays
// every replay it is given in a process forked for that replay alone,
// bounded in CPU time, memory and wall time (pc/verify_worker.cpp). At most
// `workers` replays play at once and `queue` more wait; past that a replay is
// turned away at once. A worker that stops answering is replaced.
#pragma once

#include <sys/types.h>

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

// What the game made of a replay and the game it was claimed to prove.
struct Verdict {
  enum Kind { kVerified, kRefused, kFailed } kind = kFailed;
  std::string reason;  // the game's code for why not (pc/tools.h)
  std::string error;   // and its words
  std::string name;
  long long score = 0;
  std::string replay;  // the claimed game's own replay: the game as played
};

class Verifier {
 public:
  // `command`: the game and its options (--data); the worker's own are added.
  Verifier(std::vector<std::string> command, Limits limits, int workers, int queue);
  ~Verifier();
  // Starts the workers and gives the version line of their game and data.
  bool Start(std::string* version_line, std::string* error);
  // False at once when the queue is full; else waits for a worker and plays.
  bool Verify(const std::string& replay, const std::string& name, long long score, Verdict* v);
  // The workers' process ids, for a look at what they hold.
  std::vector<pid_t> Pids();

 private:
  struct Worker {
    pid_t pid = -1;
    int in = -1, out = -1;  // its stdin and stdout
    std::string pending;    // read from `out` and not yet taken
  };
  bool Spawn(Worker* w, std::string* hello, std::string* error);
  void Kill(Worker* w);
  void Ask(Worker* w, const std::string& replay, const std::string& name, long long score,
           Verdict* v);

  std::vector<std::string> command_;
  Limits limits_;
  int workers_, queue_;
  std::string hello_;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<Worker> idle_;
  std::vector<pid_t> pids_;
  int admitted_ = 0;
};

}  // namespace server
