// Bytes in hex and hex digits back, for every text written or read so: the
// data's digest, a replay's table, the bytes a message or a trace cannot
// show, the numbers of a script, the score server's digests.
#pragma once

#include <cstddef>
#include <string>

namespace base {

// Two digits for byte `b` at `p`, the high one first; lower case unless
// `upper`. Returns the end of what it wrote.
inline char* HexByte(char* p, unsigned char b, bool upper = false) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  *p++ = digits[b >> 4];
  *p++ = digits[b & 15];
  return p;
}

// Two digits a byte, appended to `out`.
inline void AppendHex(std::string* out, const void* bytes, size_t n, bool upper = false) {
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  char two[2];
  for (size_t i = 0; i < n; ++i) {
    HexByte(two, b[i], upper);
    out->append(two, 2);
  }
}

// The value of a hex digit of either case; -1 for any other byte.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace base
