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

std::string root;

// The directories of test programs that were killed: basurix-test-PID-*
// of a process that is no more, made over an hour ago (longer than any test
// may take: a process of another PID namespace is not seen).
void RemoveKilledRuns(const std::string& base) {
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

void RemoveRoot() {
  if (root.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  root.clear();
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp ? tmp : "/tmp";
  RemoveKilledRuns(base);
  std::string pattern = base + "/basurix-test-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("basurix tests: cannot make a temporary directory");
    return 1;
  }
  root = pattern;
  for (const char* dir : {"/home", "/home/.local/share", "/home/.config", "/home/.cache", "/tmp"})
    std::filesystem::create_directories(root + dir);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  setenv("TEST_TMPDIR", (root + "/tmp").c_str(), 1);  // ::testing::TempDir()
  std::atexit(RemoveRoot);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  RemoveRoot();
  return status;
}
