// Screenshots taken when their retrace wait completes (--screenshot N:FILE).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/parts.h"

namespace pc {
namespace {

struct Shot {
  uint64_t retrace;
  std::string path;
};
std::vector<Shot> shots;  // sorted by retrace
size_t next_shot = 0;
bool failed = false;

}  // namespace

void AddScreenshot(uint64_t retrace, std::string path) {
  shots.push_back({retrace, std::move(path)});
  std::stable_sort(shots.begin(), shots.end(),
                   [](const Shot& a, const Shot& b) { return a.retrace < b.retrace; });
}

void TakeScreenshots(uint64_t retrace) {
  while (next_shot < shots.size() && shots[next_shot].retrace <= retrace) {
    const Shot& s = shots[next_shot++];
    if (s.retrace != retrace) continue;
    int w = 0, h = 0;
    std::vector<uint32_t> px = Snapshot(&w, &h);
    // Written beside its place and renamed when whole: a failed write (a
    // full disk) leaves no broken picture behind.
    const std::string temporary = s.path + ".tmp";
    errno = 0;
    if (!WritePng(temporary, px.data(), w, h) ||
        std::rename(temporary.c_str(), s.path.c_str()) != 0) {
      const int why = errno ? errno : EIO;
      std::remove(temporary.c_str());
      failed = true;
      std::fprintf(stderr, "basurix: cannot write screenshot %s: %s\n", s.path.c_str(),
                   std::strerror(why));
    }
  }
}

bool ScreenshotFailed() { return failed; }

void ResetScreenshots() {
  shots.clear();
  next_shot = 0;
  failed = false;
}

}  // namespace pc
