#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

namespace server {
namespace {

struct Child {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  bool timed_out = false;
};

// Runs argv with `input` on its stdin; the child gets the limits before it
// runs a thing, and is killed at the wall-time limit.
Child Run(const std::vector<std::string>& args, const std::string& input, const Limits& limits) {
  Child c;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return c;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return c;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec in a threaded program. A group
    // of its own, so that what it may start dies with it.
    setpgid(0, 0);
    const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    if (limits.memory_mib) {
      const rlim_t bytes = static_cast<rlim_t>(limits.memory_mib) << 20;
      const rlimit memory{bytes, bytes};
      setrlimit(RLIMIT_AS, &memory);
    }
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return c;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) close(in[1]);
  pollfd fds[3] = {
      {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
  std::string* into[2] = {&c.out, &c.err};
  char buf[8192];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      c.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0 && into[i]->size() < (1u << 20)) into[i]->append(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      const ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(in[1]);
        fds[2].fd = -1;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return c;
}

std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t at = text.rfind('\n');
  return at == std::string::npos ? text : text.substr(at + 1);
}

}  // namespace

Verifier::Verifier(std::vector<std::string> command, Limits limits, int workers, int queue)
    : command_(std::move(command)), limits_(limits), workers_(workers), queue_(queue) {}

bool Verifier::Verify(const std::string& replay, Verdict* v) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (admitted_ >= workers_ + queue_) return false;
    ++admitted_;
    free_.wait(lock, [&] { return running_ < workers_; });
    ++running_;
  }
  Play(replay, v);
  std::lock_guard<std::mutex> lock(mutex_);
  --running_;
  --admitted_;
  free_.notify_one();
  return true;
}

void Verifier::Play(const std::string& replay, Verdict* v) {
  std::vector<std::string> args = command_;
  args.push_back("--verify");
  args.push_back("/dev/stdin");
  const Child c = Run(args, replay, limits_);
  if (c.timed_out) {
    v->why = "the replay takes more than " + std::to_string(limits_.wall_seconds) + " s to verify";
    return;
  }
  if (c.status == 128 + SIGXCPU || c.status == 128 + SIGKILL) {
    v->why =
        "the replay takes more than " + std::to_string(limits_.cpu_seconds) + " s of CPU to verify";
    return;
  }
  if (c.status != 0) {
    // The game's one line: "basurix: /dev/stdin ...".
    std::string why = LastLine(c.err);
    if (why.rfind("basurix: ", 0) == 0) why.erase(0, 9);
    for (size_t at; (at = why.find("/dev/stdin")) != std::string::npos;)
      why.replace(at, 10, "the replay");
    if (why.rfind("the replay:", 0) == 0)
      why = "the replay is no record of keys: " + why.substr(11);
    if (why.rfind("the replay is a replay of ", 0) == 0) {
      v->why = "other version or data: " + why;
      v->other_game = true;
      return;
    }
    v->why = why.empty()
                 ? "the game could not play the replay (status " + std::to_string(c.status) + ")"
                 : why;
    return;
  }
  const auto j = nlohmann::json::parse(LastLine(c.out), nullptr, false);
  if (!j.is_object() || !j.contains("name") || !j.contains("score")) {
    v->why = "the game gave no result";
    return;
  }
  v->finished = true;
  v->name = j.value("name", "");
  v->score = j.value("score", 0LL);
  v->cheat = j.value("cheat", false);
}

bool Capture(const std::vector<std::string>& command, std::string* out, std::string* error) {
  const Child c = Run(command, "", Limits{10, 20, 0});
  if (c.status != 0) {
    *error = command[0] + (c.status == 127 ? " cannot be run" : " failed: " + LastLine(c.err));
    return false;
  }
  *out = LastLine(c.out);
  return true;
}

}  // namespace server
