// The PC speaker as the sound card hears it: a square wave, band-limited, through
// the small cone's band (a gentle low-pass and a high-pass).
#pragma once

#include <atomic>

namespace pc {

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int rate);
  // Any thread; 0 silences the speaker. Takes effect at the next Render.
  void SetFrequency(double hz) { hz_.store(static_cast<float>(hz), std::memory_order_relaxed); }
  // The audio thread: the next `n` samples, mono, about -18 dBFS while sounding.
  void Render(float* out, int n);

  static constexpr float kAmplitude = 0.125f;  // -18 dBFS

 private:
  std::atomic<float> hz_{0};
  double rate_;
  double phase_ = 0;  // in periods, 0..1; kept across changes so the wave never jumps
  // Filter state.
  double lp_coef_, hp_coef_;
  double lp1_ = 0, lp2_ = 0, hp_in_ = 0, hp_out_ = 0;
};

}  // namespace pc
