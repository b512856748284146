#include "pc/synth.h"

#include <algorithm>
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

// How the stream's head follows the clock: the smoothed distance eased away
// at this rate (per second of distance, a second), within kMaxSkew: a sound
// card's clock is off by a hundredth of that, a stand-in that keeps time by
// sleeping (SDL's disk driver) by half. A distance past kResync (a pause, a
// stall, a device that stopped calling) is jumped at once.
constexpr double kPull = 0.5;
constexpr double kMaxSkew = 0.02;
constexpr double kResync = 0.1;
constexpr double kSmoothing = 1.0 / 32;  // blocks: the callbacks' own jitter averages out

}  // namespace

SpeakerSynth::SpeakerSynth(int rate) : rate_(rate > 0 ? rate : 48000) {
  lp_coef_ = 1.0 - std::exp(-2.0 * kPi * kLowPassHz / rate_);
  double rc = 1.0 / (2.0 * kPi * kHighPassHz);
  hp_coef_ = rc / (rc + 1.0 / rate_);
}

void SpeakerSynth::SetFrequency(double hz) {
  if (!(hz > 0)) hz = 0;
  if (hz_ == 0 && hz > 0) phase_ = 0;
  hz_ = hz;
}

void SpeakerSynth::Render(float* out, int n) {
  const double step = hz_ > 0 ? hz_ / rate_ : 0;  // periods per sample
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

// ---- SpeakerTimeline ------------------------------------------------------------

bool SpeakerTimeline::At(int64_t at, double hz) {
  if (count_ == kCapacity) return false;
  if (count_) at = std::max(at, ring_[(first_ + count_ - 1) % kCapacity].at);
  ring_[(first_ + count_) % kCapacity] = {at, hz};
  ++count_;
  return true;
}

void SpeakerTimeline::Render(float* out, int n) {
  int done = 0;
  while (done < n) {
    while (count_ && ring_[first_].at <= pos_) {
      synth_.SetFrequency(ring_[first_].hz);
      first_ = (first_ + 1) % kCapacity;
      --count_;
    }
    int run = n - done;
    if (count_) run = static_cast<int>(std::min<int64_t>(run, ring_[first_].at - pos_));
    synth_.Render(out + done, run);
    done += run;
    pos_ += run;
  }
}

void SpeakerTimeline::Drop() {
  first_ = count_ = 0;
  synth_.SetFrequency(0);
}

// ---- SpeakerStream --------------------------------------------------------------

SpeakerStream::SpeakerStream(int rate, double latency)
    : timeline_(rate), rate_(timeline_.Rate()), latency_(latency) {}

bool SpeakerStream::Push(const Event& e) {
  const uint32_t w = write_.load(std::memory_order_relaxed);
  if (w - read_.load(std::memory_order_acquire) >= kCapacity) return false;
  ring_[w % kCapacity] = e;
  write_.store(w + 1, std::memory_order_release);
  return true;
}

void SpeakerStream::Change(double t, double hz) {
  last_hz_.store(hz, std::memory_order_relaxed);
  // A stream nobody plays (a device that stopped calling) fills up: the
  // audio thread then starts again from the speaker as it is now.
  if (!Push({t, hz, false})) overflow_.store(true, std::memory_order_release);
}

void SpeakerStream::Flush() {
  last_hz_.store(0, std::memory_order_relaxed);
  if (!Push({0, 0, true})) overflow_.store(true, std::memory_order_release);
}

void SpeakerStream::Render(float* out, int n, double now) {
  const uint32_t w = write_.load(std::memory_order_acquire);
  uint32_t r = read_.load(std::memory_order_relaxed);
  if (overflow_.exchange(false, std::memory_order_acquire)) {
    r = w;
    timeline_.Drop();
    timeline_.At(timeline_.Position(), last_hz_.load(std::memory_order_relaxed));
    anchored_ = false;
  }
  // A seek: nothing before its last flush is played.
  for (uint32_t i = r; i != w; ++i)
    if (ring_[i % kCapacity].flush) {
      r = i + 1;
      timeline_.Drop();
      anchored_ = false;
    }

  const double target = now - latency_;
  if (anchored_ && std::fabs(target - head_) <= kResync) {
    drift_ += (target - head_ - drift_) * kSmoothing;
  } else {
    head_ = target;
    drift_ = 0;
    anchored_ = true;
  }
  const double step = (1 + std::clamp(drift_ * kPull, -kMaxSkew, kMaxSkew)) / rate_;
  const double end = head_ + n * step;
  const int64_t pos = timeline_.Position();
  for (; r != w; ++r) {
    const Event& e = ring_[r % kCapacity];
    if (e.t >= end) break;
    const double offset = std::ceil((e.t - head_) / step - 1e-9);
    if (offset < 0) ++late_;
    if (!timeline_.At(pos + static_cast<int64_t>(std::max(0.0, offset)), e.hz)) break;
  }
  read_.store(r, std::memory_order_release);
  timeline_.Render(out, n);
  head_ = end;
}

}  // namespace pc
