// --speaker-log: scripted games played headless, their speaker's log held
// against the tunes' rules (five tunes of ten notes, one note a pass, a
// start cutting off what played, the position kept across silences) and
// against the sound state each pass of the trace says it left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/test_dir.h"

namespace {

using nlohmann::json;

// The tunes, as the game's rules give them: 0 is a silent note.
const int kTunes[5][10] = {
    {200, 300, 400, 500, 600, 700, 800, 900, 1000, 0},
    {1000, 200, 900, 300, 800, 400, 700, 500, 600, 0},
    {100, 200, 310, 430, 560, 700, 850, 1000, 1200, 0},
    {1000, 100, 800, 100, 1000, 500, 700, 500, 800, 0},
    {1000, 1000, 1000, 1000, 0, 900, 900, 900, 900, 0},
};

std::vector<json> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<json> v;
  for (std::string line; std::getline(in, line);) v.push_back(json::parse(line));
  return v;
}

struct Played {
  std::vector<std::pair<uint64_t, int>> changes;  // (retrace, the sound asked for; 0: off)
  std::vector<json> passes;
};

Played Play(const std::string& dir, const std::string& keys) {
  const std::string log = dir + "/speaker.jsonl", trace = dir + "/trace.jsonl";
  const process::Result s = process::Run(
      {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input",
       std::string(BASURIX_SOURCE_DIR) + "/tests/golden/" + keys, "--speaker-log", log,
       "--trace", trace});
  EXPECT_EQ(s.status, 0) << s.err;
  Played p;
  double hz = 0;
  for (const json& l : Lines(log)) {
    const uint64_t r = l.at("retrace");
    // A change is one: never the frequency the speaker has already.
    const double now = l.contains("off") ? 0.0 : l.at("hz").get<double>();
    EXPECT_NE(now, hz) << l;
    hz = now;
    if (l.contains("off")) {
      EXPECT_EQ(l.size(), 2u) << l;
      p.changes.emplace_back(r, 0);
    } else {
      const int asked = l.at("sound");
      // The timer chip's frequency: its clock over a whole divisor (to the
      // thousandth the log gives).
      EXPECT_NEAR(l.at("hz").get<double>(), 1193182.0 / (1193182 / asked), 0.0005) << l;
      p.changes.emplace_back(r, asked);
    }
    if (p.changes.size() > 1) {
      EXPECT_GE(r, p.changes[p.changes.size() - 2].first) << l;
    }
  }
  for (const json& l : Lines(trace))
    if (l.at("ev") == "pass") p.passes.push_back(l);
  return p;
}

// What sounds from each retrace on to the next, from the first change to
// the last: the last change at it.
std::vector<std::pair<uint64_t, int>> Timeline(const Played& p) {
  std::vector<std::pair<uint64_t, int>> v;
  if (p.changes.empty()) return v;
  size_t i = 0;
  int now = 0;
  for (uint64_t r = p.changes.front().first; r <= p.changes.back().first; ++r) {
    while (i < p.changes.size() && p.changes[i].first == r) now = p.changes[i++].second;
    v.emplace_back(r, now);
  }
  return v;
}

// Every tone is a note of a tune that follows the tune's note before at the
// retrace before, or a tune's first note; a silence holds the tune where it
// is (no pass: a fade, a pause) or lets it go on silently (muted), and a
// tone after it goes on from there.
void ExpectTheTunesRules(const Played& p, const char* game) {
  std::set<std::pair<int, int>> could;  // (tune, note) that may have sounded last
  int tones = 0;
  for (const auto& [r, hz] : Timeline(p)) {
    std::set<std::pair<int, int>> next;
    for (int t = 0; t < 5; ++t)
      for (int n = 0; n < 10; ++n) {
        if (kTunes[t][n] != hz) continue;
        if (n == 0 || could.count({t, n - 1})) next.insert({t, n});
      }
    if (hz == 0) {
      // Held where it was (no pass), or gone on silently (muted).
      for (const auto& [t, n] : could) {
        next.insert({t, n});
        if (n < 9) next.insert({t, n + 1});
      }
    }
    if (hz != 0) {
      ++tones;
      ASSERT_FALSE(next.empty()) << game << ": " << hz << " Hz at retrace " << r
                                 << " follows no note of a tune";
    }
    could = next;
  }
  EXPECT_GT(tones, 30) << game;
}

// After each pass the speaker sounds the note the pass left in its sound
// state, unless muted or silent: the log's retraces are the passes'. A
// pass's change is the first at its retrace (the pause, a life's end come
// after it, before the next retrace); a pass that sounds what sounded
// already changes nothing.
void ExpectThePasses(const Played& p, const char* game) {
  ASSERT_FALSE(p.passes.empty()) << game;
  size_t i = 0;
  int before = 0;  // the speaker before the pass
  for (const json& pass : p.passes) {
    const uint64_t r = pass.at("r");
    for (; i < p.changes.size() && p.changes[i].first < r; ++i) before = p.changes[i].second;
    const json& snd = pass.at("snd");  // tune, next note, sound, muted
    const int want = snd[2] != 0 && snd[3] == 0 ? snd[2].get<int>() : 0;
    if (want == before) continue;  // no change: what comes at r is the pause's or the life's end
    ASSERT_TRUE(i < p.changes.size() && p.changes[i].first == r)
        << game << ": no change at the pass at retrace " << r << ", which left " << snd;
    ASSERT_EQ(p.changes[i].second, want) << game << ": the pass at retrace " << r << " left " << snd;
  }
}

TEST(SpeakerLog, ScriptedGamesFollowTheTunesRules) {
  // A long natural game (rubbish, capsules, lives lost), the pause and the
  // mute keys, the cheat keys (a capsule without its tune, the clearing
  // item), and two games in a row.
  for (const char* game :
       {"12_natural_play.keys", "07_pause_mute.keys", "08_cheat_keys.keys", "09_two_games.keys"}) {
    const std::string dir = test_dir::Fresh("speaker_log_") + "/" + game;
    std::filesystem::create_directories(dir);
    const Played p = Play(dir, game);
    ExpectTheTunesRules(p, game);
    ExpectThePasses(p, game);
  }
}

// A run that ends with the speaker on ends its log with the speaker off; a
// log that cannot be written is said before the run.
TEST(SpeakerLog, EndsSilentAndSaysWhatCannotBeWritten) {
  const std::string dir = test_dir::Fresh("speaker_log_");
  const std::string keys = std::string(BASURIX_SOURCE_DIR) + "/tests/golden/12_natural_play.keys";
  const process::Result cut =
      process::Run({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input", keys,
                         "--frames", "1425", "--speaker-log", dir + "/cut.jsonl"});
  ASSERT_EQ(cut.status, 0) << cut.err;
  const std::vector<json> lines = Lines(dir + "/cut.jsonl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[lines.size() - 2].contains("sound"));  // a tune was playing at the end
  EXPECT_TRUE(lines.back().contains("off"));
  const process::Result bad = process::Run(
      {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--frames", "5", "--speaker-log",
       dir + "/no/such/dir/x.jsonl"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("cannot write speaker log"), std::string::npos) << bad.err;
}

}  // namespace
