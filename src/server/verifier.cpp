/*
 * Keeps a fixed set of child processes and puts one replay at a time to each over a pair of pipes.
 * Verify admits a call, takes a worker out of `idle_` and lets Ask talk to it with no lock held;
 * the worker goes back afterwards even if it was lost. Kill empties a worker's record, and Ask,
 * meeting an empty record, calls Spawn again. Start must finish before other threads use the
 * object, as it fills `idle_`, `pids_` and `hello_` without the mutex.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/io.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxLine = 64u << 10;
constexpr size_t kMaxReplay = 64u << 20;

// Takes from `pending` (topped up from `fd` as it comes) a line of at most
// kMaxLine bytes with its end, or exactly `n` bytes when not `line`; false at
// the deadline, at the end or on an error. What came after stays in `pending`.
bool Read(int fd, std::string* pending, std::string* into, size_t n, bool line,
          Clock::time_point deadline) {
  char buf[1 << 16];
  for (;;) {
    if (line) {
      const size_t nl = pending->find('\n');
      // A line end at index 65535 is the last that fits: with it the line is 65536 bytes.
      if (nl != std::string::npos && nl < kMaxLine) {
        into->assign(*pending, 0, nl + 1);
        pending->erase(0, nl + 1);
        return true;
      }
      if (pending->size() >= kMaxLine) return false;
    } else if (pending->size() >= n) {
      into->assign(*pending, 0, n);
      pending->erase(0, n);
      return true;
    }
    // Worked out again on each turn, so that interrupted polls or a slow trickle of data cannot
    // stretch the deadline.
    const long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) continue;
    // For a replay, no more than the missing bytes are read; the size test above keeps the
    // subtraction from wrapping.
    const size_t want = line ? sizeof buf : std::min(sizeof buf, n - pending->size());
    const ssize_t got = read(fd, buf, want);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    pending->append(buf, static_cast<size_t>(got));
  }
}

void Fail(Verdict* v, const std::string& reason, const std::string& why) {
  v->kind = Verdict::kFailed;
  v->reason = reason;
  v->error = why;
}

}  // namespace

Verifier::Verifier(std::vector<std::string> command, Limits limits, int workers, int queue)
    : command_(std::move(command)), limits_(limits), workers_(workers), queue_(queue) {}

// Kills the idle workers alone, so no Verify may still be running: its worker is held outside
// `idle_`.
Verifier::~Verifier() {
  for (Worker& w : idle_) Kill(&w);
}

bool Verifier::Spawn(Worker* w, std::string* hello, std::string* error) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return false;
  }
  std::vector<std::string> args = command_;
  args.push_back("--verify-worker");
  // With the default limits this is "30:60:512".
  args.push_back(std::to_string(limits_.cpu_seconds) + ":" + std::to_string(limits_.wall_seconds) +
                 ":" + std::to_string(limits_.memory_mib));
  std::vector<char*> argv;
  // The pointers lead into `args`, which must stay unchanged until execv; both are built before
  // the fork because the child should not allocate.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec in a threaded program. The
    // worker dies with the server, and holds none of its descriptors.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the server died before the prctl, no signal will come; the changed parent id gives that
    // away.
    if (getppid() != parent) _exit(127);
    dup2(in[0], 0);
    dup2(out[1], 1);
    close_range(3, ~0u, 0);
    // The signals the server's threads leave to its main one are the worker's again.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop the worker's ends: while it held `out[1]` itself, a dead worker would
  // never show as end of file.
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(in[1]);
    close(out[0]);
    return false;
  }
  w->pid = pid;
  w->in = in[1];
  w->out = out[0];
  std::string line;
  if (!Read(w->out, &w->pending, &line, 0, true, Clock::now() + std::chrono::seconds(30))) {
    *error = command_[0] + " --verify-worker did not start (see above)";
    Kill(w);
    return false;
  }
  *hello = line.substr(0, line.find('\n'));
  return true;
}

// Waits for the process so that no zombie stays. The reset to pid -1 is what makes Ask start a
// worker anew, and a second Kill of the same record does nothing.
void Verifier::Kill(Worker* w) {
  if (w->pid > 0) {
    kill(w->pid, SIGKILL);
    while (waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (w->in >= 0) close(w->in);
  if (w->out >= 0) close(w->out);
  *w = Worker{};
}

bool Verifier::Start(std::string* version_line, std::string* error) {
  for (int i = 0; i < workers_; ++i) {
    Worker w;
    std::string hello;
    if (!Spawn(&w, &hello, error)) return false;
    if (i == 0) hello_ = hello;
    // All must have loaded the same game and data, or a verdict could depend on which worker was
    // free. Those already in `idle_` are left to the destructor.
    if (hello != hello_) {
      *error = "the verifiers disagree: " + hello + ", " + hello_;
      Kill(&w);
      return false;
    }
    idle_.push_back(w);
    pids_.push_back(w.pid);
  }
  *version_line = hello_;
  return true;
}

std::vector<pid_t> Verifier::Pids() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pids_;
}

bool Verifier::Verify(const std::string& replay, const std::string& name, long long score,
                      Verdict* v) {
  Worker w;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // `admitted_` counts the calls playing and waiting: with 2 workers and a queue of 3, a sixth
    // call is turned away.
    if (admitted_ >= workers_ + queue_) return false;
    ++admitted_;
    free_.wait(lock, [&] { return !idle_.empty(); });
    w = idle_.back();
    idle_.pop_back();
  }
  Ask(&w, replay, name, score, v);
  std::lock_guard<std::mutex> lock(mutex_);
  // A lost worker goes back too, with pid -1; otherwise its place would be gone and the pool would
  // shrink.
  idle_.push_back(w);
  pids_.clear();
  for (const Worker& i : idle_)
    if (i.pid > 0) pids_.push_back(i.pid);
  --admitted_;
  free_.notify_one();
  return true;
}

void Verifier::Ask(Worker* w, const std::string& replay, const std::string& name, long long score,
                   Verdict* v) {
  if (w->pid <= 0) {
    // A worker lost is started again when its place is wanted.
    std::string hello, error;
    // The greeting must still be the one Start recorded, so that a game or data replaced since
    // then does not judge replays.
    if (!Spawn(w, &hello, &error) || hello != hello_) {
      Kill(w);
      std::fprintf(stderr, "basurix-server: a verifier cannot be started again: %s\n",
                   error.empty() ? hello.c_str() : error.c_str());
      return Fail(v, "no-worker", "no verifier could be started");
    }
  }
  // The worker bounds the play; this bounds the worker.
  const auto deadline = Clock::now() + std::chrono::seconds(limits_.wall_seconds + 10);
  std::string line;
  const std::string request =
      std::to_string(replay.size()) + " " + std::to_string(score) + " " + name + "\n" + replay;
  if (!base::WriteAll(w->in, request.data(), request.size()) ||
      !Read(w->out, &w->pending, &line, 0, true, deadline)) {
    Kill(w);
    return Fail(v, "worker-lost", "the verifier stopped answering");
  }
  line.pop_back();
  const auto j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("verdict") || !j["verdict"].is_string()) {
    Kill(w);
    return Fail(v, "worker-lost", "the verifier said something else than a verdict");
  }
  const std::string verdict = j["verdict"];
  v->reason = j.value("reason", "");
  v->error = j.value("error", "");
  if (verdict == "verified") {
    const size_t bytes = j.value("bytes", size_t{0});
    // A missing size reads as 0 and fails; the upper limit, 64 MiB, is tested before waiting for
    // the replay.
    if (!j.contains("claimed") || bytes == 0 || bytes > kMaxReplay ||
        !Read(w->out, &w->pending, &v->replay, bytes, false, deadline)) {
      Kill(w);
      return Fail(v, "worker-lost", "the verifier's answer was cut short");
    }
    v->kind = Verdict::kVerified;
    v->name = j["claimed"].value("name", "");
    v->score = j["claimed"].value("score", 0LL);
  } else {
    v->kind = verdict == "refused" ? Verdict::kRefused : Verdict::kFailed;
  }
  // A worker says nothing after its answer: one that did is out of step.
  if (!w->pending.empty()) Kill(w);
}

}  // namespace server
