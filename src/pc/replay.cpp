/*
 * Writes the starting state of a run as '#' lines for the head of an input script, and reads them
 * back. ReplayHeader leaves out what the given ReplayStart lacks; ReadReplayStart takes the lines
 * in any order and stops at the first one that does not begin with '#'. ParseScript drops all that
 * follows a '#', so a script with this header still plays like any other.
 */
#include "pc/replay.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace pc {
namespace {

const char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::string ReplayHeader(const ReplayStart& start) {
  std::string h;
  if (!start.version.empty()) h += "# basurix " + start.version + " data " + start.data + "\n";
  if (start.has_table) {
    h += "# table ";
    for (unsigned char c : start.table) {
      // High digit first, so 0x3F becomes "3f"; ReadReplayStart pairs the digits in the same
      // order.
      h += kHex[c >> 4];
      h += kHex[c & 15];
    }
    h += "\n";
  }
  if (start.has_keys) {
    char line[64];
    std::snprintf(line, sizeof line, "# keys %u %u %u %u\n", start.keys[0], start.keys[1],
                  start.keys[2], start.keys[3]);
    h += line;
  }
  return h;
}

bool ReadReplayStart(const std::string& text, ReplayStart* start, std::string* error) {
  *start = ReplayStart();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] != '#') break;  // the first event: the header is over
    // Lets a branch report and leave in one statement. The caller's start then keeps what earlier
    // lines filled in.
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(number) + ": bad " + what + " line";
      return false;
    };
    std::istringstream w(line.substr(1));
    std::string word;
    w >> word;
    if (StartsWith(line, "# basurix ")) {
      std::string data_word;
      if (!(w >> start->version >> data_word >> start->data) || data_word != "data")
        return fail("version");
    } else if (StartsWith(line, "# table ")) {
      std::string hex;
      w >> hex;
      // Two digits make a byte, so an odd count is refused and a table ends at 4096 bytes. An
      // empty one passes.
      if (hex.size() % 2 || hex.size() > 2 * 4096) return fail("table");
      start->table.clear();
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return fail("table");
        start->table += static_cast<char>(hi * 16 + lo);
      }
      start->has_table = true;
    } else if (StartsWith(line, "# keys ")) {
      for (uint16_t& k : start->keys) {
        unsigned v = 0;
        if (!(w >> v) || v < 1 || v > 0xE07F) return fail("keys");
        k = static_cast<uint16_t>(v);
      }
      start->has_keys = true;
    }
  }
  return true;
}

}  // namespace pc
