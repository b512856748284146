// The PC speaker as the sound card hears it: a square wave, band-limited, through
// the small cone's band (a gentle low-pass and a high-pass); its changes put
// at the sample where they happened, whatever the sound card's block.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

// The wave itself, one thread: a change takes effect at the next sample.
class SpeakerSynth {
 public:
  explicit SpeakerSynth(int rate);
  int Rate() const { return static_cast<int>(rate_); }
  // 0 silences the speaker. A tone after a silence starts at the start of its
  // wave, as the timer chip starts counting when it is set; a tone after a
  // tone goes on from where the wave was, which never jumps.
  void SetFrequency(double hz);
  // The next `n` samples, mono, about -18 dBFS while sounding.
  void Render(float* out, int n);

  static constexpr float kAmplitude = 0.125f;  // -18 dBFS

 private:
  double rate_;
  double hz_ = 0;
  double phase_ = 0;  // in periods, 0..1
  // Filter state.
  double lp_coef_, hp_coef_;
  double lp1_ = 0, lp2_ = 0, hp_in_ = 0, hp_out_ = 0;
};

// The time on the game's clock a change of the speaker is stamped with: it
// belongs to the frame under way, and so to the time that frame began (its
// deadline, not the moment the pass got to it); in a key wait long after
// that (the name entry, the pause), to now. Never before the last one.
// Seconds, on the host's clock; inline, for the page's main module has none
// of the rest.
class SpeakerClock {
 public:
  void FrameBegan(double t) { frame_ = t; }
  double Stamp(double now, double period) {
    double t = now - frame_ > period ? now : frame_;
    if (t < last_) t = last_;
    return last_ = t;
  }

 private:
  double frame_ = -1e300, last_ = -1e300;
};

// The speaker's changes at the samples they fall on, counted from the
// stream's first sample: what an offline render and the page's audio thread
// use. One thread.
class SpeakerTimeline {
 public:
  explicit SpeakerTimeline(int rate) : synth_(rate) {}
  int Rate() const { return synth_.Rate(); }
  // A change at sample `at`. Changes come in order: one before the last
  // given, or before the next sample to render, takes effect at the first
  // sample it still can. False when kCapacity changes wait already.
  bool At(int64_t at, double hz);
  // The next `n` samples, from Position() on.
  void Render(float* out, int n);
  int64_t Position() const { return pos_; }
  // The stream goes on from sample `at` (the page's audio clock after a gap).
  void MoveTo(int64_t at) { pos_ = at; }
  // Forgets the changes not yet played; silent from the next sample.
  void Drop();

  static constexpr int kCapacity = 256;

 private:
  struct Change {
    int64_t at;
    double hz;
  };
  SpeakerSynth synth_;
  Change ring_[kCapacity];
  int first_ = 0, count_ = 0;
  int64_t pos_ = 0;
};

// The window's speaker: the game's thread hands over each change stamped
// with its time on the game's clock (the frame it belongs to), the audio
// thread plays them `latency` seconds later at the sample of that time. The
// two clocks (the host's steady clock, the sound card's samples) are kept
// together by easing the rate, within 2 %; after a gap (a
// pause, a stall) the stream starts again from the present.
class SpeakerStream {
 public:
  SpeakerStream(int rate, double latency);
  // The game's thread: the speaker at `hz` from time `t` (seconds, the
  // host's steady clock); 0 silences it.
  void Change(double t, double hz);
  // The game's thread: forget what has not been played yet and go silent
  // (a seek); what comes after plays as from a fresh start.
  void Flush();
  // The audio thread: the next `n` samples, rendered at `now` on the clock of
  // the changes.
  void Render(float* out, int n, double now);

  double Latency() const { return latency_; }
  // Changes that came after their time had been played: each put at the
  // start of the block that came next. Since the start, the audio thread's.
  uint64_t Late() const { return late_; }

  static constexpr int kCapacity = 1024;

 private:
  struct Event {
    double t;
    double hz;
    bool flush;
  };
  bool Push(const Event& e);

  Event ring_[kCapacity];
  std::atomic<uint32_t> write_{0}, read_{0};
  std::atomic<bool> overflow_{false};
  std::atomic<double> last_hz_{0};

  SpeakerTimeline timeline_;
  double rate_;
  double latency_;
  double head_ = 0;  // the game's time of the next sample
  double drift_ = 0;  // the smoothed distance of the head from where it should be
  bool anchored_ = false;
  uint64_t late_ = 0;
};

}  // namespace pc
