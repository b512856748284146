/*
 * Turns the starting state of a run into the comment lines that head a replay, and reads them
 * back. Writer and reader share one line layout, so a change to either needs its match in the
 * other. Reading goes line by line, ignores comments it does not know, and stops at the first
 * event.
 */
#include "replay/replay.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/hex.h"
#include "pc/words.h"

namespace pc {
namespace {

// A word of the header that a message may show: printable, and short.
bool Shown(const std::string& w) {
  if (w.empty() || w.size() > 100) return false;
  for (unsigned char c : w)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::string ReplayHeader(const ReplayStart& start) {
  std::string h;
  if (!start.version.empty()) h += "# basurix " + start.version + " data " + start.data + "\n";
  // An empty table still gets its line, which reads back as has_table with no bytes.
  if (start.has_table) {
    h += "# table ";
    base::AppendHex(&h, start.table.data(), start.table.size());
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

// After a failure `start` may be partly filled: it is reset first, then set as lines are read.
bool ReadReplayStart(const std::string& text, ReplayStart* start, std::string* error) {
  *start = ReplayStart();
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    // Without a final newline this lands past the end, which stops the loop.
    at = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] != '#') break;  // the first event: the header is over
    const std::vector<std::string> w = Words(line);
    auto fail = [&](const char* what) {
      *error = "line " + std::to_string(number) + ": bad " + what + " line";
      return false;
    };
    if (StartsWith(line, "# basurix ")) {
      if (w.size() < 5 || w[3] != "data" || !Shown(w[2]) || !Shown(w[4])) return fail("version");
      start->version = w[2];
      start->data = w[4];
    } else if (StartsWith(line, "# table ")) {
      const std::string hex = w.size() > 2 ? w[2] : std::string();
      if (hex.size() % 2 || hex.size() > 2 * 4096) return fail("table");
      // A repeated table line replaces the earlier one.
      start->table.clear();
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = base::HexValue(hex[i]), lo = base::HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return fail("table");
        // Two digits make a byte: "4A" gives 4 * 16 + 10 = 74.
        start->table += static_cast<char>(hi * 16 + lo);
      }
      start->has_table = true;
    } else if (StartsWith(line, "# keys ")) {
      if (w.size() < 6) return fail("keys");
      for (int i = 0; i < 4; ++i) {
        uint64_t v = 0;
        // The upper bound is the largest extended code, 0xE0 before a seven-bit key; zero is
        // refused.
        if (!Decimal(w[2 + i].data(), w[2 + i].size(), &v) || v < 1 || v > 0xE07F) return fail("keys");
        start->keys[i] = static_cast<uint16_t>(v);
      }
      start->has_keys = true;
    }
  }
  return true;
}

}  // namespace pc
