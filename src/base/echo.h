// A word of the user's (a script's, an option's) or any text from outside
// (a file, a server) as a message shows it: at most `max` characters, and no
// byte that could upset a terminal (each such byte as \xHH). Header-only, so
// that a module of the program's has its own.
#pragma once

#include <cstddef>
#include <string>

#include "base/hex.h"

namespace base {

inline std::string Echo(const char* w, size_t n, size_t max = 40) {
  std::string s;
  const size_t shown = n > max ? max : n;
  for (size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(w[i]);
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      AppendHex(&s, &c, 1, true);
    }
  }
  if (n > shown) s += "...";
  return s;
}
inline std::string Echo(const std::string& w, size_t max = 40) {
  return Echo(w.data(), w.size(), max);
}

}  // namespace base
