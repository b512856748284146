// The composition root: reads the command line, sets up the machine and the
// host backend, runs the game and ends cleanly however it stops.
#include "run/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/options.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "base/dirs.h"
#include "pc/backend.h"
#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/output.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "replay/export.h"
#include "replay/games.h"
#include "replay/replay.h"
#include "replay/stage.h"
#include "replay/submit.h"
#include "replay/theatre.h"
#include "replay/verify.h"
#include "replay/version.h"
#include "replay/watch.h"

namespace pc {
namespace {

// A settings file is a page of lines: anything larger is none.
constexpr size_t kMaxSettings = 1u << 20;
// After SIGTERM or SIGINT the run has this long to end on its own.
constexpr unsigned kSignalGrace = 5;

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix: %s\n", why.c_str());
  return 2;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory holds the game data when the sprite sheet is there.
bool HoldsData(const std::string& dir) {
  SetDataDir(dir);
  FILE* f = OpenData("sprite.raw", "rb", true);
  if (f) std::fclose(f);
  return f != nullptr;
}

std::string FindDataDir() {
  if (HoldsData(".")) return ".";
  const std::string dir = base::ProgramDir();
  if (!dir.empty())
    for (const char* rel : {"/data", "/" BASURIX_DATA_RELDIR})
      if (HoldsData(dir + rel)) return dir + rel;
  return BASURIX_INSTALL_DATADIR;
}

// The settings of this run and the file they come from. A player's run reads
// and writes the file in the settings directory; a tool's run (headless)
// reads one only when --config names it, and never writes it.
bool LoadSettings(const Options& o, Settings* settings, std::string* path, std::string* text,
                  std::string* error) {
  *path = o.config;
  if (path->empty() && !o.headless && !ConfigDir().empty()) *path = ConfigDir() + "/basurix.ini";
  if (path->empty()) return true;
  struct stat st;
  if (stat(path->c_str(), &st) == 0 || o.headless) {
    if (!ReadText(*path, "settings", kMaxSettings, false, text, error)) return false;
  }
  std::vector<std::string> warnings;
  *settings = ParseSettings(*text, *path, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "basurix: %s\n", w.c_str());
  return true;
}

// A file a run will write must have a directory to go to, before anything runs.
bool CanWriteInto(const std::string& path, const char* what, std::string* error) {
  const std::string dir = DirOf(path);
  if (IsDir(dir) && access(dir.c_str(), W_OK) == 0) return true;
  *error = std::string("cannot write ") + what + " " + path + ": " +
           (IsDir(dir) ? std::strerror(EACCES) : "no directory " + dir);
  return false;
}

// A file the run will replace must be one it may replace: a device, a FIFO
// or a directory in its place is refused, never turned into a file.
// Its kind is looked at first, so that the refusal says the same whoever runs
// the game (a device's directory is rarely a player's to write in).
bool CanReplace(const std::string& path, const char* what, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = std::string("cannot write ") + what + " " + path +
             (S_ISDIR(st.st_mode) ? ": it is a directory" : ": not a regular file");
    return false;
  }
  return CanWriteInto(path, what, error);
}

// --scores FILE: a table of the game's, an empty file or none yet. Anything
// else would be lost at the first save.
bool CanUseScores(const std::string& path, std::string* error) {
  if (!CanReplace(path, "high scores", error)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size == 0 ||
      static_cast<uint64_t>(st.st_size) == kScoreTableBytes)
    return true;
  *error = "high scores " + path + " is not a score table: " + std::to_string(st.st_size) +
           " bytes, where a table has " + std::to_string(kScoreTableBytes);
  return false;
}

// SIGTERM and SIGINT end the run as closing the window does: at the game's
// next wait, with its files finished and closed. A run that is stuck (a
// write to a pipe no one reads) is ended by the signal after a grace.
volatile std::sig_atomic_t signalled = 0;

void OnSignal(int s) {
  if (!signalled) {
    signalled = s;
    alarm(kSignalGrace);
  }
  HostQuit();
}

void OnGraceOver(int) {
  static const char kLine[] = "basurix: stopped: the run did not end in time after the signal\n";
  (void)!write(2, kLine, sizeof kLine - 1);
  std::signal(signalled, SIG_DFL);
  raise(signalled);
}

int RunGuarded(int argc, char** argv, int (*game)(), const GameHooks& hooks);

}  // namespace


int Run(int argc, char** argv, int (*game)(), const GameHooks& hooks) {
  // A file-size limit makes a write fail, which is said, instead of ending
  // the program with a temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return RunGuarded(argc, argv, game, hooks);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
}

namespace {

int RunGuarded(int argc, char** argv, int (*game)(), const GameHooks& hooks) {
  SetGameHooks(hooks);
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error, !hooks.program)) return Fail(error);
  if (o.help) {
    std::fputs(Usage(hooks.program).c_str(), stdout);
    return 0;
  }
  // Everything is checked before anything is written.
  std::vector<ScriptEvent> script, watched_events;  // with --watch, the script is the watcher's keys
  ReplayStart watched;
  if (!o.watch.empty()) {
    if (!o.record.empty() || !o.scores.empty())
      return Fail("a replay is watched as it was played: no --record or --scores");
    if (!ReadWatch(o.watch, &watched_events, &watched, &error)) return Fail(error);
  }
  if (!o.input.empty()) {
    std::string text;
    if (!ReadScript(o.input, &text, &error) ||
        !ParseScript(text, o.input, &script, &error))
      return Fail(error);
  }
  Settings settings;
  std::string settings_path, settings_text;
  if (!LoadSettings(o, &settings, &settings_path, &settings_text, &error)) return Fail(error);
  if (!o.data.empty()) {
    if (!IsDir(o.data)) return Fail("data directory " + o.data + " does not exist");
    SetDataDir(o.data);
  } else {
    SetDataDir(FindDataDir());
  }
  // Played with another game or data, a replay would show another run.
  std::string digest;
  if (!o.watch.empty() && !SameGame(watched, o.watch, &digest, &error)) return Fail(error);
  // The language is the game's before anything runs, tools' runs too: a
  // replay plays the same in either.
  const BackendOptions window = WindowOptions(o, settings.window);
  if (hooks.language) *hooks.language = window.language == Language::English ? 1 : 0;
  SetDataLanguage(window.language);
  if (o.version) {
    std::string line;
    if (!VersionLine(&line, &error)) return Fail(error);
    std::printf("%s\n", line.c_str());
    return 0;
  }
  if (!o.verify.empty()) return Verify(o, game);
  if (!o.verify_worker.empty()) return VerifyWorker(o, game);
  if (!o.submit.empty()) return Submit(o, game);
  if (!o.export_replay.empty()) return Export(o, game);
  for (const auto& s : o.shots)
    if (!CanReplace(s.second, "screenshot", &error)) return Fail(error);
  if (!o.scores.empty() && !CanUseScores(o.scores, &error)) return Fail(error);

  FILE* trace = nullptr;
  FILE* record = nullptr;
  FILE* speaker = nullptr;
  auto close_outputs = [&](std::string* why) {
    bool ok = true;
    std::string e;
    if (trace && !CloseOutput(trace, &e) && ok) ok = false, *why = "cannot write trace " + e;
    if (record && !CloseOutput(record, &e) && ok) ok = false, *why = "cannot write record " + e;
    if (speaker && !CloseOutput(speaker, &e) && ok)
      ok = false, *why = "cannot write speaker log " + e;
    trace = record = speaker = nullptr;
    return ok;
  };
  if (!o.trace.empty() && !(trace = OpenOutput(o.trace, &error)))
    return Fail("cannot write trace " + error);
  if (!o.record.empty() && !(record = OpenOutput(o.record, &error))) {
    close_outputs(&error);
    return Fail("cannot write record " + error);
  }
  if (!o.speaker_log.empty() && !(speaker = OpenOutput(o.speaker_log, &error))) {
    close_outputs(&error);
    return Fail("cannot write speaker log " + error);
  }

  // The replay's game plays on the theatre's stage, in processes forked
  // before the program has a thread or a window.
  if (!o.watch.empty() && !OpenStage(game, std::move(watched_events), watched, &error)) {
    close_outputs(&error);
    return Fail(error);
  }

  std::unique_ptr<Backend> backend;
  if (!o.headless) {
    int count = 0;
    const BackendEntry* backends = Backends(&count);
    if (count == 0) {
      close_outputs(&error);
      return Fail("this build has no window: run it with --headless");
    }
    backend = backends[0].create(window, MachineHost(), &error);
    if (!backend) {
      if (!o.watch.empty()) CloseStage();
      close_outputs(&error);
      return Fail(error);
    }
  }
  SetBackend(backend.get());
  SetPadMap(settings.pad);
  if (settings.remember_keys && settings.have_keys && o.watch.empty())
    for (int k = 0; k < 4; ++k)
      if (hooks.keys[k]) *hooks.keys[k] = settings.keys[k];
  // A watched replay binds its own keys: they are not the player's to keep.
  if (backend && !settings_path.empty() && o.watch.empty())
    KeepSettings(settings, settings_path, settings_text);
  if (!o.input.empty() && o.watch.empty()) SetScript(std::move(script));
  if (o.watch.empty()) SetFrameLimit(o.frames);
  for (auto& s : o.shots) AddScreenshot(s.first, s.second);
  // Nobody will look at the display: the game need not draw it.
  if (!backend && o.shots.empty()) NoPictureDue();
  if (!o.scores.empty()) SetPlayerFile(kScoreTable, o.scores);
  AdoptEarlierFile(kScoreTable);
  // What killed saves of an earlier run left beside the player's files.
  if (o.watch.empty()) RemoveStaleTemporaries(PlayerFile(kScoreTable));
  if (backend && !settings_path.empty()) RemoveStaleTemporaries(settings_path);
  // With a window a tool may follow the trace while the game runs; headless,
  // a pass line is a few hundred bytes, and the lines go out in blocks.
  if (trace && backend) setvbuf(trace, nullptr, _IOLBF, 0);
  SetTrace(trace, !backend);
  if (speaker) setvbuf(speaker, nullptr, backend ? _IOLBF : _IOFBF, backend ? 0 : 1 << 16);
  SetSpeakerLog(speaker);
  if (record) {
    // The record is the run's replay: its header says how the run starts.
    ReplayStart start;
    if (!ReplayStartNow(&start, &error)) {
      close_outputs(&error);
      return Fail(error);
    }
    std::fputs(ReplayHeader(start).c_str(), record);
  }
  SetRecord(record);
  // A watcher plays no game of their own: nothing to send.
  if (!o.watch.empty())
    ;
  else if (settings.submit && settings.server.empty())
    std::fprintf(stderr, "basurix: scores will not be sent: submit = on names no server\n");
  else if (settings.submit && !StartSubmitting(settings.server, &error))
    std::fprintf(stderr, "basurix: scores will not be sent: %s\n", error.c_str());
  std::signal(SIGALRM, OnGraceOver);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  int status;
  try {
    status = o.watch.empty() ? game() : PlayTheatre(game, script, o.frames, window.language);
  } catch (const Quit&) {
    status = 0;
    // A recorded session ends where it was stopped, so its replay does too.
    if (record) std::fputs(ReplayEnd().c_str(), record);
  }
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  StopSubmitting();
  NoSound();
  if (backend) NoticeWindow(backend->Window());
  SetBackend(nullptr);
  backend.reset();
  SetTrace(nullptr);
  SetRecord(nullptr);
  SetSpeakerLog(nullptr);
  const bool closed = close_outputs(&error);
  if (signalled) alarm(0);  // only what a signal armed (the web page's alarm(0) would ring at once)
  if (!closed) return Fail(error);
  // A screenshot that could not be written was said when it happened.
  if (ScreenshotFailed() && status == 0) return 2;
  return status;
}

}  // namespace

}  // namespace pc
