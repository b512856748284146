// --verify on any replay (seeds: real replays, mutated): the verdict is 0 or
// 2, each finished game is one JSON line of plain ASCII followed by the
// verdict's line, and the play ends within its bound of frames. The game plays from a fresh state each time,
// on the mazes the game target last wrote or the game's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/options.h"
#include "fuzz.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "replay/verify.h"
#include "shell/BASURIX.h"
#include "shell/ganchos.h"

namespace fuzz {
namespace {

constexpr uint64_t kFrames = 7000;  // the menu and about 85 s of play

}  // namespace

void Verify(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch("verify.replay", data, size);
  const std::string said = Scratch() + "/verify.out";
  PowerOn();
  pc::SetDataDir(DataCopy());
  const pc::GameHooks hooks = GanchosDelJuego();
  pc::SetGameHooks(hooks);
  pc::Options o;
  o.verify = path;
  o.frames = kFrames;
  // Its report goes to a file of the target's own.
  std::fflush(stdout);
  const int out = dup(1);
  const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(out >= 0 && file >= 0 && dup2(file, 1) == 1, "no place for the report");
  close(file);
  const int status = pc::Verify(o, BasurixMain);
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  PowerOff();
  pc::SetGameHooks(pc::GameHooks());

  Check(status == 0 || status == 2, "a verdict that is neither 0 nor 2");
  std::string report;
  if (FILE* f = std::fopen(said.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) report.append(buf, n);
    std::fclose(f);
  }
  Check(!report.empty() && report.back() == '\n', "a report that ends in half a line");
  // The games' lines, then the verdict's: verified exactly when the status is 0.
  const size_t last = report.rfind('\n', report.size() - 2) + 1;
  const std::string verdict = "{\"verdict\":\"", verified = verdict + "verified\"";
  Check(report.compare(last, verdict.size(), verdict) == 0, "a report without its verdict last");
  Check((report.compare(last, verified.size(), verified) == 0) == (status == 0),
        "a verdict that is not the status");
  Check(status == 2 || last > 0, "a replay verified with no game in it");
  for (size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) {
    Check(at == last || report.compare(at, 8, "{\"game\":") == 0, "a report line that is no game's");
    for (size_t i = at; report[i] != '\n'; ++i)
      Check(report[i] >= 0x20 && report[i] < 0x7F, "a control byte in the report");
  }
}

}  // namespace fuzz
