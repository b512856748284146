#include "pc/synth.h"

#include <cmath>
#include <initializer_list>

namespace pc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLowPassHz = 5000;  // two poles: about -3 dB at 3.2 kHz
constexpr double kHighPassHz = 100;

// Integral of the square wave (+1 for the first half period, -1 for the second)
// from 0 to x periods; a whole period integrates to 0.
double SquareIntegral(double x) {
  double f = x - std::floor(x);
  return f < 0.5 ? f : 1.0 - f;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int rate) : rate_(rate > 0 ? rate : 48000) {
  lp_coef_ = 1.0 - std::exp(-2.0 * kPi * kLowPassHz / rate_);
  double rc = 1.0 / (2.0 * kPi * kHighPassHz);
  hp_coef_ = rc / (rc + 1.0 / rate_);
}

void SpeakerSynth::Render(float* out, int n) {
  double hz = hz_.load(std::memory_order_relaxed);
  double step = hz > 0 ? hz / rate_ : 0;  // periods per sample
  for (int i = 0; i < n; ++i) {
    // The cone's mean position over the sample, not its position at one instant:
    // the exact average of the square wave over the sample's interval.
    double level = 0;
    if (step > 0) {
      level = (SquareIntegral(phase_ + step) - SquareIntegral(phase_)) / step;
      phase_ += step;
      phase_ -= std::floor(phase_);
    }
    lp1_ += lp_coef_ * (level - lp1_);
    lp2_ += lp_coef_ * (lp1_ - lp2_);
    hp_out_ = hp_coef_ * (hp_out_ + lp2_ - hp_in_);
    hp_in_ = lp2_;
    out[i] = static_cast<float>(hp_out_ * kAmplitude);
  }
  // Long silences would otherwise leave the filters crawling through denormals.
  for (double* v : {&lp1_, &lp2_, &hp_in_, &hp_out_})
    if (std::fabs(*v) < 1e-12) *v = 0;
}

}  // namespace pc
