// The SHA-256 of some bytes, in hex: how the table knows a replay it has.
#pragma once

#include <openssl/evp.h>

#include <string>

#include "base/hex.h"

namespace server {

inline std::string Sha256(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  base::AppendHex(&hex, d, n);
  return hex;
}

}  // namespace server
