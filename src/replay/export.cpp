// --export: a replay played headless, as fast as it goes, its frames and its
// speaker handed to the video module (basurix-export.so) as they come. The
// video's frame i is the display at retrace `from` + i, as --screenshot
// would take it; a change of the speaker in the pass after retrace r sounds
// from the frame after it, as in the window, where that pass's picture goes
// up as its sound starts.
#include "replay/export.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/modules.h"
#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/vga.h"
#include "replay/replay.h"
#include "replay/version.h"
#include "replay/watch.h"

namespace pc {
namespace {

// A day of play: past it, a replay is no video anyone watches.
constexpr uint64_t kMaxFrames = 70ull * 3600 * 24;

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix: %s\n", why.c_str());
  return 2;
}

using Clock = std::chrono::steady_clock;

struct Export {
  const ExportEntry* entry = nullptr;
  void* video = nullptr;
  uint64_t from = 1, to = 0;  // retraces
  uint64_t done = 0;          // frames written
  double hz = 0;              // the speaker before the video starts
  bool failed = false;
  std::string error;
  bool terminal = false;
  Clock::time_point start, drawn;
} run;

std::string MinSec(double seconds) {
  char buf[32];
  const long s = static_cast<long>(seconds);
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

void Progress(bool last) {
  const uint64_t total = run.to - run.from + 1;
  const double took = std::chrono::duration<double>(Clock::now() - run.start).count();
  const int width = 30;
  const int filled = static_cast<int>(width * run.done / total);
  const double left = run.done ? took / run.done * (total - run.done) : 0;
  std::fprintf(stderr, "\rbasurix: [%s%s] %llu/%llu frames, %s left ",
               std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(),
               static_cast<unsigned long long>(run.done), static_cast<unsigned long long>(total),
               MinSec(left + 0.999).c_str());
  if (last) std::fputs("\r\033[K", stderr);
}

void OnRetrace(uint64_t retrace) {
  if (run.failed || retrace < run.from) return;
  if (retrace == run.from && run.hz > 0) run.entry->speaker(run.video, 0, run.hz);
  int w, h;
  static std::vector<uint32_t> px;
  Snapshot(&px, &w, &h);
  // The display memory too, where it is the picture: a GIF's colours then
  // stay the colour registers', frame after frame.
  uint32_t colours[256];
  const bool plain = GetMode() == Mode::Graphics && w == kScreenW && h == kScreenH;
  if (plain) DisplayColours(colours);
  if (!run.entry->frame(run.video, px.data(), w, h, plain ? FrameBuffer() : nullptr,
                        plain ? colours : nullptr, &run.error)) {
    run.failed = true;
    Stop();
  }
  ++run.done;
  if (run.terminal && Clock::now() - run.drawn > std::chrono::milliseconds(100)) {
    run.drawn = Clock::now();
    Progress(false);
  }
}

void OnSpeaker(uint64_t retrace, double hz) {
  if (retrace + 1 < run.from) {
    run.hz = hz;
    return;
  }
  run.entry->speaker(run.video, retrace + 1 - run.from, hz);
}

}  // namespace

int Export(const Options& o, int (*game)()) {
  if (!o.input.empty() || !o.record.empty() || !o.scores.empty() || !o.watch.empty() ||
      !o.trace.empty() || !o.speaker_log.empty() || !o.shots.empty() || o.frames)
    return Fail(
        "a replay is exported with nothing else: no --input, --record, --scores, --watch, "
        "--trace, --speaker-log, --screenshot or --frames");
  std::string error;
  std::vector<ScriptEvent> events;
  ReplayStart start;
  if (!ReadWatch(o.export_replay, &events, &start, &error)) return Fail(error);
  if (!start.version.empty()) {
    std::string data;
    if (!DataDigest(DataDir(), &data, &error)) return Fail(error);
    const std::string mine = VersionLine(GameVersion(), data);
    const std::string theirs = VersionLine(start.version, start.data);
    if (theirs != mine)
      return Fail(o.export_replay + " is a replay of " + theirs + ", not of " + mine);
  }
  // It ends where its record ends, at the first wait after the last key.
  if (events.empty() || events.back().kind != ScriptEvent::QuitEv)
    events.push_back({events.empty() ? 1 : events.back().retrace + 1, ScriptEvent::QuitEv, 0});
  const uint64_t end = std::min(events.back().retrace, kMaxFrames);
  run.from = o.from ? o.from : 1;
  run.to = o.to ? std::min(o.to, end) : end;
  if (run.from > end)
    return Fail("--from " + std::to_string(run.from) + " is after the end of " +
                o.export_replay + " (frame " + std::to_string(end) + ")");

  run.entry = Exporter(&error);
  if (!run.entry) return Fail("cannot export: " + error);
  run.video = run.entry->open(o.export_out, o.export_scale, &error);
  if (!run.video) return Fail(error);
  BeginWatch(start);
  SetBackend(nullptr);
  SetScript(std::move(events));
  SetFrameLimit(run.to);
  SetRetraceListener(OnRetrace);
  SetSpeakerListener(OnSpeaker);
  run.terminal = isatty(2);
  run.start = run.drawn = Clock::now();
  std::signal(SIGTERM, [](int) { HostQuit(); });
  std::signal(SIGINT, [](int) { HostQuit(); });
  int status = 0;
  try {
    status = game();
  } catch (const Quit&) {
  }
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  SetRetraceListener(nullptr);
  SetSpeakerListener(nullptr);
  if (run.terminal) Progress(true);
  const bool stopped = QuitRequested();
  if (run.failed || stopped || status != 0 || run.done == 0) {
    run.entry->close(run.video, false, &error);
    if (run.failed) return Fail(run.error);
    if (stopped)
      return Fail("the export was stopped at frame " + std::to_string(run.done) + ": " +
                  o.export_out + " not written");
    if (status != 0) return Fail("the game ended with status " + std::to_string(status));
    return Fail(o.export_replay + " ends before frame " + std::to_string(run.from));
  }
  if (!run.entry->close(run.video, true, &error)) return Fail(error);
  const double took = std::chrono::duration<double>(Clock::now() - run.start).count();
  const double length = run.done / kRetraceHz;
  std::fprintf(stderr,
               "basurix: %s: %llu frames (%s.%d) in %.1f s, %.0f frames a second (%.1fx real "
               "time)\n",
               o.export_out.c_str(), static_cast<unsigned long long>(run.done),
               MinSec(length).c_str(), static_cast<int>((length - static_cast<long>(length)) * 10),
               took, run.done / took, length / took);
  return 0;
}

}  // namespace pc
