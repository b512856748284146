// The main of every test program: each run lives in a fresh temporary
// directory of its own, which is also its HOME, its XDG directories and its
// TMPDIR, and which is removed at the end. Nothing a test does reaches a
// player's files, and two build trees can run their tests at the same time.
// The directory is named after the process: one whose process was killed
// (and so never removed it) is removed by the next test program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string raiz;

// The directories of test programs that were killed: basurix-test-PID-*
// of a process that is no more, made over an hour ago (longer than any test
// may take: a process of another PID namespace is not seen).
void LimpiarMuertos(const std::string& base) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("basurix-test-", 0) != 0) continue;
    const long pid = std::atol(n.c_str() + 13);
    struct stat st;
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
        stat(e.path().c_str(), &st) == 0 && st.st_mtime < std::time(nullptr) - 3600)
      std::filesystem::remove_all(e.path(), ec);
  }
}

void Limpiar() {
  if (raiz.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(raiz, ec);
  raiz.clear();
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  LimpiarMuertos(base);
  std::string plantilla = base + "/basurix-test-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(plantilla.data())) {
    std::perror("basurix tests: cannot make a temporary directory");
    return 1;
  }
  raiz = plantilla;
  for (const char* dir : {"/home", "/home/.local/share", "/home/.config", "/home/.cache", "/tmp"})
    std::filesystem::create_directories(raiz + dir);
  setenv("HOME", (raiz + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (raiz + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (raiz + "/home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (raiz + "/home/.cache").c_str(), 1);
  setenv("TMPDIR", (raiz + "/tmp").c_str(), 1);
  setenv("TEST_TMPDIR", (raiz + "/tmp").c_str(), 1);  // ::testing::TempDir()
  std::atexit(Limpiar);
  ::testing::InitGoogleTest(&argc, argv);
  const int estado = RUN_ALL_TESTS();
  Limpiar();
  return estado;
}
