// The composition root: reads the command line, sets up the machine and the
// host backend, runs the game and ends cleanly however it stops.
#include "pc/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pc/games.h"
#include "pc/machine.h"
#include "pc/options.h"
#include "pc/output.h"
#include "pc/parts.h"
#include "pc/replay.h"
#include "pc/submit.h"
#include "pc/tools.h"
#include "pc/version.h"

#ifndef BASURIX_INSTALL_DATADIR
#define BASURIX_INSTALL_DATADIR "/usr/local/share/basurix"
#endif

namespace pc {
namespace {

// An input script is a list of keys: anything larger is not one.
constexpr size_t kMaxScript = 64u << 20;

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix: %s\n", why.c_str());
  return 2;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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
  const std::string dir = ProgramDir();
  if (!dir.empty())
    for (const char* rel : {"/data", "/../share/basurix"})
      if (HoldsData(dir + rel)) return dir + rel;
  return BASURIX_INSTALL_DATADIR;
}

}  // namespace

// The whole script, or false with `error` set.
bool ReadScript(const std::string& path, std::string* text, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read input script " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    close(fd);
    *error = "input script " + path + " is a directory";
    return false;
  }
  // A plain file is read into room of its own size, with no copy on the way.
  if (stated && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxScript)
    text->reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read input script " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > kMaxScript) {
      close(fd);
      *error = "input script " + path + " is larger than 64 MiB";
      return false;
    }
  }
  close(fd);
  return true;
}

namespace {

// A file a run will write must have a directory to go to, before anything runs.
bool CanWriteInto(const std::string& path, const char* what, std::string* error) {
  const std::string dir = DirOf(path);
  if (IsDir(dir) && access(dir.c_str(), W_OK) == 0) return true;
  *error = std::string("cannot write ") + what + " " + path + ": " +
           (IsDir(dir) ? std::strerror(EACCES) : "no directory " + dir);
  return false;
}

GameHooks game_hooks;
bool submit_scores = false;
std::string score_server;

// SIGTERM and SIGINT end the run as closing the window does: at the game's
// next wait, with its files finished and closed.
void OnSignal(int) { HostQuit(); }

}  // namespace

std::string ProgramDir() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  const std::string path(exe);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

uint16_t BoundKey(int k) { return k >= 0 && k < 4 && game_hooks.keys[k] ? *game_hooks.keys[k] : 0; }

void SetBoundKey(int k, uint16_t code) {
  if (k >= 0 && k < 4 && game_hooks.keys[k]) *game_hooks.keys[k] = code;
}

bool CheatOn() { return game_hooks.cheat && *game_hooks.cheat; }

void SetSubmission(bool on, const std::string& server) {
  submit_scores = on;
  score_server = server;
}

int Run(int argc, char** argv, int (*game)(), const GameHooks& hooks) {
  game_hooks = hooks;
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error)) return Fail(error);
  if (o.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  // Everything is checked before anything is written.
  std::vector<ScriptEvent> script;
  if (!o.input.empty()) {
    std::string text;
    if (!ReadScript(o.input, &text, &error) || !ParseScript(text, o.input, &script, &error))
      return Fail(error);
  }
  if (!o.data.empty()) {
    if (!IsDir(o.data)) return Fail("data directory " + o.data + " does not exist");
    SetDataDir(o.data);
  } else {
    SetDataDir(FindDataDir());
  }
  if (o.version) {
    std::string line;
    if (!VersionLine(&line, &error)) return Fail(error);
    std::printf("%s\n", line.c_str());
    return 0;
  }
  if (!o.verify.empty()) return Verify(o, game);
  if (!o.submit.empty()) return Submit(o, game);
  for (const auto& s : o.shots)
    if (!CanWriteInto(s.second, "screenshot", &error)) return Fail(error);
  if (!o.scores.empty() && !CanWriteInto(o.scores, "high scores", &error)) return Fail(error);

  FILE* trace = nullptr;
  FILE* record = nullptr;
  auto close_outputs = [&](std::string* why) {
    bool ok = true;
    std::string e;
    if (trace && !CloseOutput(trace, &e) && ok) ok = false, *why = "cannot write trace " + e;
    if (record && !CloseOutput(record, &e) && ok) ok = false, *why = "cannot write record " + e;
    trace = record = nullptr;
    return ok;
  };
  if (!o.trace.empty() && !(trace = OpenOutput(o.trace, &error)))
    return Fail("cannot write trace " + error);
  if (!o.record.empty() && !(record = OpenOutput(o.record, &error))) {
    close_outputs(&error);
    return Fail("cannot write record " + error);
  }

  std::unique_ptr<Backend> backend;
  if (!o.headless) {
    int count = 0;
    const BackendEntry* backends = Backends(&count);
    if (count == 0) {
      close_outputs(&error);
      return Fail("this build has no window: run it with --headless");
    }
    backend = backends[0].create(o.window, &error);
    if (!backend) {
      close_outputs(&error);
      return Fail(error);
    }
  }
  SetBackend(backend.get());
  if (!o.input.empty()) SetScript(std::move(script));
  SetFrameLimit(o.frames);
  for (auto& s : o.shots) AddScreenshot(s.first, s.second);
  if (!o.scores.empty()) SetPlayerFile(kScoreTable, o.scores);
  // With a window a tool may follow the trace while the game runs; headless,
  // a pass line is a few hundred bytes and a large buffer saves the writes.
  if (trace) setvbuf(trace, nullptr, backend ? _IOLBF : _IOFBF, backend ? 0 : 1 << 20);
  SetTrace(trace);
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
  if (submit_scores && !StartSubmitting(score_server, &error))
    std::fprintf(stderr, "basurix: scores will not be sent: %s\n", error.c_str());
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  int status;
  try {
    status = game();
  } catch (const Quit&) {
    status = 0;
    // A recorded session ends where it was stopped, so its replay does too.
    if (record) std::fputs(ReplayEnd().c_str(), record);
  }
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  StopSubmitting();
  NoSound();
  SetBackend(nullptr);
  backend.reset();
  SetTrace(nullptr);
  SetRecord(nullptr);
  if (!close_outputs(&error)) return Fail(error);
  // A screenshot that could not be written was said when it happened.
  if (ScreenshotFailed() && status == 0) return 2;
  return status;
}

}  // namespace pc
