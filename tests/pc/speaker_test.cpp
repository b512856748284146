#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/synth.h"
#include "speaker_notes.h"

using pc::SpeakerStream;
using pc::SpeakerSynth;
using pc::SpeakerTimeline;
using speaker_notes::Notes;

namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / pc::kRetraceHz;  // 14.27 ms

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

double Ms(double samples) { return samples * 1000.0 / kRate; }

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

// Every tone after a silence begins as the first one did: a whole first half
// wave, the same samples whatever the wave had done before. A phase kept from
// the tone before would cut the first half short: a blip.
TEST(Speaker, EveryOnsetIsClean) {
  SpeakerSynth fresh(kRate);
  fresh.SetFrequency(700);
  std::vector<float> first(400);
  fresh.Render(first.data(), 400);

  SpeakerSynth s(kRate);
  for (int gap : {137, 251, 388, 1009}) {
    s.SetFrequency(700);
    std::vector<float> tone(gap);
    s.Render(tone.data(), gap);  // the wave stops anywhere in its period
    s.SetFrequency(0);
    std::vector<float> silence(4800);  // 100 ms: the cone at rest again
    s.Render(silence.data(), 4800);
    s.SetFrequency(700);
    std::vector<float> again(400);
    s.Render(again.data(), 400);
    for (int i = 0; i < 400; ++i) ASSERT_NEAR(again[i], first[i], 1e-6) << gap << " " << i;
    s.SetFrequency(0);
    s.Render(silence.data(), 4800);
  }
  // The first half wave lasts its half period: 1/1400 s.
  size_t cross = 1;
  while (cross < first.size() && first[cross] >= 0) ++cross;
  EXPECT_NEAR(Ms(double(cross)), 1000.0 / 1400, 0.05);
}

// Scripted tunes, as (frame, hz) changes: each note one frame, as the game
// plays them, with the silent notes that part one note from the next.
struct Change {
  int frame;
  double hz;
};
// The in-force tune: four frames of 1000 Hz, one silent, four of 900, one silent.
std::vector<Change> InForceTune(int from) {
  return {{from, 1000}, {from + 4, 0}, {from + 5, 900}, {from + 9, 0}};
}
// One-frame notes parted by one-frame silences, high to low.
std::vector<Change> ShortNotes(int from) {
  std::vector<Change> v;
  const double hz[] = {1200, 1000, 850, 700, 560, 430, 310, 200, 100};
  for (int i = 0; i < 9; ++i) {
    v.push_back({from + 2 * i, hz[i]});
    v.push_back({from + 2 * i + 1, 0});
  }
  return v;
}

std::vector<Change> Tunes() {
  std::vector<Change> all = InForceTune(3);
  for (const Change& c : ShortNotes(20)) all.push_back(c);
  for (const Change& c : InForceTune(45)) all.push_back(c);
  return all;
}

// Each note of the recording against the tune: its length its frames'
// within `tolerance_ms`, and its onset `offset` samples after its frame
// began, within `onset_ms` (offset < 0: only the distance from the note
// before is known, which is its frames').
void ExpectNotes(const std::vector<float>& v, const std::vector<Change>& tune, double offset,
                 double onset_ms, double tolerance_ms, const std::string& what) {
  std::vector<speaker_notes::Note> heard = Notes(v, kRate);
  std::vector<std::pair<int, int>> tones;  // (first frame, frames)
  for (size_t i = 0; i + 1 < tune.size(); ++i)
    if (tune[i].hz > 0) tones.emplace_back(tune[i].frame, tune[i + 1].frame - tune[i].frame);
  ASSERT_EQ(heard.size(), tones.size()) << what;
  for (size_t i = 0; i < tones.size(); ++i) {
    if (offset >= 0) {
      const double want = tones[i].first * kFrame * kRate + offset;
      EXPECT_NEAR(Ms(double(heard[i].onset) - want), 0, onset_ms) << what << " note " << i;
    } else if (i > 0) {
      const double want = (tones[i].first - tones[i - 1].first) * kFrame * kRate;
      EXPECT_NEAR(Ms(double(heard[i].onset - heard[i - 1].onset) - want), 0, onset_ms)
          << what << " note " << i;
    }
    EXPECT_NEAR(Ms(double(heard[i].end - heard[i].onset)), tones[i].second * kFrame * 1000,
                tolerance_ms)
        << what << " note " << i;
  }
}

// Offline, as an export renders it: each change at the sample of its frame.
TEST(Speaker, TimelinePutsEachChangeAtItsSample) {
  const std::vector<Change> tune = Tunes();
  std::vector<float> first;
  for (int block : {1, 128, 685, 4096}) {
    SpeakerTimeline t(kRate);
    for (const Change& c : tune) ASSERT_TRUE(t.At(std::llround(c.frame * kFrame * kRate), c.hz));
    std::vector<float> v(static_cast<size_t>(60 * kFrame * kRate));
    for (size_t i = 0; i < v.size(); i += block)
      t.Render(v.data() + i, static_cast<int>(std::min<size_t>(block, v.size() - i)));
    // The edge finder sees the end a few samples late, where the cone's
    // last steps have settled: up to 0.25 ms.
    ExpectNotes(v, tune, 0, 0.05, 0.25, "block " + std::to_string(block));
    // And the blocks make no difference (but for the flush of the filters'
    // last traces, under 1e-12, at the end of each).
    if (first.empty()) first = v;
    float most = 0;
    for (size_t i = 0; i < v.size(); ++i) most = std::max(most, std::fabs(v[i] - first[i]));
    EXPECT_LT(most, 1e-9f) << block;
  }
}

// The window's path: the game hands over each change at its frame's time,
// a little after it (its pass runs then); the sound card asks for blocks of
// its own size at times of its own, early or late by up to a quarter of a
// block. Whatever the block, each note lasts its frames and starts on its
// frame, one latency later (with the blocks' jitter, that many frames after
// the note before, within a millisecond while the clocks are eased together).
TEST(Speaker, StreamKeepsEachNoteItsFramesWhateverTheBlock) {
  const std::vector<Change> tune = Tunes();
  for (int block : {128, 512, 1024, 2048, 4096}) {
    const double b = double(block) / kRate;
    for (double jitter : {0.0, 0.25}) {
      const double latency = b * (1 + 2 * jitter) + 0.004;
      SpeakerStream s(kRate, latency);
      const double t0 = 1000.0;  // the steady clock when the game starts
      std::vector<float> v;
      size_t next = 0;
      uint32_t seed = 12345;
      for (int k = 0; v.size() < static_cast<size_t>(70 * kFrame * kRate); ++k) {
        seed = seed * 1103515245u + 12345u;
        const double wobble = jitter * b * (double(seed >> 8 & 0xFFFF) / 65535.0 - 0.5) * 2;
        const double now = t0 + k * b + wobble;
        // The passes that ran by now (each 2 ms after its frame began).
        while (next < tune.size() && t0 + tune[next].frame * kFrame + 0.002 <= now) {
          s.Change(t0 + tune[next].frame * kFrame, tune[next].hz);
          ++next;
        }
        std::vector<float> part(block);
        s.Render(part.data(), block, now);
        v.insert(v.end(), part.begin(), part.end());
      }
      EXPECT_EQ(s.Late(), 0u) << block << " " << jitter;
      // Steady blocks: the first began at t0 - latency.
      ExpectNotes(v, tune, jitter == 0 ? latency * kRate : -1, jitter == 0 ? 0.3 : 1.0,
                  jitter == 0 ? 0.3 : 1.0,
                  "block " + std::to_string(block) + " jitter " + std::to_string(jitter));
    }
  }
}

// A change that comes after its time was played starts at once, and is
// counted; none is lost.
TEST(Speaker, StreamPlaysALateChangeAtOnce) {
  SpeakerStream s(kRate, 0.010);
  std::vector<float> v(480 * 10);
  s.Render(v.data(), 480, 100.0);  // head at 99.990
  s.Change(99.995, 1000);         // already played
  for (int k = 1; k < 10; ++k) s.Render(v.data() + 480 * k, 480, 100.0 + k * 0.010);
  EXPECT_EQ(s.Late(), 1u);
  std::vector<speaker_notes::Note> n = Notes(v, kRate);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].onset, 480u);
}

// A seek: the changes still waiting are dropped and the speaker is silent at
// once; what comes next plays one latency after its time, as at the start.
TEST(Speaker, StreamFlushDropsWhatWaits) {
  SpeakerStream s(kRate, 0.020);
  std::vector<float> v(480 * 20);
  s.Change(100.000, 800);
  s.Change(100.015, 0);
  s.Change(100.030, 600);  // still waiting at the flush
  s.Render(v.data(), 480, 100.015);  // the head at 99.995: 800 Hz from 5 ms on
  s.Flush();
  s.Change(100.100, 500);
  // Anchored again at 100.025 - 0.020, at sample 480: 500 Hz 95 ms on.
  for (int k = 1; k < 20; ++k) s.Render(v.data() + 480 * k, 480, 100.015 + k * 0.010);
  std::vector<speaker_notes::Note> n = Notes(v, kRate);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_NEAR(Ms(double(n[0].onset)), 5, 0.05);
  EXPECT_NEAR(Ms(double(n[0].end)), 10, 0.15);
  EXPECT_NEAR(Ms(double(n[1].onset)), 10 + 95, 0.05);
}

// A stream whose audio thread stopped calling fills up; when it calls
// again it plays the speaker as it is now, not the stale changes.
TEST(Speaker, StreamOverflowStartsFromTheSpeakerAsItIs) {
  SpeakerStream s(kRate, 0.010);
  for (int i = 0; i < SpeakerStream::kCapacity + 10; ++i)
    s.Change(100.0 + i * kFrame, i % 2 ? 0 : 440);
  s.Change(100.0 + 2000 * kFrame, 900);
  std::vector<float> v(9600);
  s.Render(v.data(), 4800, 200.0);
  s.Render(v.data() + 4800, 4800, 200.1);
  EXPECT_NEAR(Frequency(v, 1000), 900, 900 * 0.005);
}

}  // namespace
