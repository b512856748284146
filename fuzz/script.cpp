// The input-script parser on any text. What it accepts is in order and in
// range. What it rejects it says in one line, "FILE:LINE: problem", naming a
// line of the text whose lines above parse and whose own line fails the same
// way alone with them; an echoed word shows at most 40 of its characters and
// no control byte.
#include "pc/script.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz.h"
#include "pc/pad.h"

namespace fuzz {
namespace {

constexpr char kName[] = "input.keys";

bool Parse(const std::string& text, std::vector<pc::ScriptEvent>* events, std::string* error) {
  return pc::ParseScript(text, kName, events, error);
}

// Characters of an echoed word: an escape \xNN is one, as is any other byte.
size_t EchoedCharacters(const std::string& w) {
  size_t n = 0;
  for (size_t i = 0; i < w.size(); ++n)
    i += w.compare(i, 2, "\\x") == 0 && i + 4 <= w.size() ? 4 : 1;
  return n;
}

void CheckError(const std::string& text, const std::string& error) {
  for (unsigned char c : error) Check(c >= 0x20 && c < 0x7F, "a control byte in the error");
  const std::string head = std::string(kName) + ":";
  Check(error.compare(0, head.size(), head) == 0, "the error does not start with the file's name");
  size_t at = head.size();
  size_t line = 0;
  while (at < error.size() && error[at] >= '0' && error[at] <= '9' && line < 1u << 30)
    line = line * 10 + static_cast<size_t>(error[at++] - '0');
  Check(line >= 1 && error.compare(at, 2, ": ") == 0, "the error names no line");
  const std::string why = error.substr(at + 2);

  // The word the problem echoes: between quotes, or the retrace out of order.
  std::string word;
  const std::string before = "retrace ", after = " comes before the line above";
  if (why.size() > before.size() + after.size() && why.compare(0, before.size(), before) == 0 &&
      why.compare(why.size() - after.size(), after.size(), after) == 0)
    word = why.substr(before.size(), why.size() - before.size() - after.size());
  else if (why.find('\'') != std::string::npos)
    word = why.substr(why.find('\'') + 1, why.rfind('\'') - why.find('\'') - 1);
  Check(EchoedCharacters(word) <= 40 + 3, "an echoed word longer than 40 characters");

  // The line it names, and where it starts and ends.
  size_t start = 0;
  for (size_t l = 1; l < line; ++l) {
    start = text.find('\n', start);
    Check(start != std::string::npos, "the error names a line past the end");
    ++start;
  }
  Check(start < text.size(), "the error names a line past the end");
  const size_t end = std::min(text.find('\n', start), text.size());
  std::vector<pc::ScriptEvent> events;
  std::string again;
  Check(Parse(text.substr(0, start), &events, &again),
        "the lines above the one named do not parse");
  Check(!Parse(text.substr(0, end), &events, &again) && again == error,
        "the line named does not fail the same way without the lines after it");
}

}  // namespace

void Script(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptEvent> events;
  std::string error;
  if (!Parse(text, &events, &error)) return CheckError(text, error);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Check(events.size() <= lines, "more events than lines");
  for (size_t i = 0; i < events.size(); ++i) {
    const pc::ScriptEvent& e = events[i];
    Check(i == 0 || events[i - 1].retrace <= e.retrace, "events out of order");
    switch (e.kind) {
      case pc::ScriptEvent::Down:
      case pc::ScriptEvent::Up:
        Check((e.code >= 1 && e.code <= 127) || (e.code >= 0xE001 && e.code <= 0xE07F),
              "a scan code out of range");
        break;
      case pc::ScriptEvent::QuitEv:
        Check(e.code == 0, "a quit with a scan code");
        break;
      case pc::ScriptEvent::PadDown:
      case pc::ScriptEvent::PadUp:
        Check(e.code < pc::kPadButtons, "a pad button out of range");
        break;
      case pc::ScriptEvent::PadAxis:
        // The value's range, -32768..32767, is its type's.
        Check(e.code < pc::kPadAxes, "a pad axis out of range");
        break;
      default:
        Fail("an event of no kind");
    }
  }
}

}  // namespace fuzz
