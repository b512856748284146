// The speaker's synthesis for the page's audio thread: the native build's
// SpeakerSynth, compiled into a small module of its own (speaker.wasm) that
// speaker-worklet.js runs, so both builds make the same sound.
#include <emscripten.h>

#include <new>

#include "pc/synth.h"

namespace {
using pc::SpeakerSynth;
alignas(SpeakerSynth) unsigned char storage[sizeof(SpeakerSynth)];
SpeakerSynth* synth = nullptr;
constexpr int kMaxBlock = 4096;
float block[kMaxBlock];
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void basurix_speaker_start(int rate) {
  if (synth) synth->~SpeakerSynth();
  synth = new (storage) SpeakerSynth(rate);
}

EMSCRIPTEN_KEEPALIVE void basurix_speaker_frequency(double hz) {
  if (synth) synth->SetFrequency(hz);
}

// The next `n` samples (at most 4096), mono.
EMSCRIPTEN_KEEPALIVE float* basurix_speaker_render(int n) {
  if (n > kMaxBlock) n = kMaxBlock;
  if (n < 0) n = 0;
  if (synth) synth->Render(block, n);
  return block;
}

}  // extern "C"
