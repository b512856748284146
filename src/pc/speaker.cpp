// The PC speaker as the game drives it: a tone at the timer chip's real
// frequency, or silence. Every change can be kept in a log for the tests,
// and written as a JSON line for tools (--speaker-log); each only when asked,
// so that hours of play keep the memory they started with and a plain run
// pays one test per change.
#include "pc/speaker.h"

#include <cinttypes>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace pc {
namespace {

double speaker_hz = 0;
bool keep_log = false;
std::vector<std::pair<uint64_t, double>> speaker_log;
FILE* log_file = nullptr;
SpeakerListener listener = nullptr;

// `asked`: the frequency the game gave, 0 for silence.
void SetSpeaker(double hz, unsigned asked) {
  if (hz == speaker_hz) return;
  speaker_hz = hz;
  if (keep_log) speaker_log.emplace_back(Retraces(), hz);
  if (log_file) {
    if (hz > 0)
      std::fprintf(log_file, "{\"retrace\":%" PRIu64 ",\"sound\":%u,\"hz\":%.3f}\n", Retraces(),
                   asked, hz);
    else
      std::fprintf(log_file, "{\"retrace\":%" PRIu64 ",\"off\":true}\n", Retraces());
  }
  if (listener) listener(Retraces(), hz);
  if (Backend* b = CurrentBackend()) b->SpeakerChanged(hz);
}

}  // namespace

void Sound(unsigned hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  // The timer chip divides its 1193182 Hz clock by a whole number.
  unsigned divisor = 1193182u / hz;
  if (divisor == 0) divisor = 1;
  if (divisor > 65535) divisor = 65535;
  SetSpeaker(1193182.0 / divisor, hz);
}

void NoSound() { SetSpeaker(0, 0); }
double SpeakerFrequency() { return speaker_hz; }
const std::vector<std::pair<uint64_t, double>>& SpeakerLog() { return speaker_log; }
void KeepSpeakerLog(bool on) { keep_log = on; }
void SetSpeakerLog(FILE* f) { log_file = f; }
void SetSpeakerListener(SpeakerListener l) { listener = l; }

void ResetSpeaker() {
  speaker_hz = 0;
  keep_log = false;
  speaker_log.clear();
  speaker_log.shrink_to_fit();
  log_file = nullptr;
  listener = nullptr;
}

}  // namespace pc
