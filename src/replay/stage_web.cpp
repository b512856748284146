// The theatre's stage on the web page. The page cannot fork: the replay's
// game plays in the page's own program, under the theatre, which runs at
// the game's retrace waits. The build is asyncified, so when the game waits
// its whole call stack is in the program's memory: a snapshot is a copy of
// that memory taken then (page.js keeps it), and going back to a frame puts
// the nearest copy at or before it in place and goes on from its wait, to
// the frame, without waiting for retraces. The theatre's own state is one
// block of plain data that the page keeps as it is.
//
// First a scan plays the whole replay as fast as it goes, takes the marks
// of the bar from the game's trace and the snapshots; then the theatre
// goes back to the first frame and plays.
#include <emscripten.h>
#include <emscripten/stack.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/speaker.h"
#include "pc/steps.h"
#include "replay/replay.h"
#include "replay/stage.h"
#include "replay/watch.h"

// page.js: BasurixPage.snapshot copies the program's memory up to `top` once
// the game has unwound; the call returns 0 then, and 1 when the memory is
// put back to it later (BasurixPage.restore, which keeps the block at
// `kept` as it is and never returns: the program goes on from the
// snapshot's wait).
EM_JS(int, basurix_snapshot, (double frame, int top), {
  return Asyncify.handleSleep(function(wakeUp) { BasurixPage.snapshot(frame, top, wakeUp); });
});
EM_JS(void, basurix_restore, (double frame, int kept, int kept_size), {
  Asyncify.handleSleep(function(wakeUp) { BasurixPage.restore(frame, kept, kept_size, wakeUp); });
});
// The page's turn during the scan.
EM_JS(void, basurix_breathe, (),
      { Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, 0); }); });
// The watcher has left, and the backend has said so: the program waits
// there for good.
EM_JS(void, basurix_theatre_over, (), { Asyncify.handleSleep(function(wakeUp){}); });

namespace pc {
namespace {

// A day of play at 70 frames a second, as for a verifying run.
constexpr uint64_t kMaxFrames = 70ull * 3600 * 24;
// Snapshots at least this many frames apart, about this many at most over a
// replay: each keeps the memory its game changed, in the page.
constexpr uint64_t kMinSpacing = 2000, kSnapshots = 60;
// The scan gives the page its turn this often (ms).
constexpr double kBreath = 50;
// Going back to a snapshot costs about as much as playing this many frames:
// the game this close before a frame plays on to it rather.
constexpr uint64_t kRestoreFrames = 500;

// What the page keeps as it is when it puts the memory back: plain data.
struct Kept {
  Kept(uint64_t end, Language language) : host(end, language) {}
  TheatreHost host;
  bool scanning = true;
  uint64_t next_snapshot = 1, spacing = kMinSpacing;
  uint64_t target = 1;  // the game plays on to this frame
  double deadline = 0;  // or until then (ms; 0: no limit)
  double breathed = 0;
  // The frames of the snapshots the page keeps, in order.
  static constexpr int kMaxSnapshots = 1024;
  uint64_t snapshots[kMaxSnapshots];
  int snapshot_count = 0;
  // The latest snapshot at or before `frame`, or 0.
  uint64_t Before(uint64_t frame) const {
    uint64_t best = 0;
    for (int i = 0; i < snapshot_count && snapshots[i] <= frame; ++i) best = snapshots[i];
    return best;
  }
};
alignas(Kept) unsigned char kept_block[sizeof(Kept)];
Kept* kept = nullptr;

// The game's side, which goes back with the memory.
StageFrame now;
std::vector<StageMark> found;
bool ended = false;  // the replay is over: `now` is its last frame
bool on = false;

std::vector<ScriptEvent> replay;
ReplayStart replay_start;
uint64_t end_guess = 1;
const std::vector<ScriptEvent>* keys = nullptr;

[[noreturn]] void Over() {
  Kept& k = *kept;
  ControlTheatre(nullptr);
  if (k.host.backend) {
    k.host.backend->SpeakerChanged(0);
    k.host.backend->Overlay(nullptr, false);
    k.host.backend->Ending();
  }
  basurix_theatre_over();
  __builtin_unreachable();
}

[[noreturn]] void Restore(uint64_t frame) {
  basurix_restore(static_cast<double>(frame), static_cast<int>(reinterpret_cast<uintptr_t>(kept)),
                  static_cast<int>(sizeof(Kept)));
  __builtin_unreachable();
}

// Host frames at the frame the game is at, until the watcher asks for a
// later one (the game plays on) or an earlier one (back to a snapshot).
void Hold() {
  Kept& k = *kept;
  const uint64_t frame = now.frame;
  for (;;) {
    StageFrame f = now;
    f.last = ended;
    if (!k.host.Show(f) || !k.host.Begin(*keys)) Over();
    TheatreControls& c = k.host.controls;
    const uint64_t want = c.Wanted();
    if (want == frame || (ended && want > frame)) continue;
    k.target = want;
    k.deadline = 0;
    if (want < frame || k.Before(want) > frame + kRestoreFrames) Restore(want);
    // As fast as it goes: a host frame's time, less the drawing's.
    if (c.Fastest()) k.deadline = emscripten_get_now() + 700 / kRetraceHz;
    return;
  }
}

void Scanned(const StageMark* marks, size_t n) {
  for (size_t i = 0; i < n; ++i) kept->host.controls.AddMark(marks[i]);
}

}  // namespace

bool OpenStage(int (*)(), std::vector<ScriptEvent> events, const ReplayStart& start, std::string*) {
  replay = std::move(events);
  replay_start = start;
  end_guess = std::min(EndWithQuit(&replay), kMaxFrames);
  return true;
}

uint64_t StageEndGuess() { return end_guess; }
void CloseStage() {}

void StageRetrace(uint64_t frame) {
  if (!on) return;
  now.frame = frame;
  now.speaker = SpeakerFrequency();
  Kept& k = *kept;
  if (k.scanning) {
    Scanned(found.data(), found.size());
    found.clear();
    if (frame >= k.next_snapshot && k.snapshot_count < Kept::kMaxSnapshots) {
      k.next_snapshot = frame + k.spacing;
      k.snapshots[k.snapshot_count++] = frame;
      if (basurix_snapshot(static_cast<double>(frame),
                           static_cast<int>(reinterpret_cast<uintptr_t>(sbrk(0)))) != 0) {
        // Back here from later: the game's memory as it was, its table too.
        if (frame < k.target) return;
        return Hold();
      }
    }
    if (emscripten_get_now() - k.breathed > kBreath) {
      basurix_breathe();
      k.breathed = emscripten_get_now();
    }
    return;
  }
  found.clear();
  if (frame < k.target && !(k.deadline > 0 && emscripten_get_now() >= k.deadline)) return;
  Hold();
}

void StageEnd() {
  if (!on) return;
  Kept& k = *kept;
  ended = true;
  now.last = true;
  if (k.scanning) {
    // The whole replay is known: from its first frame.
    Scanned(found.data(), found.size());
    k.host.controls.SetEnd(now.frame);
    k.scanning = false;
    k.target = 1;
    Restore(1);
  }
  Hold();  // at the end the watcher can only go back
  Over();
}

// Never returns: the theatre ends the program.
int PlayTheatre(int (*game)(), const std::vector<ScriptEvent>& script, uint64_t frames,
                Language language) {
  kept = new (kept_block) Kept(end_guess, language);
  Kept& k = *kept;
  k.host.backend = CurrentBackend();
  k.host.trace = Trace();
  k.host.frames = frames;
  k.spacing = std::max(kMinSpacing, end_guess / kSnapshots);
  keys = &script;
  // The game plays headless below the theatre, which shows what it chooses.
  SetBackend(nullptr);
  BeginWatch(replay_start);
  SetScript(std::move(replay));
  SetFrameLimit(kMaxFrames);
  SetTrace(TraceReader(&now, &found));
  ControlTheatre(&k.host.controls);
  on = true;
  game();
  StageEnd();  // the game's own end
  return 0;
}

}  // namespace pc
