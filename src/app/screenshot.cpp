// Screenshots taken when their retrace wait completes (--screenshot N:FILE),
// and the player's own, at the screenshot key.
#include "app/screenshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/steps.h"
#include "pc/vga.h"

namespace pc {
namespace {

struct Shot {
  uint64_t retrace;
  std::string path;
};
std::vector<Shot> shots;  // sorted by retrace
size_t next_shot = 0;
bool failed = false;

// Publishes the retrace of the next pending shot in due.screenshot, or UINT64_MAX when none is
// left. It must run after each change to shots or next_shot, or the published value goes stale.
void NextDue() { due.screenshot = next_shot < shots.size() ? shots[next_shot].retrace : UINT64_MAX; }

// The display as it is shown now; false with `why` ("PATH: reason").
bool WriteShown(const std::string& path, std::string* why) {
  int w = 0, h = 0;
  static std::vector<uint8_t> index;  // no allocation a picture
  uint8_t rgb[768];
  IndexedSnapshot(&index, rgb, &w, &h);
  return WritePng(path, index.data(), rgb, w, h, why);
}

}  // namespace

void AddScreenshot(uint64_t retrace, std::string path) {
  shots.push_back({retrace, std::move(path)});
  // The stable sort keeps shots for the same retrace in the order they were added, so they are
  // also written in that order.
  std::stable_sort(shots.begin(), shots.end(),
                   [](const Shot& a, const Shot& b) { return a.retrace < b.retrace; });
  NextDue();
}

void TakeScreenshots(uint64_t retrace) {
  // Entries behind `retrace` are consumed without a picture, since the display no longer shows
  // their frame; equal ones are each written. With shots at 5, 9, 9 and a call for 9, the 5 is
  // dropped and both 9s are saved.
  while (next_shot < shots.size() && shots[next_shot].retrace <= retrace) {
    const Shot& s = shots[next_shot++];
    NextDue();
    if (s.retrace != retrace) continue;
    std::string why;
    if (!WriteShown(s.path, &why)) {
      failed = true;
      std::fprintf(stderr, "basurix: cannot write screenshot %s\n", why.c_str());
    }
  }
}

// Covers only the scheduled shots: a failure in ScreenshotKey is reported by its empty return and
// leaves this flag alone.
bool ScreenshotFailed() { return failed; }

std::string ScreenshotKey() {
  const std::string player = PlayerDir();
  if (player.empty()) {
    std::fprintf(stderr, "basurix: no screenshot: no place for it (HOME is not set)\n");
    return "";
  }
  const std::string dir = player + "/screenshots";
  if (!MakeDirs(dir)) {
    std::fprintf(stderr, "basurix: cannot write screenshot into %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return "";
  }
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Two in the same second: the second one gets a number.
  std::string path = dir + "/basurix-" + stamp + ".png";
  struct stat st;
  // A successful stat means the name is taken. If the plain name and its "-2" form both exist, the
  // loop stops at "-3".
  for (int n = 2; stat(path.c_str(), &st) == 0; ++n)
    path = dir + "/basurix-" + stamp + "-" + std::to_string(n) + ".png";
  std::string why;
  if (!WriteShown(path, &why)) {
    std::fprintf(stderr, "basurix: cannot write screenshot %s\n", why.c_str());
    return "";
  }
  std::fprintf(stderr, "basurix: screenshot %s\n", path.c_str());
  return path;
}

void ResetScreenshots() {
  shots.clear();
  next_shot = 0;
  // Comes after the list is emptied, so that due.screenshot becomes UINT64_MAX.
  NextDue();
  failed = false;
}

}  // namespace pc
