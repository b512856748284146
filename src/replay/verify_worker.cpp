// The score server's verifier: a process that has loaded the game and digested
// its data once, and verifies the replays it is sent one after the other,
// each in a process forked from it for that replay alone. The fork starts
// from the state this process was in before any game ran, so every replay
// plays from the program's start, as `--verify` plays it; what a replay does
// to the game's state dies with its process.
//
// On stdin, a request: "BYTES SCORE NAME\n" and the replay's BYTES bytes (the
// name may be empty). On stdout, first this build's version line, then for
// each request its verdict as one JSON line (VerdictJson), which for a
// verified replay ends with "bytes":N and is followed by the N bytes of the
// claimed game's own replay.
//
// A replay's process is bounded as `--verify-worker CPU:WALL:MEMORY` says
// (seconds of CPU, seconds of wall time, MiB of address space; 0: none),
// writes no core, has no network (the worker leaves the host's network at
// its start) and nothing open but its answer's pipe.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/io.h"
#include "base/sanitizer.h"
#include "pc/machine.h"
#include "replay/games.h"
#include "replay/verify.h"
#include "replay/version.h"

namespace pc {
namespace {

constexpr size_t kMaxReplay = 8u << 20;   // the server sends at most 4 MiB
constexpr size_t kMaxAnswer = 64u << 20;  // a verdict and a game's replay

struct Limits {
  unsigned cpu = 30, wall = 60, memory_mib = 512;
};

bool ParseLimits(const std::string& s, Limits* l) {
  unsigned cpu = 0, wall = 0, memory = 0;
  char end = 0;
  if (std::sscanf(s.c_str(), "%u:%u:%u%c", &cpu, &wall, &memory, &end) != 3 || cpu == 0 ||
      wall == 0)
    return false;
  *l = {cpu, wall, memory};
  return true;
}

bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// A line of at most `most` bytes, without its end; false at the end of input.
bool ReadLine(int fd, std::string* line, size_t most) {
  line->clear();
  char c;
  while (ReadAll(fd, &c, 1)) {
    if (c == '\n') return true;
    if (line->size() >= most) return false;
    *line += c;
  }
  return false;
}

bool ParseRequest(const std::string& line, size_t* bytes, int32_t* score, std::string* name) {
  unsigned long long n = 0;
  long long s = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "%llu %lld%n", &n, &s, &used) != 2 || n > kMaxReplay || s < 0 ||
      s > INT32_MAX)
    return false;
  *bytes = static_cast<size_t>(n);
  *score = static_cast<int32_t>(s);
  *name = line.substr(static_cast<size_t>(used));
  if (!name->empty() && (*name)[0] == ' ') name->erase(0, 1);
  return name->size() <= 8;
}

std::string Answer(const char* verdict, const char* reason, const std::string& error) {
  Verdict v;
  v.verdict = verdict;
  v.reason = reason;
  v.error = error;
  return VerdictJson(v) + "\n";
}

// In the replay's own process: its bounds, then the play; never returns.
[[noreturn]] void PlayOne(const Limits& l, int answer, int devnull, const std::string& replay,
                          int32_t score, const std::string& name, int (*game)()) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  dup2(devnull, 0);
  dup2(devnull, 1);
  const rlimit cpu{l.cpu, l.cpu + 1}, core{0, 0}, files{32, 32};
  setrlimit(RLIMIT_CPU, &cpu);
  setrlimit(RLIMIT_CORE, &core);
#if !defined(BASURIX_ASAN)
  // An address-sanitizing build reserves far more address space than it uses.
  if (l.memory_mib) {
    const rlim_t bytes = static_cast<rlim_t>(l.memory_mib) << 20;
    const rlimit memory{bytes, bytes};
    setrlimit(RLIMIT_AS, &memory);
  }
#endif
  setrlimit(RLIMIT_NOFILE, &files);
  Verdict v;
  std::string own;
  std::string out;
  try {
    if (VerifyClaim(replay, name, score, game, &v, &own)) {
      out = VerdictJson(v);
      out.insert(out.size() - 1, ",\"bytes\":" + std::to_string(own.size()));
      out += "\n" + own;
    } else {
      out = VerdictJson(v) + "\n";
    }
  } catch (const std::bad_alloc&) {
    out = Answer("failed", "memory", "the verifier ran out of memory");
  }
  _exit(base::WriteAll(answer, out.data(), out.size()) ? 0 : 1);
}

// The answer of a replay's process, read until it ends or its time is up.
std::string Verify(const Limits& l, int devnull, const std::string& replay, int32_t score,
                   const std::string& name, int (*game)()) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0)
    return Answer("failed", "no-process", std::string("pipe: ") + std::strerror(errno));
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    PlayOne(l, p[1], devnull, replay, score, name, game);
  }
  close(p[1]);
  if (pid < 0) {
    close(p[0]);
    return Answer("failed", "no-process", std::string("fork: ") + std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(l.wall);
  std::string out;
  bool timed_out = false, too_much = false;
  char buf[1 << 16];
  for (;;) {
    const long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd f{p[0], POLLIN, 0};
    const int r = poll(&f, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    const ssize_t n = read(p[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() + static_cast<size_t>(n) > kMaxAnswer) {
      too_much = true;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(p[0]);
  if (timed_out || too_much) kill(pid, SIGKILL);
  int st = 0;
  rusage use{};
  while (wait4(pid, &st, 0, &use) < 0 && errno == EINTR) {
  }
  const double cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                     (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  const bool out_of_cpu = (WIFSIGNALED(st) && WTERMSIG(st) == SIGXCPU) || cpu >= l.cpu;
  if (out_of_cpu)
    return Answer("refused", "too-long",
                  "the replay takes more than " + std::to_string(l.cpu) + " s of CPU to verify");
  // The wall time ran out before the CPU time: the machine was too busy.
  if (timed_out)
    return Answer("failed", "busy",
                  "the verifier took more than " + std::to_string(l.wall) + " s on a busy machine");
  if (too_much) return Answer("refused", "too-long", "the replay's own record is too large");
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0 && !out.empty()) return out;
  return Answer("failed", "crashed",
                WIFSIGNALED(st) ? "the verifier ended with signal " + std::to_string(WTERMSIG(st))
                                : "the verifier ended with status " +
                                      std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -1));
}

}  // namespace

int VerifyWorker(const Options& o, int (*game)()) {
  Limits l;
  if (!ParseLimits(o.verify_worker, &l)) {
    std::fprintf(stderr, "basurix: --verify-worker wants CPU:WALL:MEMORY, not '%s'\n",
                 o.verify_worker.c_str());
    return 2;
  }
  std::string data, error;
  if (!WarmVerifier(&data, &error)) {
    std::fprintf(stderr, "basurix: %s\n", error.c_str());
    return 2;
  }
  std::string line = VersionLine(GameVersion(), data);
  // No network for the replays: a network of its own, with nothing in it.
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
    std::fprintf(stderr, "basurix: the verifier keeps the host's network: %s\n",
                 std::strerror(errno));
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  signal(SIGPIPE, SIG_DFL);
  line += "\n";
  if (devnull < 0 || !base::WriteAll(1, line.data(), line.size())) return 2;
  std::string replay, name;
  for (;;) {
    size_t bytes = 0;
    int32_t score = 0;
    if (!ReadLine(0, &line, 256)) return 0;
    if (!ParseRequest(line, &bytes, &score, &name)) {
      std::fprintf(stderr, "basurix: the verifier was sent '%.40s', no request\n", line.c_str());
      return 2;
    }
    replay.resize(bytes);
    if (!ReadAll(0, &replay[0], bytes)) return 0;
    const std::string answer = Verify(l, devnull, replay, score, name, game);
    if (!base::WriteAll(1, answer.data(), answer.size())) return 0;
  }
}

}  // namespace pc
