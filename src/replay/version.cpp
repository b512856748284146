// The version line and the data's digest: XXH3's 128 bits (xxHash, compiled
// in from its header), which take a tenth of a millisecond for the megabyte
// of data where SHA-256 took one, and load no library. They tell any change
// of the data from the data; they are no proof against someone who makes a
// change to match them on purpose, which gains nothing: a score server plays
// every replay again on its own data.
#include "replay/version.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "base/hex.h"
#include "basurix_version.h"
#include "pc/pc.h"

namespace pc {
namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Feeds `path` whole to the hash, after its name and size.
bool HashFile(XXH3_state_t* state, const std::string& dir, const std::string& name,
              std::vector<uint8_t>* buf, std::string* error) {
  const std::string path = dir + "/" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = "cannot read data file " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  const std::string head = name + '\0' + std::to_string(st.st_size) + '\0';
  XXH3_128bits_update(state, head.data(), head.size());
  for (;;) {
    const ssize_t n = read(fd, buf->data(), buf->size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read data file " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    XXH3_128bits_update(state, buf->data(), static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace

std::string GameVersion() { return BASURIX_VERSION; }

bool DataDigest(const std::string& dir, std::string* hex, std::string* error) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *error = "cannot read data directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st;
    if (name == ".stamp" || EndsWith(name, ".sco") || EndsWith(name, ".tmp")) continue;
    if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());

  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_128bits_reset(&state);
  std::vector<uint8_t> buf(1 << 16);
  for (const std::string& name : names)
    if (!HashFile(&state, dir, name, &buf, error)) return false;
  XXH128_canonical_t digest;  // big-endian, the high half first
  XXH128_canonicalFromHash(&digest, XXH3_128bits_digest(&state));
  hex->clear();
  base::AppendHex(hex, digest.digest, sizeof digest.digest);
  return true;
}

std::string VersionLine(const std::string& version, const std::string& data) {
  return "basurix " + version + " data " + data;
}

bool VersionLine(std::string* line, std::string* error) {
  std::string data;
  if (!DataDigest(DataDir(), &data, error)) return false;
  *line = VersionLine(GameVersion(), data);
  return true;
}

}  // namespace pc
