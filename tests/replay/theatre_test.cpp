// The theatre's controls and its reading of the game's trace; the theatre
// as a whole plays in tests/cli/theatre.sh (headless) and
// tests/backends/sdl/theatre.sh (the window).
#include "replay/theatre.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pc::StageFrame;
using pc::StageMark;
using pc::TheatreControls;

std::vector<StageMark> Read(const std::string& line, StageFrame* now) {
  std::vector<StageMark> marks;
  pc::ReadTraceLine(line.data(), line.size(), now, &marks);
  return marks;
}

TEST(TheatreTrace, ALineGivesWhatItsFrameShowsAndItsMark) {
  struct Case {
    const char* line;
    int32_t score;
    int level, lives;
    std::vector<StageMark> marks;
  } cases[] = {
      {R"({"ev":"life","r":952,"lv":0,"vi":3,"sc":0,"pu":101,"ch":0,"keys":[77,75,80,72],"rng":5,"grid":["0 \"1"]})",
       0,
       1,
       3,
       {{953, StageMark::Life}}},
      {R"({"ev":"pass","r":1000,"t":48,"k":[77],"z":[34,3,2,0,2,1,0],"f":[[1,2,3,4,5,0]],"sc":120,"pu":90,"vi":3,"lv":0,"co":0,"fin":0,"snd":[0,10,0,0]})",
       120,
       1,
       3,
       {}},
      {R"({"ev":"pass","r":5240,"t":9,"k":[],"z":[1,2,0,0,2,39,1],"f":[],"sc":880,"pu":55,"vi":2,"lv":0,"co":0,"fin":2,"snd":[1,2,3,0]})",
       880,
       1,
       2,
       {{5241, StageMark::Lost}}},
      {R"({"ev":"pass","r":7000,"t":9,"k":[5],"z":[1,2,0,0,2,1,0],"f":[],"sc":990,"pu":0,"vi":3,"lv":1,"co":0,"fin":3,"snd":[0,0,0,0]})",
       990,
       1,
       3,
       {{7001, StageMark::Cleared}}},
      {R"({"ev":"over","r":24868,"pic":2,"sc":2190})", 2190, 0, 3, {{24869, StageMark::Over}}},
      {R"({"ev":"something else","r":5,"sc":7})", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    StageFrame now;
    if (c.level == 0 && c.score) now.lives = 3;  // a game over keeps what the game had
    if (std::strstr(c.line, "\"pass\"")) now.level = 1;
    EXPECT_EQ(Read(c.line, &now), c.marks) << c.line;
    EXPECT_EQ(now.score, c.score) << c.line;
    EXPECT_EQ(now.level, c.level) << c.line;
    EXPECT_EQ(now.lives, c.lives) << c.line;
  }
}

TEST(TheatreTrace, TheStreamReadsLinesWrittenInParts) {
  StageFrame now;
  std::vector<StageMark> marks;
  FILE* f = pc::TraceReader(&now, &marks);
  ASSERT_NE(f, nullptr);
  std::fputs(R"({"ev":"life","r":9,"lv":4,"vi":2,"sc":300})"
             "\n"
             R"({"ev":"ov)",
             f);
  std::fputs(R"(er","r":20,"pic":1,"sc":350})"
             "\n"
             "partial",
             f);
  std::fclose(f);
  EXPECT_EQ(marks, (std::vector<StageMark>{{10, StageMark::Life}, {21, StageMark::Over}}));
  EXPECT_EQ(now.score, 350);
  EXPECT_EQ(now.level, 0);
}

// Keys as the keyboard sends them: make and break, 0xE0 before the arrows.
void Tap(TheatreControls* c, int code, bool shift = false) {
  if (shift) c->Key(42);
  if (code > 0xFF) c->Key(0xE0);
  c->Key(static_cast<uint8_t>(code & 0x7F));
  if (code > 0xFF) c->Key(0xE0);
  c->Key(static_cast<uint8_t>((code & 0x7F) | 0x80));
  if (shift) c->Key(42 | 0x80);
}

// One host frame: the replay moves on, the stage shows what is asked.
void Frame(TheatreControls* c, uint64_t end = 100000) {
  c->Tick();
  StageFrame f;
  f.frame = c->Wanted();
  f.last = f.frame == end;
  c->Shown(f);
}

TEST(TheatreControls, KeysSeekPauseAndStepWithinTheReplay) {
  constexpr int kLeft = 0xE04B, kRight = 0xE04D, kHome = 0xE047;
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> keys;  // code, with Shift
    uint64_t from, wanted;
    bool paused;
  } cases[] = {
      {"Right: 10 s on", {{kRight, false}}, 5000, 5701, false},
      {"Left: 10 s back", {{kLeft, false}}, 5000, 4299, false},
      {"Shift+Right: a minute on", {{kRight, true}}, 5000, 9205, false},
      {"Shift+Left: a minute back", {{kLeft, true}}, 5000, 795, false},
      {"the keypad's 6 as Right", {{77, false}}, 5000, 5701, false},
      {"Left at the start stays at frame 1", {{kLeft, false}}, 300, 1, false},
      {"Right at the end stays at the last frame", {{kRight, true}}, 98000, 100000, false},
      {"Home", {{kHome, false}}, 5000, 1, false},
      {"the bar key pauses", {{57, false}}, 5000, 5000, true},
      {"and goes on", {{57, false}, {57, false}}, 5000, 5000, false},
      {"'.' steps on, pausing", {{52, false}, {52, false}}, 5000, 5002, true},
      {"',' steps back", {{52, false}, {51, false}, {51, false}}, 5000, 4999, true},
      {"',' at frame 1 stays", {{51, false}}, 1, 1, true},
      {"ESC leaves the frame as it is", {{1, false}}, 5000, 5000, false},
  };
  for (const Case& c : cases) {
    TheatreControls t(100000);
    t.SetEnd(100000);
    while (t.Wanted() < c.from) Frame(&t);
    for (const auto& k : c.keys) Tap(&t, k.first, k.second);
    EXPECT_EQ(t.Wanted(), c.wanted) << c.what;
    EXPECT_EQ(t.Paused(), c.paused) << c.what;
    EXPECT_EQ(t.Over(), c.keys[0].first == 1) << c.what;
  }
}

TEST(TheatreControls, SpeedsMoveTheReplayByTheirShareOfAFrame) {
  struct Case {
    int faster, slower;  // taps of ']' and '[' from 1x
    const char* name;
    uint64_t after_40;  // the frame shown after 40 host frames from frame 1
  } cases[] = {
      {0, 2, "1/4X", 11}, {0, 1, "1/2X", 21}, {0, 0, "1X", 41},   {1, 0, "2X", 81},
      {2, 0, "4X", 161},  {3, 0, "8X", 321},  {4, 0, "16X", 641}, {0, 5, "1/4X", 11},
  };
  for (const Case& c : cases) {
    TheatreControls t(100000);
    for (int i = 0; i < c.faster; ++i) Tap(&t, 27);
    for (int i = 0; i < c.slower; ++i) Tap(&t, 26);
    EXPECT_STREQ(t.SpeedName(), c.name);
    EXPECT_EQ(t.Audible(), c.faster == 0 && c.slower == 0) << c.name;
    for (int i = 0; i < 40; ++i) Frame(&t);
    EXPECT_EQ(t.Wanted(), c.after_40) << c.name;
  }
  // '-' and '+' (the keypad's too) as '[' and ']'; past the fastest, as
  // fast as it goes: the stage's frame is where the replay is.
  TheatreControls t(100000);
  for (int code : {13, 78, 13, 78, 13, 78, 13}) Tap(&t, code);
  EXPECT_STREQ(t.SpeedName(), "MAX");
  EXPECT_TRUE(t.Fastest());
  EXPECT_FALSE(t.Audible());
  EXPECT_EQ(t.Wanted(), 100000u);
  StageFrame f;
  f.frame = 31234;
  t.Shown(f);
  Tap(&t, 12);
  EXPECT_STREQ(t.SpeedName(), "16X");
  EXPECT_EQ(t.Wanted(), 31234u);
}

TEST(TheatreControls, AtTheEndThePictureStaysAndTheBarKeyStartsAgain) {
  TheatreControls t(50);  // the guess from the replay's events
  for (int i = 0; i < 48; ++i) Frame(&t);
  EXPECT_EQ(t.Wanted(), 49u);
  t.SetEnd(45);  // the scan found an earlier end
  EXPECT_EQ(t.Wanted(), 45u);
  Frame(&t, 45);
  EXPECT_TRUE(t.Paused());
  EXPECT_TRUE(t.Current().last);
  Frame(&t, 45);
  EXPECT_EQ(t.Wanted(), 45u);
  Tap(&t, 57);
  EXPECT_FALSE(t.Paused());
  EXPECT_EQ(t.Wanted(), 1u);
}

TEST(TheatreControls, PagesGoToTheLivesStarts) {
  TheatreControls t(20000);
  t.SetEnd(20000);
  for (uint64_t at : {953u, 5241u, 7120u}) t.AddMark({at, StageMark::Life});
  t.AddMark({5200, StageMark::Lost});  // not a start
  struct Step {
    int key;
    uint64_t wanted;
  } steps[] = {
      {0xE051, 953},  {0xE051, 5241},
      {0xE051, 7120}, {0xE051, 20000},  // PgDn to each, then the end
      {0xE049, 7120}, {0xE049, 5241},
      {0xE049, 953},  {0xE049, 1},  // PgUp back
  };
  for (const Step& s : steps) {
    Tap(&t, s.key);
    EXPECT_EQ(t.Wanted(), s.wanted);
  }
  // More than a second into a life, PgUp goes to its start; within it, to
  // the one before.
  Tap(&t, 0xE051);
  Tap(&t, 0xE051);
  for (int i = 0; i < 71; ++i) Frame(&t);
  EXPECT_EQ(t.Wanted(), 5312u);
  Tap(&t, 0xE049);
  EXPECT_EQ(t.Wanted(), 5241u);
  for (int i = 0; i < 70; ++i) Frame(&t);
  Tap(&t, 0xE049);
  EXPECT_EQ(t.Wanted(), 953u);
}

TEST(TheatreControls, ThePointerOnTheBarSeeksAndShowsIt) {
  TheatreControls t(10001);
  t.SetEnd(10001);
  for (int i = 0; i < pc::kBarShows; ++i) Frame(&t);
  EXPECT_FALSE(t.BarShown());  // hidden during play at 1x
  t.Pointer(100, 50, false);
  EXPECT_TRUE(t.BarShown());  // back with the pointer
  EXPECT_EQ(t.Wanted(), static_cast<uint64_t>(pc::kBarShows) + 1);
  t.Pointer(100, 50, true);  // a click on the picture, above the bar: nothing
  EXPECT_EQ(t.Wanted(), static_cast<uint64_t>(pc::kBarShows) + 1);
  t.Pointer(100, 50, false);
  const int y = TheatreControls::kTrackY0;
  t.Pointer(TheatreControls::kTrackX0, y, true);
  EXPECT_EQ(t.Wanted(), 1u);
  t.Pointer(TheatreControls::kTrackX1 + 5, 20, true);  // dragged along, off the bar
  EXPECT_EQ(t.Wanted(), 10001u);
  const int mid = (TheatreControls::kTrackX0 + TheatreControls::kTrackX1 + 1) / 2;
  t.Pointer(mid, y, true);
  EXPECT_NEAR(static_cast<double>(t.Wanted()), 5001, 20);
  Frame(&t);
  EXPECT_NEAR(static_cast<double>(t.Wanted()), 5001, 20);  // held: the replay waits
  t.Pointer(mid, y, false);
  const uint64_t at = t.Wanted();
  Frame(&t);
  EXPECT_EQ(t.Wanted(), at + 1);
  // Any key brings the bar back too.
  t.Pointer(-1, -1, false);
  for (int i = 0; i < pc::kBarShows; ++i) Frame(&t);
  EXPECT_FALSE(t.BarShown());
  Tap(&t, 42);
  EXPECT_TRUE(t.BarShown());
}

}  // namespace

namespace {

// The bar: its track from the first frame to the last, the marks where
// their frames are, the frame shown as the head; nothing while hidden.
TEST(TheatreControls, TheBarMarksTheReplayAlongItsTrack) {
  TheatreControls t(3031);
  t.SetEnd(3031);  // ten frames a pixel along the track
  t.AddMark({1011, StageMark::Lost});
  t.AddMark({2021, StageMark::Cleared});
  t.AddMark({3031, StageMark::Over});
  t.AddMark({1511, StageMark::Life});  // not marked
  std::vector<uint32_t> bar(pc::kScreenW * pc::kScreenH);
  auto at = [&](int x, int y) { return bar[y * pc::kScreenW + x]; };
  while (t.Wanted() < 1511) Frame(&t);
  Tap(&t, 42);  // a key: the bar shows
  t.DrawBar(bar.data());
  const int x0 = TheatreControls::kTrackX0, y = TheatreControls::kTrackY1;
  EXPECT_EQ(at(x0 + 101, y), 0xFFFF5050u);                              // lost
  EXPECT_EQ(at(x0 + 202, y), 0xFF50E050u);                              // cleared
  EXPECT_EQ(at(x0 + 303, y), 0xFFFFC040u);                              // over, at the end
  EXPECT_EQ(at(x0 + 151, TheatreControls::kTrackY0 - 1), 0xFFFFFFFFu);  // the head
  EXPECT_EQ(at(x0 + 140, y), at(x0 + 20, y));                           // played
  EXPECT_NE(at(x0 + 160, y), at(x0 + 140, y));                          // to come
  EXPECT_EQ(at(100, TheatreControls::kBarTop - 1), 0u);                 // the picture above
  EXPECT_EQ(at(100, pc::kScreenH - 1) >> 24, 0xF0u);                    // a dark band
  for (int i = 0; i < pc::kBarShows; ++i) Frame(&t);
  t.DrawBar(bar.data());
  for (uint32_t p : bar) ASSERT_EQ(p, 0u);
}

}  // namespace
