// The record of every key the game received (--record: the run's replay, an
// input script that plays the session again exactly), and the replay a run
// keeps of itself for the games it finishes.
#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "pc/script.h"
#include "pc/steps.h"
#include "replay/replay.h"

namespace pc {
namespace {

FILE* record = nullptr;
bool record_prefix = false;  // an 0xE0 was the last byte recorded
bool replay_on = false;
std::string replay;  // the run's replay so far (replay.h)

std::string Line(uint64_t retrace, bool up, unsigned code) {
  return FormatScriptEvent(
      {retrace, up ? ScriptEvent::Up : ScriptEvent::Down, static_cast<uint16_t>(code)});
}

}  // namespace

void RecordByte(uint8_t byte) {
  if (!record && !replay_on) return;
  // Extended keys are recorded as 0xE0nn on the line of their second byte.
  if (byte == 0xE0) {
    record_prefix = true;
    return;
  }
  unsigned code = (byte & 0x7F) | (record_prefix ? 0xE000 : 0);
  record_prefix = false;
  const bool up = (byte & 0x80) != 0;
  // A key given while the game polls, between two retraces, is dated to the
  // retrace that follows: played back, a script hands such lines to the polls
  // before it, one a poll, as they came.
  const std::string line = Line(ReplayRetrace(), up, code);
  if (record) std::fputs(line.c_str(), record);
  if (replay_on) replay += line;
}

void StartReplay(const ReplayStart& start) {
  replay = ReplayHeader(start);
  replay_on = true;
}

bool ReplayOn() { return replay_on; }

std::string ReplayEnd() {
  return std::to_string(Stopping() ? StopRetrace() : ReplayRetrace() + 1) + " quit\n";
}

size_t ReplaySize() { return replay.size(); }

std::string ReplayText(bool ending) { return ending ? replay + ReplayEnd() : replay; }

void SetRecord(FILE* f) {
  record = f;
  record_prefix = false;
}

void ResetRecord() {
  replay_on = false;
  replay.clear();
  record = nullptr;
  record_prefix = false;
}

}  // namespace pc
