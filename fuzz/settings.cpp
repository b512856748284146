// The settings file on any text: what is read is in range, what cannot be
// read is said in a few lines of printable characters, the file as the game
// writes it reads back the same, and a change touches only its own line.
#include "app/settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"

namespace fuzz {
namespace {

constexpr char kName[] = "b.ini";

size_t Lines(const std::string& t) {
  return static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) + (t.empty() || t.back() == '\n' ? 0 : 1);
}

}  // namespace

void Settings(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  const pc::Settings s = pc::ParseSettings(text, kName, &warnings);
  Check(warnings.size() <= 11, "more than ten warnings and their count");
  for (const std::string& w : warnings) {
    for (unsigned char c : w) Check(c >= 0x20 && c < 0x7F, "a control byte in a warning");
    Check(w.size() <= 400, "a warning that shows too much of its line");
  }
  Check(s.unknown.size() <= 100, "unknown entries without a bound");
  const pc::BackendOptions& w = s.window;
  Check(w.scale >= 1 && w.scale <= 16, "a scale outside 1..16");
  Check(w.volume >= 0 && w.volume <= 100, "a volume outside 0..100");
  Check(w.window_w == 0 || (w.window_w >= 320 && w.window_h >= 200 && w.window_w <= 16384 &&
                            w.window_h <= 16384),
        "a window size out of range");
  if (s.have_keys)
    for (uint16_t k : s.keys) Check(k >= 1 && k <= 127 && k != 42, "a direction key out of range");

  // As the game writes it, it reads back as itself.
  const std::string written = pc::FormatSettings(s);
  std::vector<std::string> again_warnings;
  Check(pc::FormatSettings(pc::ParseSettings(written, kName, &again_warnings)) == written,
        "a written file that does not read back the same");

  // The scale changed in the player's own file: that one line, and the file
  // reads with the new scale.
  pc::Settings after = s;
  after.window.scale = s.window.scale == 16 ? 1 : s.window.scale + 1;
  const std::string updated = pc::UpdateSettings(text, s, after);
  std::vector<std::string> ignored;
  Check(pc::ParseSettings(updated, kName, &ignored).window.scale == after.window.scale,
        "the changed entry does not read as changed");
  // Its line replaced, or its paragraph added at the end after the text as it was.
  const bool replaced = Lines(updated) == Lines(text);
  Check(replaced || updated.compare(0, text.size(), text) == 0, "a line of the player's lost");
  if (!replaced) Check(updated.size() > text.size(), "nothing added for a missing entry");
  Check(pc::UpdateSettings(text, s, s) == text, "a file touched with nothing changed");
}

}  // namespace fuzz
