// Bytes in hex and hex digits back, for every text the platform writes or
// reads so: the data's digest, a replay's table, the bytes a message cannot
// show, the numbers of a script.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

// Two digits a byte, the high one first; lower case unless `upper`.
inline void AppendHex(std::string* out, const void* bytes, size_t n, bool upper = false) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    *out += digits[b[i] >> 4];
    *out += digits[b[i] & 15];
  }
}

// The value of a hex digit of either case; -1 for any other byte.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace pc
