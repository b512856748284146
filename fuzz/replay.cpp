// A replay's header on any text: what is read is what a message may show
// (short printable words), a table of at most 4 KiB and keys in range, and
// the header written from it reads back the same; a refusal is one line
// that names the line.
#include "replay/replay.h"

#include <string>

#include "fuzz.h"

namespace fuzz {

void Replay(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  pc::ReplayStart start;
  std::string error;
  if (!pc::ReadReplayStart(text, &start, &error)) {
    Check(error.compare(0, 5, "line ") == 0, "a refusal that names no line");
    for (unsigned char c : error) Check(c >= 0x20 && c < 0x7F, "a control byte in the refusal");
    Check(error.size() < 80, "a refusal that shows the replay's own words");
    return;
  }
  for (const std::string* w : {&start.version, &start.data}) {
    Check(w->size() <= 100, "a header word too long to show");
    for (unsigned char c : *w) Check(c > ' ' && c < 0x7F, "a header word that is no printable word");
  }
  Check(start.version.empty() == start.data.empty(), "a version without its data, or data alone");
  Check(start.table.size() <= 4096, "a table of more than 4 KiB");
  Check(start.has_table || start.table.empty(), "a table that is not there");
  if (start.has_keys)
    for (uint16_t k : start.keys) Check(k >= 1 && k <= 0xE07F, "a key out of range");
  pc::ReplayStart again;
  Check(pc::ReadReplayStart(pc::ReplayHeader(start), &again, &error), "a written header refused");
  Check(again.version == start.version && again.data == start.data &&
            again.has_table == start.has_table && again.table == start.table &&
            again.has_keys == start.has_keys &&
            (!start.has_keys || std::equal(start.keys, start.keys + 4, again.keys)),
        "a written header that reads back otherwise");
}

}  // namespace fuzz
