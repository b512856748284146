// What a run writes down for tools: the record of every key the game
// received (--record, an input script that replays the session) and the
// game's own trace (--trace).
#include <cstdio>

#include "pc/machine.h"
#include "pc/parts.h"

namespace pc {
namespace {

FILE* record = nullptr;
bool record_prefix = false;  // an 0xE0 was the last byte recorded
FILE* trace = nullptr;

}  // namespace

void RecordByte(uint8_t byte) {
  if (!record) return;
  // Extended keys are recorded as 0xE0nn on the line of their second byte.
  if (byte == 0xE0) {
    record_prefix = true;
    return;
  }
  unsigned code = (byte & 0x7F) | (record_prefix ? 0xE000 : 0);
  record_prefix = false;
  std::fprintf(record, code >= 0xE000 ? "%llu %s 0x%04X\n" : "%llu %s %u\n",
               static_cast<unsigned long long>(Retraces()), (byte & 0x80) ? "up" : "down", code);
}

void SetRecord(FILE* f) {
  record = f;
  record_prefix = false;
}

void SetTrace(FILE* f) { trace = f; }
FILE* Trace() { return trace; }

void ResetRecord() {
  record = nullptr;
  record_prefix = false;
  trace = nullptr;
}

}  // namespace pc
