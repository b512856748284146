// The command line of the program and the choice of backend. The options are
// the platform's own: without any the game runs exactly as it always did.
#include "pc/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pc/machine.h"
#include "pc/sdl/sdl_backend.h"

#ifndef BASURIX_VERSION
#define BASURIX_VERSION "dev"
#endif
#ifndef BASURIX_INSTALL_DATADIR
#define BASURIX_INSTALL_DATADIR "/usr/local/share/basurix"
#endif

namespace pc {
namespace {

const char kUsage[] =
    "usage: basurix [--data DIR] [--scale N] [--fullscreen] [--mute]\n"
    "               [--headless] [--input FILE] [--frames N] [--screenshot N:FILE.png]...\n"
    "               [--trace FILE] [--record FILE] [--help] [--version]\n"
    "\n"
    "  --data DIR             where the game data is (default: the current directory\n"
    "                         when it holds the data, else " BASURIX_INSTALL_DATADIR ")\n"
    "  --scale N              window scale, 1..16 (default 3)\n"
    "  --fullscreen           start in full screen (Alt+Enter toggles)\n"
    "  --mute                 no sound\n"
    "  --headless             no window and no sound; retraces take no time\n"
    "  --input FILE           play the keys of an input script\n"
    "  --frames N             end after N retraces\n"
    "  --screenshot N:FILE    write the display at retrace N as PNG (repeatable)\n"
    "  --trace FILE           write the game's trace (JSON Lines)\n"
    "  --record FILE          write the keys of this session as an input script\n";

struct Options {
  std::string data;
  int scale = 3;
  bool fullscreen = false;
  bool mute = false;
  bool headless = false;
  std::string input, trace, record;
  uint64_t frames = 0;
  std::vector<std::pair<uint64_t, std::string>> shots;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix: %s\n", why.c_str());
  return 2;
}

bool ParseCount(const std::string& s, uint64_t* v) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(s.c_str(), &end, 10);
  if (*end || errno) return false;
  *v = n;
  return true;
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
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    std::string dir(exe);
    dir.erase(dir.rfind('/'));
    for (const char* rel : {"/data", "/../share/basurix"})
      if (HoldsData(dir + rel)) return dir + rel;
  }
  return BASURIX_INSTALL_DATADIR;
}

// Returns -1 when the program should run, else the exit status.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("basurix %s\n", BASURIX_VERSION);
      return 0;
    } else if (a == "--fullscreen") {
      o->fullscreen = true;
    } else if (a == "--mute") {
      o->mute = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--data" || a == "--input" || a == "--trace" || a == "--record" ||
               a == "--scale" || a == "--frames" || a == "--screenshot") {
      if (!value(&v)) return Fail("option " + a + " needs a value");
      uint64_t n = 0;
      if (a == "--data") {
        o->data = v;
      } else if (a == "--input") {
        o->input = v;
      } else if (a == "--trace") {
        o->trace = v;
      } else if (a == "--record") {
        o->record = v;
      } else if (a == "--scale") {
        if (!ParseCount(v, &n) || n < 1 || n > 16) return Fail("--scale wants 1..16, not '" + v + "'");
        o->scale = static_cast<int>(n);
      } else if (a == "--frames") {
        if (!ParseCount(v, &n) || n < 1) return Fail("--frames wants a positive count, not '" + v + "'");
        o->frames = n;
      } else {
        size_t colon = v.find(':');
        if (colon == std::string::npos || !ParseCount(v.substr(0, colon), &n) || n < 1 ||
            colon + 1 == v.size())
          return Fail("--screenshot wants N:FILE.png with N >= 1, not '" + v + "'");
        o->shots.emplace_back(n, v.substr(colon + 1));
      }
    } else {
      return Fail("unknown option '" + a + "' (see --help)");
    }
  }
  return -1;
}

}  // namespace

int Run(int argc, char** argv, int (*game)()) {
  Options o;
  int status = Parse(argc, argv, &o);
  if (status >= 0) return status;

  // Everything is checked before anything is written.
  std::vector<ScriptEvent> script;
  if (!o.input.empty()) {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) return Fail("cannot read input script " + o.input);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseScript(text.str(), o.input, &script, &error)) return Fail(error);
  }
  if (!o.data.empty()) {
    if (!IsDir(o.data)) return Fail("data directory " + o.data + " does not exist");
    SetDataDir(o.data);
  } else {
    SetDataDir(FindDataDir());
  }

  FILE* trace = nullptr;
  FILE* record = nullptr;
  if (!o.trace.empty() && !(trace = std::fopen(o.trace.c_str(), "w")))
    return Fail("cannot write trace " + o.trace);
  if (!o.record.empty() && !(record = std::fopen(o.record.c_str(), "w"))) {
    if (trace) std::fclose(trace);
    return Fail("cannot write record " + o.record);
  }

  std::unique_ptr<Backend> backend;
  if (!o.headless) {
    std::string error;
    backend = sdl::Create(o.scale, o.fullscreen, o.mute, &error);
    if (!backend) {
      if (trace) std::fclose(trace);
      if (record) std::fclose(record);
      return Fail(error);
    }
  }
  SetBackend(backend.get());
  if (!o.input.empty()) SetScript(std::move(script));
  SetFrameLimit(o.frames);
  for (auto& s : o.shots) AddScreenshot(s.first, s.second);
  SetTrace(trace);
  SetRecord(record);

  try {
    status = game();
  } catch (const Quit&) {
    status = 0;
    // A recorded session ends where it was stopped, so its replay does too.
    if (record) std::fprintf(record, "%llu quit\n", static_cast<unsigned long long>(Retraces()));
  }
  NoSound();
  SetBackend(nullptr);
  backend.reset();
  if (trace) std::fclose(trace);
  if (record) std::fclose(record);
  SetTrace(nullptr);
  SetRecord(nullptr);
  return status;
}

}  // namespace pc
