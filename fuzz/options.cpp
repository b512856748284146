// The option parser on any command line (the input's NUL bytes part its
// words). What it takes is in range; what it refuses it says in one line of
// printable characters that echoes at most 40 characters of a word.
#include "app/options.h"

#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"

namespace fuzz {

void Options(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"basurix"};
  const char* p = reinterpret_cast<const char*>(data);
  for (const char* end = p + size; p < end;) {
    const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) nul = end;
    words.emplace_back(p, nul);
    p = nul + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  pc::Options o;
  std::string error;
  if (!pc::ParseOptions(static_cast<int>(words.size()), argv.data(), &o, &error)) {
    Check(!error.empty(), "a refusal that says nothing");
    for (unsigned char c : error) Check(c >= 0x20 && c < 0x7F, "a control byte in the error");
    // The longest of the messages around one echoed word of 40 characters,
    // each byte of it shown as \xNN at the worst, and "...".
    Check(error.size() <= 60 + 4 * 40 + 3,
          "an error that echoes more than 40 characters of a word");
    return;
  }
  Check(o.window.scale >= 1 && o.window.scale <= 16, "a scale outside 1..16");
  for (const auto& shot : o.shots)
    Check(shot.first >= 1 && !shot.second.empty(), "a screenshot with no frame or file");
}

}  // namespace fuzz
