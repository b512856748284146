// Files: the game's data directory, read as the game's own current
// directory, and the player's own files (the high scores), kept where the
// host keeps a player's data.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/parts.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::string data_dir = ".";
std::set<std::string> said;  // data files already complained about
std::vector<std::pair<std::string, std::string>> player_files;  // name, path for this run
SaveHook save_hook = nullptr;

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

// A data file is opened without blocking and must be a plain file: a FIFO
// or a device in its place would otherwise hang the game or feed it for ever.
// The name as given is tried first, so that a file found is opened once, with
// no look-up before it.
FILE* OpenData(const char* name, const char* mode, bool quiet) {
  if (mode[0] != 'r') return std::fopen(DataPath(name).c_str(), mode);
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

void Persist() {
  if (Backend* b = CurrentBackend()) b->Persist();
}

std::string PlayerDir() {
  if (Backend* b = CurrentBackend()) {
    std::string dir = b->PlayerDir();
    if (!dir.empty()) return dir;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/basurix";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return "";
  return std::string(home) + "/.local/share/basurix";
}

std::string ConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/basurix";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return "";
  return std::string(home) + "/.config/basurix";
}

void SetPlayerFile(const std::string& name, std::string path) {
  for (auto& f : player_files) {
    if (f.first == name) {
      f.second = std::move(path);
      return;
    }
  }
  player_files.emplace_back(name, std::move(path));
}

namespace {

// An earlier version kept the high scores beside the game data. The first
// time a player's file is missing from the player's directory, a file of that
// name beside the data is copied in, and the old one left alone.
void AdoptFromData(const char* name, const std::string& path) {
  if (Exists(path)) return;
  FILE* f = OpenData(name, "rb", true);
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  std::string why;
  if (SaveFile(path, bytes.data(), bytes.size(), &why))
    std::fprintf(stderr, "basurix: copied %s of an earlier version into %s\n",
                 DataPath(name).c_str(), path.c_str());
  else
    SayOnce(name, "cannot copy the earlier " + DataPath(name) + ": " + why);
}

}  // namespace

std::string PlayerFile(const char* name) {
  for (const auto& f : player_files)
    if (f.first == name) return f.second;
  const std::string dir = PlayerDir();
  if (dir.empty()) return "";
  const std::string path = dir + "/" + name;
  AdoptFromData(name, path);
  return path;
}

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool MakeDirs(const std::string& dir) {
  if (dir.empty() || Exists(dir)) return true;
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

void SetSaveHook(SaveHook hook) { save_hook = hook; }

bool SaveFile(const std::string& path, const void* bytes, size_t n, std::string* why) {
  if (save_hook && save_hook(path, bytes, n)) return true;
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  if (!MakeDirs(dir)) {
    *why = dir + ": " + std::strerror(errno);
    return false;
  }
  // The new bytes go to a temporary beside the file, reach the disk, and only
  // then take the file's name; the directory is synced after, so that a crash
  // or a power cut leaves the old file or the new one, never a mixture. A
  // temporary that an interrupted save left behind is overwritten here.
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = temporary + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const uint8_t*>(bytes), n) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    *why = path + ": " + std::strerror(error);
    return false;
  }
  const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  Persist();
  return true;
}

void ResetFiles() {
  data_dir = ".";
  said.clear();
  player_files.clear();
  save_hook = nullptr;
}

}  // namespace pc
