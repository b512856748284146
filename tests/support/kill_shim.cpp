// A shim for LD_PRELOAD that stops the process with SIGKILL at the N-th call
// a save of one file makes: the open, write, fsync and close of the file,
// of its temporaries (FILE.tmp...) and of its directory (which a save
// locks), and the rename and unlink of the file and the temporaries. With it a test can kill a program at every point of a save.
//   BASURIX_KILL_FILE   the file whose save is watched; DIR/: every file in DIR
//   BASURIX_KILL_AT     N: the call that never happens (0 or unset: none)
//   BASURIX_KILL_SHORT  1: every write of a watched file takes one byte, as
//                       a write may, so that there are more points to stop at
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

struct Shim {
  bool read = false;
  std::string file, temporary, dir;
  bool every = false;  // every file of the directory
  long at = 0, calls = 0;
  bool short_writes = false;
  bool watched[1024] = {};
};
Shim shim;

Shim& Get() {
  if (!shim.read) {
    shim.read = true;
    if (const char* f = getenv("BASURIX_KILL_FILE")) {
      shim.file = f;
      shim.every = !shim.file.empty() && shim.file.back() == '/';
      shim.temporary = shim.file + ".tmp";
      const size_t slash = shim.file.find_last_of('/');
      shim.dir = slash == std::string::npos ? "." : slash == 0 ? "/" : shim.file.substr(0, slash);
    }
    if (const char* n = getenv("BASURIX_KILL_AT")) shim.at = atol(n);
    const char* s = getenv("BASURIX_KILL_SHORT");
    shim.short_writes = s && s[0] == '1';
  }
  return shim;
}

bool WatchedPath(const char* path) {
  Shim& s = Get();
  if (!path || s.file.empty()) return false;
  if (s.every) return strncmp(path, s.file.c_str(), s.file.size()) == 0 || s.dir == path;
  return s.file == path || s.dir == path ||
         strncmp(path, s.temporary.c_str(), s.temporary.size()) == 0;
}
bool WatchedFd(int fd) { return fd >= 0 && fd < 1024 && Get().watched[fd]; }

// One more call of the save: the one the test asked to stop at never runs.
void Count() {
  Shim& s = Get();
  if (++s.calls == s.at) kill(getpid(), SIGKILL);
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(ap, int))
             : 0;
}

// An open of any flavour: `real` opens, and the descriptor of a watched path
// is watched until its close.
template <typename Open>
int Opened(const char* path, Open real) {
  const bool watch = WatchedPath(path);
  if (watch) Count();
  const int fd = real();
  if (watch && fd >= 0 && fd < 1024) Get().watched[fd] = true;
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  static auto real = Real<int (*)(const char*, int, ...)>("open");
  return Opened(path, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  static auto real = Real<int (*)(const char*, int, ...)>("open64");
  return Opened(path, [&] { return real(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  return Opened(path, [&] { return real(dirfd, path, flags, mode); });
}

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (!WatchedFd(fd)) return real(fd, buf, n);
  Count();
  return real(fd, buf, Get().short_writes && n > 1 ? 1 : n);
}

int fsync(int fd) {
  if (WatchedFd(fd)) Count();
  static auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (WatchedFd(fd)) Count();
  static auto real = Real<int (*)(int)>("fdatasync");
  return real(fd);
}

int close(int fd) {
  if (WatchedFd(fd)) {
    Count();
    Get().watched[fd] = false;
  }
  static auto real = Real<int (*)(int)>("close");
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (WatchedPath(from) || WatchedPath(to)) Count();
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (WatchedPath(from) || WatchedPath(to)) Count();
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromfd, from, tofd, to);
}

int unlink(const char* path) {
  if (WatchedPath(path)) Count();
  static auto real = Real<int (*)(const char*)>("unlink");
  return real(path);
}

int remove(const char* path) {
  if (WatchedPath(path)) Count();
  static auto real = Real<int (*)(const char*)>("remove");
  return real(path);
}

}  // extern "C"
