#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/synth.h"

using pc::SpeakerSynth;

namespace {

constexpr int kRate = 48000;

// Renders in device-sized blocks, as the audio thread does.
std::vector<float> Play(SpeakerSynth& s, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < out.size(); i += 512)
    s.Render(out.data() + i, static_cast<int>(std::min<size_t>(512, out.size() - i)));
  return out;
}

double Rms(const std::vector<float>& v, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(v.size() - from));
}

double Dbfs(double rms) { return 20 * std::log10(rms); }

// Rising zero crossings per second, past the filters' settling.
double Frequency(const std::vector<float>& v, size_t from) {
  int n = 0;
  size_t first = 0, last = 0;
  for (size_t i = from + 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (!n) first = i;
      last = i;
      ++n;
    }
  return n > 1 ? (n - 1) * double(kRate) / double(last - first) : 0;
}

TEST(Speaker, ToneAtItsFrequencyAndLevel) {
  for (double hz : {131.0, 440.0, 1193182.0 / 1193.0, 2000.0}) {
    SpeakerSynth s(kRate);
    s.SetFrequency(hz);
    std::vector<float> out = Play(s, 1.0);
    EXPECT_NEAR(Frequency(out, kRate / 10), hz, hz * 0.002) << hz;
    double level = Dbfs(Rms(out, kRate / 10));
    EXPECT_GT(level, -21) << hz;
    EXPECT_LT(level, -17) << hz;
    EXPECT_LE(*std::max_element(out.begin(), out.end()), 0.25f) << hz;
  }
}

TEST(Speaker, SilentWhenOffAndFadesOut) {
  SpeakerSynth s(kRate);
  std::vector<float> quiet = Play(s, 0.1);
  EXPECT_EQ(*std::max_element(quiet.begin(), quiet.end()), 0.0f);
  s.SetFrequency(440);
  Play(s, 0.2);
  s.SetFrequency(0);
  std::vector<float> after = Play(s, 0.2);
  for (float v : after) ASSERT_TRUE(std::isfinite(v));
  // The cone settles: nothing left after the high-pass has had 50 ms.
  EXPECT_LT(Dbfs(Rms(after, kRate / 20) + 1e-12), -80);
}

// A tone far above hearing averages out instead of folding back as a loud
// alias, which sampling the square wave at instants would give.
TEST(Speaker, BandLimited) {
  for (double hz : {1193182.0 / 11, 1193182.0 / 27, 1193182.0 / 1}) {
    SpeakerSynth s(kRate);
    s.SetFrequency(hz);
    std::vector<float> out = Play(s, 0.5);
    EXPECT_LT(Dbfs(Rms(out, kRate / 10) + 1e-12), -40) << hz;  // sampled: about -18
  }
}

// Changing the note mid-wave never jumps further than the wave's own edges do.
TEST(Speaker, NoClickWhenTheNoteChanges) {
  auto MaxStep = [](const std::vector<float>& v) {
    float m = 0;
    for (size_t i = 1; i < v.size(); ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
    return m;
  };
  SpeakerSynth steady(kRate);
  steady.SetFrequency(1000);
  float edge = MaxStep(Play(steady, 0.3));

  SpeakerSynth s(kRate);
  std::vector<float> all;
  double notes[] = {262, 1000, 330, 0, 523, 392, 1000, 0, 440};
  for (int i = 0; i < 40; ++i) {
    s.SetFrequency(notes[i % 9]);
    // 700 samples: the changes land anywhere in the wave, not on block edges.
    std::vector<float> part(700);
    s.Render(part.data(), 300);
    s.Render(part.data() + 300, 400);
    all.insert(all.end(), part.begin(), part.end());
  }
  EXPECT_LE(MaxStep(all), edge * 1.05f);
}

}  // namespace
