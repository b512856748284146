// The words of the files a user writes (input scripts, a replay's header,
// settings, options), and any text from outside as a message shows it
// (script.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/echo.h"

namespace pc {

// Any text from outside as a message shows it (base/echo.h).
using base::Echo;

// Their words: blanks between them, numbers in decimal (a
// leading 0 is no octal) within 64 bits, or in hex after 0x; the caller
// checks the range.
inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool Decimal(const char* w, size_t n, uint64_t* v);
bool DecimalOrHex(const char* w, size_t n, uint64_t* v);
std::vector<std::string> Words(const std::string& line);

}  // namespace pc
