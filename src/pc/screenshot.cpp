// Screenshots taken when their retrace wait completes (--screenshot N:FILE).
#include <algorithm>
#include <cstdio>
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
    if (!WritePng(s.path, px.data(), w, h))
      std::fprintf(stderr, "basurix: cannot write screenshot %s\n", s.path.c_str());
  }
}

void ResetScreenshots() {
  shots.clear();
  next_shot = 0;
}

}  // namespace pc
