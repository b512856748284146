// The page has none of the program's tools (verify.h, submit.h, export.h): no replay
// written, verified or sent, and no data digest.
#include <cstdio>

#include "replay/export.h"
#include "replay/replay.h"
#include "replay/submit.h"
#include "replay/verify.h"
#include "replay/version.h"

namespace pc {
namespace {
int NotHere(const char* what) {
  std::fprintf(stderr, "basurix: the web page has no %s\n", what);
  return 2;
}
}  // namespace

bool VersionLine(std::string* line, std::string*) {
  *line = "basurix web";
  return true;
}
bool ReplayStartNow(ReplayStart*, std::string* error) {
  *error = "the web page writes no record";
  return false;
}
bool BeginReplay(std::string* error) {
  *error = "the web page writes no replay";
  return false;
}
// The page has no digest of its data to compare: it plays the replays its
// score server verified against its own.
bool SameGame(const ReplayStart&, const std::string&, std::string*, std::string*) { return true; }
int Verify(const Options&, int (*)()) { return NotHere("--verify"); }
int VerifyWorker(const Options&, int (*)()) { return NotHere("--verify-worker"); }
int Submit(const Options&, int (*)()) { return NotHere("--submit"); }
int Export(const Options&, int (*)()) { return NotHere("--export"); }
bool StartSubmitting(const std::string&, std::string* error) {
  *error = "the web page sends no scores";
  return false;
}
void StopSubmitting() {}

}  // namespace pc
