// The data's digest as a module (basurix-digest.so): SHA-256 from libcrypto,
// which a run loads only when it verifies a replay, writes one or says its
// version.
#include <dirent.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/parts.h"

namespace {

// Compares the last strlen(tail) bytes without regard to case, so "A.SCO" matches ".sco"; a name
// shorter than the tail never matches.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Hashes the regular files directly in `dir` as one stream; `hex` is written only on success,
// `error` only on failure.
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
    // Skipped names leave the digest unchanged, whatever they hold.
    if (name == ".stamp" || EndsWith(name, ".sco") || EndsWith(name, ".tmp")) continue;
    if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  // readdir gives no fixed order; sorting by bytes makes the same files give the same digest on
  // any disk.
  std::sort(names.begin(), names.end());

  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) {
    *error = "no SHA-256 in this build's crypto library";
    return false;
  }
  std::vector<char> buf(1 << 16);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0) {
      *error = "cannot read data file " + path + ": " + std::strerror(errno);
      if (f) std::fclose(f);
      return false;
    }
    // Name and size, each closed by a NUL, mark where a file begins: "A" with 3 bytes goes in as
    // A, NUL, 3, NUL, then its bytes. Renaming a file therefore changes the digest too.
    const std::string head = name + '\0' + std::to_string(st.st_size) + '\0';
    EVP_DigestUpdate(md.get(), head.data(), head.size());
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
      EVP_DigestUpdate(md.get(), buf.data(), n);
    // fread returns 0 at the end and on an error alike, so the stream is asked before it is
    // closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
      *error = "cannot read data file " + path;
      return false;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(md.get(), digest, &n);
  hex->clear();
  for (unsigned i = 0; i < n; ++i) {
    // Two digits and the NUL: byte 10 gives "0a", and SHA-256's 32 bytes give 64 characters.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    *hex += two;
  }
  return true;
}

}  // namespace

// C linkage keeps the name unmangled, so that it can be looked up as a plain string.
extern "C" __attribute__((visibility("default")))
const pc::DigestEntry basurix_digest = {DataDigest};
