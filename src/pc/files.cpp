// Files: the game's data directory, read as the game's own current
// directory, and the player's own files (the high scores), kept where the
// host keeps a player's data.
#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/dirs.h"
#include "base/io.h"
#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "replay/games.h"

namespace pc {
namespace {

std::string data_dir = ".";
Language data_language = Language::Spanish;
std::set<std::string> said;  // data files already complained about
SaveHook save_hook = nullptr;
bool adoption_seen = false;  // the player's directory was looked at for an earlier table

void SayOnce(const char* name, const std::string& line) {
  if (said.insert(name).second) std::fprintf(stderr, "basurix: %s\n", line.c_str());
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

const std::string& DataDir() { return data_dir; }
void SetDataDir(std::string dir) { data_dir = std::move(dir); }

std::string DataPath(const char* name) {
  std::string exact = data_dir + "/" + name;
  if (Exists(exact)) return exact;
  std::string found;
  if (DIR* d = opendir(data_dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name) == 0) {
        found = data_dir + "/" + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found.empty() ? exact : found;
}

void SetDataLanguage(Language l) { data_language = l; }

namespace {

// The name of a data file's English twin: ".en" before its extension.
std::string EnglishName(const char* name) {
  std::string n = name;
  const size_t dot = n.rfind('.');
  return dot == std::string::npos ? n + ".en" : n.insert(dot, ".en");
}

FILE* OpenOne(const char* name, bool quiet) {
  std::string path = data_dir + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string other = DataPath(name);
    if (other != path) {
      path = std::move(other);
      fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
  }
  if (fd < 0) {
    const int why = errno;
    if (!quiet)
      SayOnce(name, why == ENOENT ? "data file " + std::string(name) + " not found in " + data_dir
                                  : "cannot read data file " + path + ": " + std::strerror(why));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (!quiet) SayOnce(name, "data file " + path + " is not a regular file");
    return nullptr;
  }
  fcntl(fd, F_SETFL, 0);  // reads block again, as a plain file's do
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

}  // namespace

// A data file is opened without blocking and must be a plain file: a FIFO
// or a device in its place would otherwise hang the game or feed it for ever.
// The name as given is tried first, so that a file found is opened once, with
// no look-up before it. A file without an English twin is read in English as
// it is.
FILE* OpenData(const char* name, const char* mode, bool quiet) {
  if (mode[0] != 'r') return std::fopen(DataPath(name).c_str(), mode);
  if (data_language == Language::English)
    if (FILE* f = OpenOne(EnglishName(name).c_str(), true)) return f;
  return OpenOne(name, quiet);
}

void Persist() {
  if (Backend* b = CurrentBackend()) b->Persist();
}

std::string PlayerDir() {
  if (Backend* b = CurrentBackend()) {
    std::string dir = b->PlayerDir();
    if (!dir.empty()) return dir;
  }
  return base::DataHome();
}

std::string ConfigDir() { return base::ConfigHome(); }

namespace {

// The player's files this run keeps elsewhere (--scores) or in memory (a
// replay's table), by name.
struct PlayerEntry {
  std::string name, path;
  bool in_memory = false, present = false;
  std::string bytes;     // in memory: the file
  bool refused = false;  // it could not be read: it is left as it is
};
std::vector<PlayerEntry> player_files;

PlayerEntry* Entry(const std::string& name) {
  for (PlayerEntry& e : player_files)
    if (e.name == name) return &e;
  return nullptr;
}

PlayerEntry& NewEntry(const std::string& name) {
  PlayerEntry* e = Entry(name);
  if (!e) {
    player_files.emplace_back();
    e = &player_files.back();
  }
  *e = PlayerEntry();
  e->name = name;
  return *e;
}

}  // namespace

void SetPlayerFile(const std::string& name, std::string path) {
  NewEntry(name).path = std::move(path);
}

void KeepPlayerFileInMemory(const std::string& name, const std::string* bytes) {
  PlayerEntry& e = NewEntry(name);
  e.in_memory = true;
  e.present = bytes != nullptr;
  if (bytes) e.bytes = *bytes;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// The file a path names, through its symbolic links: a table or settings
// kept in a folder of dotfiles is saved there, and the link stays. A link
// that leads nowhere names the file it would lead to.
std::string RealTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char to[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), to, sizeof to - 1);
    if (n <= 0) return p;
    const std::string next(to, static_cast<size_t>(n));
    p = next[0] == '/' ? next : DirOf(p) + "/" + next;
  }
  return p;  // a loop: what is done with it says so
}

// Held while a file of the directory is saved: every run of the game that
// saves there takes it, so two saves never cross, and the one that waited
// reads what the other wrote. A wait is bounded: a program that holds the
// lock for ever costs this save, not the run.
class DirLock {
 public:
  explicit DirLock(const std::string& dir) {
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // a directory that cannot be read: unlocked, as before
    for (int tries = 0; tries < kTries; ++tries) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks on this filesystem
      usleep(kSleepUs);
    }
    busy_ = true;
  }
  ~DirLock() {
    if (fd_ >= 0) close(fd_);  // and with it the lock
  }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  bool Busy() const { return busy_; }

 private:
  static constexpr int kTries = 1000;
  static constexpr useconds_t kSleepUs = 5000;  // 5 s in all
  int fd_ = -1;
  bool busy_ = false;
};

constexpr size_t kMaxPlayerFile = 1u << 20;  // a table is 70 bytes, settings a page

// `base` + ".tmp" + six characters: the temporaries of our saves of `base`
// (the fixed FILE.tmp of earlier versions among them).
bool TemporaryOf(const char* entry, const std::string& base) {
  const size_t n = std::strlen(entry);
  return n >= base.size() + 4 && std::memcmp(entry, base.data(), base.size()) == 0 &&
         std::memcmp(entry + base.size(), ".tmp", 4) == 0 &&
         (n == base.size() + 4 || n == base.size() + 10);
}

// Removes what killed saves of `base` left in `dir`. Called with the lock
// held: no save under way has a temporary there.
void RemoveTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!TemporaryOf(e->d_name, base)) continue;
    const std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(d);
}

// A temporary of our own beside `target`, made new (O_EXCL): a name no other
// save can be writing.
int MakeTemporary(const std::string& target, std::string* temporary) {
  static unsigned made = 0;
  const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(time(nullptr)) ^
                 (static_cast<uint64_t>(++made) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    std::string name = target + ".tmp";
    for (int i = 0; i < 6; ++i, x /= 36) name += kChars[x % 36];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) {
      *temporary = name;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// The file as it is now, read without blocking: false, with `why`, when it
// is there but is no plain file, cannot be read or is far too large to be
// one of ours.
bool ReadNow(const std::string& target, std::string* bytes, std::string* why,
             size_t max = kMaxPlayerFile) {
  bytes->clear();
  const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *why = target + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok || !S_ISREG(st.st_mode)) {
    *why = target + ": " + (ok ? "not a regular file" : std::strerror(errno));
    close(fd);
    return false;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = target + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes->append(buf, static_cast<size_t>(n));
    if (bytes->size() > max) {
      *why = target + ": larger than " + std::to_string(max >> 20) + " MiB, not a file of the game's";
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

struct Whole {
  const void* bytes;
  size_t n;
};
std::string AsIs(const std::string&, const void* whole) {
  const Whole* w = static_cast<const Whole*>(whole);
  return std::string(static_cast<const char*>(w->bytes), w->n);
}

// The one way a file of the player's is saved. `merge` null: `context` is
// the Whole to write, and the file as it was is not read.
bool Save(const std::string& path, Merge merge, const void* context, std::string* why,
          const char* observed, bool sync) {
  const std::string target = RealTarget(path);
  const std::string dir = DirOf(target);
  if (!MakeDirs(dir)) {
    *why = dir + ": " + std::strerror(errno);
    return false;
  }
  const DirLock lock(dir);
  if (lock.Busy()) {
    *why = target + ": another program keeps its directory locked";
    return false;
  }
  const size_t slash = target.find_last_of('/');
  RemoveTemporaries(dir, slash == std::string::npos ? target : target.substr(slash + 1));
  // A device, a FIFO or a directory in the file's place is never replaced.
  struct stat st;
  const bool exists = lstat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    *why = target + ": " + (S_ISLNK(st.st_mode) ? std::strerror(ELOOP) : "not a regular file");
    return false;
  }
  std::string now, after;
  if (merge) {
    if (!ReadNow(target, &now, why)) return false;
    after = merge(now, context);
  } else {
    after = AsIs(now, context);
  }
  if (observed && save_hook) save_hook(observed, now, after);
  if (merge && exists && after == now) return true;
  // The new bytes go to a temporary beside the file, reach the disk, and
  // only then take the file's name; the directory is synced after, so that
  // a crash or a power cut leaves the old file or the new one, never a
  // mixture (unless `sync` is false: then neither is waited for). The file keeps its permissions, and its owner where we may.
  std::string temporary;
  const int fd = MakeTemporary(target, &temporary);
  if (fd < 0) {
    *why = target + ".tmp: " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  if (exists) {
    ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && (st.st_uid != geteuid() || st.st_gid != getegid()))
      (void)!fchown(fd, st.st_uid, st.st_gid);
  }
  ok = ok && base::WriteAll(fd, after.data(), after.size()) && (!sync || fsync(fd) == 0);
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *why = target + ": " + std::strerror(error);
    return false;
  }
  const int d = sync ? open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  Persist();
  return true;
}

// An earlier version kept the high scores beside the game data. When the
// player's directory does not exist yet (the first start of a version that
// keeps them there), a table of that name beside the data is copied in, and
// the old one left alone; a player who deletes the table later to start
// afresh does not get the old one back. Only a file of the table's size is
// taken: nothing else was ever kept there.

void AdoptFromData(const char* name, const std::string& path) {
  if (adoption_seen) return;
  adoption_seen = true;
  if (Exists(DirOf(path))) return;
  FILE* f = OpenData(name, "rb", true);
  if (!f) return;
  char bytes[kScoreTableBytes + 1];
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (n != kScoreTableBytes) {
    SayOnce(name, "not copied: " + DataPath(name) + " of an earlier version is not a table of " +
                      std::to_string(kScoreTableBytes) + " bytes");
    return;
  }
  std::string why;
  if (SaveFile(path, bytes, n, &why))
    std::fprintf(stderr, "basurix: copied %s of an earlier version into %s\n",
                 DataPath(name).c_str(), path.c_str());
  else
    SayOnce(name, "cannot copy the earlier " + DataPath(name) + ": " + why);
}

}  // namespace

std::string PlayerFile(const char* name) {
  if (const PlayerEntry* e = Entry(name)) return e->in_memory ? "" : e->path;
  const std::string dir = PlayerDir();
  return dir.empty() ? "" : dir + "/" + name;
}

void AdoptEarlierFile(const char* name) {
  if (Entry(name)) return;  // kept elsewhere or in memory, or already read
  const std::string path = PlayerFile(name);
  if (!path.empty()) AdoptFromData(name, path);
}

FILE* OpenPlayerFile(const char* name, const char* what) {
  PlayerEntry* e = Entry(name);
  if (e && e->in_memory) {
    if (!e->present) return nullptr;
    FILE* f = fmemopen(nullptr, e->bytes.size() + 1, "w+");
    if (f && (std::fwrite(e->bytes.data(), 1, e->bytes.size(), f) != e->bytes.size() ||
              std::fseek(f, 0, SEEK_SET) != 0)) {
      std::fclose(f);
      f = nullptr;
    }
    return f;
  }
  AdoptEarlierFile(name);
  const std::string path = PlayerFile(name);
  if (path.empty()) return nullptr;
  if (!e) {
    SetPlayerFile(name, path);
    e = Entry(name);
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string why;
  struct stat st;
  if (fd < 0) {
    if (errno == ENOENT) return nullptr;
    why = std::strerror(errno);
  } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
    close(fd);
  } else {
    fcntl(fd, F_SETFL, 0);
    if (FILE* f = fdopen(fd, "rb")) return f;
    why = std::strerror(errno);
    close(fd);
  }
  // Left as it is: what cannot be read now is not written over later.
  e->refused = true;
  SayOnce(path.c_str(), std::string("cannot read ") + what + " " + path + ": " + why);
  return nullptr;
}

bool SavePlayerFile(const char* name, Merge merge, const void* context, std::string* why) {
  PlayerEntry* e = Entry(name);
  if (e && e->in_memory) {
    const std::string before = e->present ? e->bytes : std::string();
    const std::string after = merge(before, context);
    if (save_hook) save_hook(name, before, after);
    e->bytes = after;
    e->present = true;
    return true;
  }
  AdoptEarlierFile(name);
  const std::string path = PlayerFile(name);
  if (path.empty()) {
    *why = std::string("no home directory for ") + name;
    return false;
  }
  if (e && e->refused) {
    *why = path + ": it could not be read, so it is left as it is";
    return false;
  }
  return Save(path, merge, context, why, name, true);
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty() || Exists(dir)) return true;
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

void SetSaveHook(SaveHook hook) { save_hook = hook; }

bool SaveFile(const std::string& path, const void* bytes, size_t n, std::string* why, bool sync) {
  const Whole whole{bytes, n};
  return Save(path, nullptr, &whole, why, nullptr, sync);
}

bool SaveMerged(const std::string& path, Merge merge, const void* context, std::string* why) {
  return Save(path, merge, context, why, nullptr, true);
}

bool RemoveStaleTemporaries(const std::string& path) {
  if (path.empty()) return false;
  const std::string target = RealTarget(path);
  const std::string dir = DirOf(target);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Only when no other run is saving there now; else at the next save.
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (locked) {
    const size_t slash = target.find_last_of('/');
    RemoveTemporaries(dir, slash == std::string::npos ? target : target.substr(slash + 1));
  }
  close(fd);
  return locked;
}

void RecoverTemporaries(const std::string& dir, const char* suffix, size_t max,
                        bool (*whole)(const std::string& bytes)) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (DIR* d = opendir(dir.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) names.push_back(e->d_name);
      closedir(d);
      const size_t n = std::strlen(suffix);
      for (const std::string& name : names) {
        const size_t tmp = name.rfind(".tmp");
        if (tmp == std::string::npos || tmp < n || name.compare(tmp - n, n, suffix) != 0 ||
            !TemporaryOf(name.c_str(), name.substr(0, tmp)))
          continue;
        const std::string path = dir + "/" + name, target = dir + "/" + name.substr(0, tmp);
        std::string bytes, why;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const bool keep = ReadNow(path, &bytes, &why, max) && whole(bytes) &&
                          lstat(target.c_str(), &st) != 0 && errno == ENOENT;
        if (!keep || std::rename(path.c_str(), target.c_str()) != 0) unlink(path.c_str());
      }
    }
  }
  close(fd);
}

namespace {
// An input script is a list of keys: anything larger is none.
constexpr size_t kMaxScript = 64u << 20;
constexpr int kPipeWaitMs = 10000;
}  // namespace

bool ReadText(const std::string& path, const char* what, size_t max, bool piped,
              std::string* text, std::string* error) {
  const auto cannot = [&](const char* why) {
    *error = std::string("cannot read ") + what + " " + path + ": " + why;
    return false;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannot(std::strerror(errno));
  const std::string larger =
      std::string(what) + " " + path + " is larger than " + std::to_string(max >> 20) + " MiB";
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return cannot(std::strerror(errno));
  }
  const bool pipe = piped && S_ISFIFO(st.st_mode);
  if (!pipe && (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max)) {
    *error = S_ISDIR(st.st_mode)    ? std::string(what) + " " + path + " is a directory"
             : !S_ISREG(st.st_mode) ? std::string(what) + " " + path + " is not a regular file"
                                    : larger;
    close(fd);
    return false;
  }
  if (!pipe) fcntl(fd, F_SETFL, 0);
  // Read into room of its own size, with no copy on the way.
  if (!pipe) text->reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && pipe && errno == EAGAIN) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, kPipeWaitMs) != 0) continue;
      close(fd);
      return cannot("nothing came down the pipe for 10 s");
    }
    if (n < 0) {
      const int why = errno;
      close(fd);
      return cannot(std::strerror(why));
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > max) {  // it grew while it was read
      close(fd);
      *error = larger;
      return false;
    }
  }
  close(fd);
  return true;
}

bool ReadScript(const std::string& path, std::string* text, std::string* error, bool piped) {
  return ReadText(path, "input script", kMaxScript, piped, text, error);
}

void ResetFiles() {
  data_dir = ".";
  data_language = Language::Spanish;
  said.clear();
  player_files.clear();
  save_hook = nullptr;
  adoption_seen = false;
}

}  // namespace pc
