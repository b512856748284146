// The theatre: a replay watched with a player's controls (--watch FILE, the
// web page's ?replay=URL). Space pauses and goes on; `.` and `,` step one
// frame while paused; `-` `+` (or `[` `]`) choose the speed, 1/4x to 16x and
// as fast as it goes; Left and Right seek 10 s (60 s with Shift), PgUp and
// PgDn the previous and next life, Home the start; ESC ends. A bar drawn by
// the host over the bottom of the picture (never into the display memory)
// shows the time, the frame, the score and the level, with a mark for each
// life lost, level cleared and game over; a click on it seeks.
//
// The replay's game itself runs on a stage (stage.h), which shows any of
// its frames on request; the controls say which one, host frame by host
// frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/script.h"

namespace pc {

// What a frame of the replay shows besides its picture, as the game's trace
// tells it.
struct StageFrame {
  uint64_t frame = 0;  // the retrace it is the picture of: 1 for the first
  int32_t score = 0;
  int level = 0;  // 1..20 while a game is played; 0 outside one
  int lives = 0;
  double speaker = 0;  // the speaker's frequency at that frame; 0: silent
  bool last = false;   // the replay has no later frame
};

// The moments the bar marks and PgUp/PgDn go to: each at the first frame
// that shows it.
struct StageMark {
  enum Kind : uint8_t {
    Life,
    Lost,
    Cleared,
    Over
  };  // a life begins; lost; level cleared; game over
  uint64_t frame;
  Kind kind;
  bool operator==(const StageMark& o) const { return frame == o.frame && kind == o.kind; }
};

// A line of the game's trace (game/trace.cpp), read into what the frame
// shows and the marks it makes.
void ReadTraceLine(const char* line, size_t n, StageFrame* now, std::vector<StageMark>* marks);
// A stream that hands every line written to it to ReadTraceLine, for the
// stage's game to write its trace into; nullptr when none can be had.
FILE* TraceReader(StageFrame* now, std::vector<StageMark>* marks);

// Ten seconds and a minute of the game's frames, for the seek keys.
constexpr uint64_t kTenSeconds = 701, kMinute = 4205;
// How long the bar stays up after a key or the pointer, in host frames.
constexpr int kBarShows = 210;

// The watcher's controls: what each key and the pointer do, and the frame of
// the replay they ask for, host frame by host frame.
class TheatreControls {
 public:
  // The speeds, in quarter frames of the replay a host frame; 0: as fast
  // as it goes.
  static constexpr int kSpeeds[] = {1, 2, 4, 8, 16, 32, 64, 0};
  static constexpr int kSpeedCount = 8, kOneX = 2;

  // `end`: the replay's last frame as far as it is known yet; `language`:
  // the bar's words.
  explicit TheatreControls(uint64_t end, Language language = Language::Spanish)
      : end_(end < 1 ? 1 : end), language_(language) {}

  // A byte of the watcher's keyboard (set 1: make, break | 0x80, 0xE0 first).
  void Key(uint8_t byte);
  // The pointer over the picture, in its own 320x200 pixels (outside it:
  // negative), with its button held or not.
  void Pointer(int x, int y, bool held);
  // A host frame passes: the replay moves on at its speed.
  void Tick();
  // The stage showed `f`: where the replay is (the stage may have stopped
  // short of the frame asked for, at its end or its time for a frame).
  void Shown(const StageFrame& f);
  // What the stage found ahead: the marks, and the replay's last frame.
  void AddMark(const StageMark& m);
  void SetEnd(uint64_t end);

  uint64_t Wanted() const;  // the frame to show now
  bool Fastest() const { return !paused_ && kSpeeds[speed_] == 0; }
  bool Audible() const { return !paused_ && speed_ == kOneX; }
  bool Paused() const { return paused_; }
  bool Over() const { return over_; }  // ESC
  bool BarShown() const;
  const StageFrame& Current() const { return shown_; }
  uint64_t End() const { return end_; }
  // The speed as it is written: "1/4X" .. "16X", "MAX".
  const char* SpeedName() const;

  // The bar over a 320x200 picture (0xAARRGGBB, clear where it is not),
  // in the game's letters; all clear when the bar is hidden. A dark band
  // from row kBarTop down, its track on rows kTrackY0..kTrackY1 from
  // kTrackX0 (the first frame) to kTrackX1 (the last), below it the time,
  // the speed or the pause and the frame, then the level and the score.
  static constexpr int kBarTop = 147, kTrackX0 = 8, kTrackX1 = 311, kTrackY0 = 151, kTrackY1 = 158,
                       kRow1 = 161, kRow2 = 180;
  void DrawBar(uint32_t* argb) const;

 private:
  void SeekTo(uint64_t frame);
  void SeekBy(int64_t frames);
  uint64_t Frame() const { return pos_ / 4; }

  uint64_t pos_ = 4;  // in quarter frames: frame 1
  uint64_t end_;
  Language language_;
  bool end_known_ = false;  // the end is the replay's, not a guess from its events
  int speed_ = kOneX;
  bool paused_ = false, over_ = false;
  bool extended_ = false, shift_[2] = {false, false};
  int idle_ = 0;  // host frames since the last key or move of the pointer
  bool dragging_ = false;
  int pointer_x_ = -1, pointer_y_ = -1;
  StageFrame shown_;
  // Plain data, with no memory of its own elsewhere: the web page keeps the
  // controls as they are when it puts the game's memory back to a snapshot.
  // A replay has a few marks a life; a day of lives lost at once is bounded.
  static constexpr int kMaxMarks = 4096;
  StageMark marks_[kMaxMarks];
  int mark_count_ = 0;
};

// A frame of the theatre's, whichever way its stage plays: the watcher's
// keys, then the frame shown with the bar, the speaker at 1x, the wait for
// the next. Plain data too.
struct TheatreHost {
  TheatreHost(uint64_t end, Language language) : controls(end, language) {}
  // The replay moves on (after the first), the script's keys due come;
  // false when the theatre is over.
  bool Begin(const std::vector<ScriptEvent>& keys);
  // Shows `f`, plays, waits for the next host frame and takes the host's
  // keys; false when the theatre is over.
  bool Show(const StageFrame& f);

  TheatreControls controls;
  Backend* backend = nullptr;  // headless: none
  FILE* trace = nullptr;       // a line a host frame, when asked
  uint64_t host = 0;           // host frames shown
  uint64_t frames = 0;         // the limit; 0: none
  size_t next_key = 0;         // of the script of the watcher's keys
  size_t key_count = 0;
  double speaker = 0;
  bool audible = false;
  uint64_t shown = 0;  // the replay's frame shown last
  uint32_t bar[kScreenW * kScreenH];
};

// Plays the theatre on the stage opened with OpenStage (stage.h), the game
// `game` (for a stage that plays it in this process), its bar's words in
// `language`, until ESC,
// the window closed, the theatre's keys' `quit` or `frames` host frames (0:
// no limit); `keys`: an input script of the watcher's keys, by host frame
// (may be empty). Headless it ends once its keys are over and nothing moves (the
// replay paused or at its end). With a trace (pc::Trace()) it writes a
// line for every host frame: the frame shown and the controls. Returns the
// exit status.
int PlayTheatre(int (*game)(), const std::vector<ScriptEvent>& keys, uint64_t frames,
                Language language);
// The controls of the theatre under way, for the host's keys and pointer.
void ControlTheatre(TheatreControls* controls);

}  // namespace pc
