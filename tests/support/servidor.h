// A basurix-server run by a test: in the test's own temporary directory, on
// a free port of 18080-18089, stopped with the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/repeticion.h"

namespace servidor {

class Servidor {
 public:
  // `log` gets the server's stderr. False when it did not start.
  bool Arrancar(const std::vector<std::string>& opciones, const std::string& log) {
    for (int port = 18080; port <= 18089; ++port) {
      std::vector<std::string> args = {BASURIX_SERVER, "--listen",
                                       "127.0.0.1:" + std::to_string(port)};
      args.insert(args.end(), opciones.begin(), opciones.end());
      pid_ = fork();
      if (pid_ == 0) {
        if (!freopen(log.c_str(), "w", stderr)) _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
      }
      for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string said = repeticion::Leer(log);
        if (said.find(" on http://") != std::string::npos) {
          url = "http://127.0.0.1:" + std::to_string(port);
          puerto = port;
          return true;
        }
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          pid_ = -1;
          if (said.find("cannot listen") == std::string::npos) return false;
          break;  // taken: the next port
        }
      }
      if (pid_ > 0) return false;
    }
    return false;
  }

  // SIGTERM, or SIGKILL when `matar`; waits for the end.
  void Parar(bool matar = false) {
    if (pid_ <= 0) return;
    kill(pid_, matar ? SIGKILL : SIGTERM);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
  }

  ~Servidor() { Parar(); }

  std::string url;
  int puerto = 0;

 private:
  pid_t pid_ = -1;
};

}  // namespace servidor
