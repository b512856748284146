// A basurix-server run by a test: in the test's own temporary directory, on
// a port the kernel picks, stopped with the test; and a port where nothing
// listens, held for the test, for a server that is not there.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/replays.h"

namespace test_server {

class Server {
 public:
  // `log` gets the server's stderr. False when it did not start. The port is
  // the kernel's choice, so tests that run at the same time never meet.
  bool Start(const std::vector<std::string>& options, const std::string& log) {
    std::vector<std::string> args = {BASURIX_SERVER, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(log.c_str(), "w", stderr)) _exit(127);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string said = replays::Read(log);
      const size_t at = said.find(" on http://127.0.0.1:");
      if (at != std::string::npos && said.find('\n', at) != std::string::npos) {
        port = std::atoi(said.c_str() + at + std::strlen(" on http://127.0.0.1:"));
        url = "http://127.0.0.1:" + std::to_string(port);
        return port > 0;
      }
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
    }
    return false;
  }

  // SIGTERM, or SIGKILL when `hard`; waits for the end.
  void Stop(bool hard = false) {
    if (pid_ <= 0) return;
    kill(pid_, hard ? SIGKILL : SIGTERM);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  ~Server() { Stop(); }

  pid_t pid() const { return pid_; }

  std::string url;
  int port = 0;

 private:
  pid_t pid_ = -1;
};

// A loopback port bound but not listening: a connection to it is refused,
// and no other test can take it while it is held.
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  ~ClosedPort() {
    if (fd_ >= 0) close(fd_);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  std::string url;

 private:
  int fd_ = -1;
};

}  // namespace test_server
