// Runs the program as a child process, as a player or a tool would, and
// returns how it ended and what it said on stderr.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace process {

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string err;  // everything written to stderr
  std::string out;  // everything written to stdout
};

// `env` is set on top of this process's environment, in the child only.
inline Result Run(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  Result s;
  int err[2], out[2];
  if (pipe(err) != 0) return s;
  if (pipe(out) != 0) {
    close(err[0]);
    close(err[1]);
    return s;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    dup2(out[1], 1);
    for (int fd : {err[0], err[1], out[0], out[1]}) close(fd);
    for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  close(out[1]);
  // Both pipes are drained together so that neither can fill up and stall the child.
  pollfd fds[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
  std::string* into[2] = {&s.err, &s.out};
  int open_pipes = 2;
  char buf[4096];
  while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  close(err[0]);
  close(out[0]);
  int st = 0;
  if (pid > 0 && waitpid(pid, &st, 0) == pid)
    s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return s;
}

}  // namespace process
