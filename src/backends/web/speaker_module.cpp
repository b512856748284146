// The speaker's synthesis for the page's audio thread: the native build's
// SpeakerTimeline, compiled into a small module of its own (speaker.wasm)
// that speaker-worklet.js runs, so both builds make the same sound, each
// change at the sample of its frame.
#include <emscripten.h>

#include <cmath>
#include <new>

#include "pc/synth.h"

namespace {
using pc::SpeakerTimeline;
alignas(SpeakerTimeline) unsigned char storage[sizeof(SpeakerTimeline)];
SpeakerTimeline* timeline = nullptr;
constexpr int kMaxBlock = 4096;
float block[kMaxBlock];
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void basurix_speaker_start(int rate) {
  if (timeline) timeline->~SpeakerTimeline();
  timeline = new (storage) SpeakerTimeline(rate);
}

// The speaker at `hz` (0: off) from sample `at` of the audio clock on (one
// already played: at once). False when too many changes wait.
EMSCRIPTEN_KEEPALIVE int basurix_speaker_at(double at, double hz) {
  if (!timeline || !std::isfinite(at) || !std::isfinite(hz)) return 0;
  return timeline->At(static_cast<int64_t>(std::llround(at)), hz) ? 1 : 0;
}

// What waits is dropped; silent at once (a seek).
EMSCRIPTEN_KEEPALIVE void basurix_speaker_flush() {
  if (timeline) timeline->Drop();
}

// The `n` samples (at most 4096), mono, from sample `from` of the audio clock.
EMSCRIPTEN_KEEPALIVE float* basurix_speaker_render(int n, double from) {
  if (n > kMaxBlock) n = kMaxBlock;
  if (n < 0) n = 0;
  if (timeline) {
    if (std::isfinite(from)) {
      const int64_t at = static_cast<int64_t>(std::llround(from));
      if (at != timeline->Position()) timeline->MoveTo(at);
    }
    timeline->Render(block, n);
  }
  return block;
}

}  // extern "C"
