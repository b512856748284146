/*
 * Keeps the table of fuzz targets and the scratch directory that holds inputs as files. The
 * directory is made on first use, remembered in a file-level string that later calls return, and
 * removed at normal exit. Failing to make it or to write a file aborts the process.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz.h"

namespace fuzz {

void Fail(const std::string& what) { throw Failure(what); }

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"maze", Maze},   {"scores", Scores}, {"palette", Palette}, {"raw", Raw},   {"cap", Cap},
      {"s1616", S1616}, {"script", Script}, {"options", Options}, {"game", Game},
      {"settings", Settings}, {"replay", Replay}, {"queue", Queue}, {"verify", Verify},
  };
  return targets;
}

const Target* FindTarget(const std::string& name) {
  for (const Target& t : Targets())
    if (name == t.name) return &t;
  return nullptr;
}

namespace {

std::string scratch;

void RemoveScratch() {
  // The error code keeps a failed removal from throwing during exit.
  std::error_code ec;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

bool WritableDir(const char* dir) {
  struct stat st;
  return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK) == 0;
}

}  // namespace

const std::string& Scratch() {
  if (!scratch.empty()) return scratch;
  // Every input becomes a file or two: memory is the place for them when
  // nothing says otherwise.
  const char* tmpdir = std::getenv("TMPDIR");
  const char* base = WritableDir(tmpdir) ? tmpdir : WritableDir("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/basurix-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so afterwards pattern holds the real path.
  if (!mkdtemp(pattern.data())) {
    std::perror("basurix fuzz: cannot make a temporary directory");
    std::abort();
  }
  scratch = pattern;
  std::atexit(RemoveScratch);
  return scratch;
}

// Reusing a name truncates the earlier file, so a returned path holds only the latest input.
std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Scratch() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  // write may take only part: if 400 of 600 bytes go, the next call sends the remaining 200.
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) {
    std::perror(("basurix fuzz: cannot write " + path).c_str());
    std::abort();
  }
  return path;
}

}  // namespace fuzz
