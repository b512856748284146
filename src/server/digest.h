// The SHA-256 of some bytes, in hex: how the table knows a replay it has.
#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <string>

namespace server {

inline std::string Sha256(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", d[i]);
    hex += two;
  }
  return hex;
}

}  // namespace server
