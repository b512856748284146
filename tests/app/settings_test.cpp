// The settings file: what a player may write in it, what the game says about
// the lines it cannot read, what it writes back, and how the command line
// wins for one run.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/file_io.h"
#include "support/process.h"

namespace {

using pc::Settings;

Settings Parse(const std::string& text, std::vector<std::string>* warnings) {
  return pc::ParseSettings(text, "b.ini", warnings);
}

TEST(Settings, EveryEntryRead) {
  std::vector<std::string> warnings;
  const Settings s = Parse(
      "# a player's own\n"
      "scale = 4\n"
      "window=1000x700\n"
      "\tfullscreen =  on   # big\n"
      "scaling = integer\r\n"
      "aspect = square\n"
      "sound = off\n"
      "volume = 35\n"
      "language = en\n"
      "pause_unfocused = off\n"
      "remember_keys = off\n"
      "keys = 32 30 17 0x1F\n"
      "pad.a = 57\n"
      "pad.leftshoulder = 0xE048\n"
      "pad.start = 0\n"
      "submit = on\n"
      "server = https://scores.example.org:8443\n",
      &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(s.window.scale, 4);
  EXPECT_EQ(s.window.window_w, 1000);
  EXPECT_EQ(s.window.window_h, 700);
  EXPECT_TRUE(s.window.fullscreen);
  EXPECT_EQ(s.window.scaling, pc::Scaling::Integer);
  EXPECT_EQ(s.window.aspect, pc::Aspect::Square);
  EXPECT_TRUE(s.window.mute);
  EXPECT_EQ(s.window.volume, 35);
  EXPECT_EQ(s.window.language, pc::Language::English);
  EXPECT_FALSE(s.window.pause_unfocused);
  EXPECT_FALSE(s.remember_keys);
  ASSERT_TRUE(s.have_keys);
  EXPECT_EQ(std::vector<uint16_t>(s.keys, s.keys + 4), (std::vector<uint16_t>{32, 30, 17, 31}));
  EXPECT_EQ(s.pad.scan[pc::PadButtonNamed("a", 1)], 57);
  EXPECT_EQ(s.pad.scan[pc::PadButtonNamed("leftshoulder", 12)], 0xE048);
  EXPECT_EQ(s.pad.scan[pc::PadButtonNamed("start", 5)], 0);
  EXPECT_EQ(s.pad.scan[pc::PadButtonNamed("b", 1)], 28);  // not named: the default
  EXPECT_TRUE(s.submit);
  EXPECT_EQ(s.server, "https://scores.example.org:8443");
  const Settings d;
  EXPECT_FALSE(d.submit);  // nothing is sent unless the player says so
  EXPECT_EQ(d.server, "");
  EXPECT_EQ(d.window.language, pc::Language::Spanish);  // the game's own words
}

// Each bad line: one warning naming the file and the line, and the entry
// keeps its default; the lines around it still count.
TEST(Settings, BadLinesWarnAndKeepTheDefault) {
  const Settings d;
  struct Case {
    const char* line;
    const char* warning;  // after "b.ini:2: "
    std::function<bool(const Settings&)> unchanged;
  } cases[] = {
      {"scale = 0", "scale wants 1..16, not '0'",
       [&](const Settings& s) { return s.window.scale == 3; }},
      {"scale = 17", "scale wants 1..16, not '17'",
       [&](const Settings& s) { return s.window.scale == 3; }},
      {"scale = three", "scale wants 1..16, not 'three'",
       [&](const Settings& s) { return s.window.scale == 3; }},
      {"scale =", "scale wants 1..16, not ''",
       [&](const Settings& s) { return s.window.scale == 3; }},
      {"window = 100x100", "window wants WIDTHxHEIGHT (at least 320x200) or nothing, not '100x100'",
       [&](const Settings& s) { return s.window.window_w == 0; }},
      {"window = wide", "window wants WIDTHxHEIGHT (at least 320x200) or nothing, not 'wide'",
       [&](const Settings& s) { return s.window.window_w == 0; }},
      {"fullscreen = yes", "fullscreen wants on or off, not 'yes'",
       [&](const Settings& s) { return !s.window.fullscreen; }},
      {"sound = OFF", "sound wants on or off, not 'OFF'",
       [&](const Settings& s) { return !s.window.mute; }},
      {"scaling = smooth", "scaling wants sharp, integer or nearest, not 'smooth'",
       [&](const Settings& s) { return s.window.scaling == pc::Scaling::Sharp; }},
      {"aspect = 16:9", "aspect wants 4:3 or square, not '16:9'",
       [&](const Settings& s) { return s.window.aspect == pc::Aspect::FourThree; }},
      {"volume = 101", "volume wants 0..100, not '101'",
       [&](const Settings& s) { return s.window.volume == 100; }},
      {"volume = -1", "volume wants 0..100, not '-1'",
       [&](const Settings& s) { return s.window.volume == 100; }},
      {"language = EN", "language wants es or en, not 'EN'",
       [&](const Settings& s) { return s.window.language == pc::Language::Spanish; }},
      {"language = english", "language wants es or en, not 'english'",
       [&](const Settings& s) { return s.window.language == pc::Language::Spanish; }},
      {"keys = 77 75 72",
       "keys wants four scan codes (1..127, not 42), right left up down, not '77 75 72'",
       [&](const Settings& s) { return !s.have_keys; }},
      {"keys = 77 75 72 42",
       "keys wants four scan codes (1..127, not 42), right left up down, not '77 75 72 42'",
       [&](const Settings& s) { return !s.have_keys; }},
      {"keys = 77 75 72 80 81",
       "keys wants four scan codes (1..127, not 42), right left up down, not '77 75 72 80 81'",
       [&](const Settings& s) { return !s.have_keys; }},
      {"pad.a = 200", "pad.a wants a scan code (0 for none), not '200'",
       [&](const Settings& s) { return s.pad.scan[0] == d.pad.scan[0]; }},
      {"pad.dpup = 3", "pad.dpup: the d-pad presses the four direction keys",
       [&](const Settings& s) { return s.pad.scan[11] == 0; }},
      {"pad.z = 3", "unknown gamepad button 'z'",
       [&](const Settings& s) { return s.unknown.size() == 1; }},
      {"submit = maybe", "submit wants on or off, not 'maybe'",
       [&](const Settings& s) { return !s.submit; }},
      {"server = ftp://x", "server wants http://HOST:PORT or https://HOST:PORT, not 'ftp://x'",
       [&](const Settings& s) { return s.server.empty(); }},
      {"server = http://a b",
       "server wants http://HOST:PORT or https://HOST:PORT, not 'http://a b'",
       [&](const Settings& s) { return s.server.empty(); }},
      {"colour = red", "unknown setting 'colour'",
       [&](const Settings& s) { return s.unknown.size() == 1; }},
      {"scale 4", "not a 'key = value' line: 'scale 4'",
       [&](const Settings& s) { return s.window.scale == 3; }},
      {"\x1b[2J = 1", "unknown setting '\\x1B[2J'", [&](const Settings&) { return true; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    const Settings s = Parse(
        std::string("pause_unfocused = off\n") + c.line + "\nremember_keys = off\n", &warnings);
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], std::string("b.ini:2: ") + c.warning);
    EXPECT_TRUE(c.unchanged(s)) << c.line;
    EXPECT_FALSE(s.window.pause_unfocused || s.remember_keys)
        << c.line;  // the lines around it count
  }
}

TEST(Settings, TheLastOfTwoEntriesWins) {
  std::vector<std::string> warnings;
  const Settings s = Parse("scale = 2\nwindow = 700x500\nscale = 5\nwindow =\n", &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.window.scale, 5);
  EXPECT_EQ(s.window.window_w, 0);
}

// What is written reads back the same, with no warning, whatever it holds;
// entries this version does not know survive the rewrite.
TEST(Settings, WrittenFileReadsBackTheSame) {
  Settings s;
  EXPECT_EQ(pc::FormatSettings(s).find("\nkeys ="),
            std::string::npos);  // the game's own until it has some
  std::vector<std::string> none;
  Settings changed = Parse(
      "scale = 2\nwindow = 1001x777\nfullscreen = on\nscaling = nearest\n"
      "aspect = square\nsound = off\nvolume = 0\nlanguage = en\npause_unfocused = off\n"
      "remember_keys = off\nkeys = 1 2 3 4\npad.a = 0xE01C\npad.x = 0\n"
      "submit = on\nserver = http://127.0.0.1:8080\n"
      "pad.paddle1 = 57\nfuture = 7  # from a later version\n",
      &none);
  ASSERT_EQ(none.size(), 1u);  // the unknown entry
  for (const Settings& one : {s, changed}) {
    const std::string text = pc::FormatSettings(one);
    std::vector<std::string> warnings;
    const Settings again = Parse(text, &warnings);
    EXPECT_EQ(pc::FormatSettings(again), text);
    EXPECT_EQ(warnings.size(), one.unknown.size());
  }
  EXPECT_NE(pc::FormatSettings(changed).find("\nfuture = 7  # from a later version\n"),
            std::string::npos);
  // Every entry says what it does: on the line above it, or after it on a pad's line.
  const std::string text = pc::FormatSettings(changed);
  int entries = 0, commented = 0;
  std::string before;
  for (size_t at = 0, eol; at < text.size(); at = eol + 1) {
    eol = text.find('\n', at);
    const std::string line = text.substr(at, eol - at);
    if (line.empty() || line[0] == '#' || line.rfind("future", 0) == 0) {
      before = line;
      continue;
    }
    ++entries;
    commented += line.rfind("pad.", 0) == 0 ? line.find("  # ") != std::string::npos
                                            : before.rfind("# ", 0) == 0;
    before = line;
  }
  EXPECT_EQ(entries, 13 + pc::kPadButtons - 4);  // the pad's buttons but the d-pad
  EXPECT_EQ(commented, entries);
}

// A file the player wrote keeps every line but the ones of the entries that
// change: those change in their place, what follows them on the line stays;
// an entry the file lacks comes at the end with what it does.
TEST(Settings, AChangeTouchesOnlyItsOwnLine) {
  Settings before;
  before.have_keys = true;
  const uint16_t cursor[4] = {77, 75, 72, 80};
  std::copy(cursor, cursor + 4, before.keys);
  auto with = [&](const std::function<void(Settings*)>& change) {
    Settings s = before;
    change(&s);
    return s;
  };
  const Settings keys = with([](Settings* s) {
    const uint16_t k[4] = {32, 30, 17, 31};
    std::copy(k, k + 4, s->keys);
  });
  const Settings sized = with([](Settings* s) {
    s->window.window_w = 800;
    s->window.window_h = 600;
  });
  const Settings pad = with([](Settings* s) { s->pad.scan[0] = 57; });
  const std::string kKeysComment =
      "\n# The four direction keys as scan codes, right left up down (72 up, 75 left,\n"
      "# 77 right, 80 down are the cursor keys).\n";
  struct Case {
    const char* what;
    std::string text;
    const Settings& after;
    std::string expected;
  } cases[] = {
      {"in its place, the player's note after it kept", "# mine\nkeys = 77 75 72 80  # arrows\nscale = 2\n",
       keys, "# mine\nkeys = 32 30 17 31  # arrows\nscale = 2\n"},
      {"the last of two lines, which is the one that counts",
       "keys = 1 2 3 4\n\tkeys = 77 75 72 80\n", keys, "keys = 1 2 3 4\n\tkeys = 32 30 17 31\n"},
      {"a line the game could not read is the entry's line", "keys = left right\n", keys,
       "keys = 32 30 17 31\n"},
      {"an entry the file lacks, at the end with its comment", "# mine\nscale = 2\n", keys,
       "# mine\nscale = 2\n" + kKeysComment + "keys = 32 30 17 31\n"},
      {"after a last line with no line end", "scale = 2", keys,
       "scale = 2\n" + kKeysComment + "keys = 32 30 17 31\n"},
      {"line ends of the file's own kind", "scale = 2\r\nwindow =\r\n", sized,
       "scale = 2\r\nwindow = 800x600\r\n"},
      {"an added entry with the file's line ends", "scale = 2\r\n", keys,
       "scale = 2\r\n\r\n# The four direction keys as scan codes, right left up down (72 up, 75 "
       "left,\r\n# 77 right, 80 down are the cursor keys).\r\nkeys = 32 30 17 31\r\n"},
      {"the first line after a byte-order mark", "\xEF\xBB\xBFwindow = 1000x700\n", sized,
       "\xEF\xBB\xBFwindow = 800x600\n"},
      {"an entry changed elsewhere that this run did not change stays",
       "volume = 20\nkeys = 77 75 72 80\n", keys, "volume = 20\nkeys = 32 30 17 31\n"},
      {"a pad's button, added as its own line says what it presses", "scale = 2\n", pad,
       "scale = 2\npad." + std::string(pc::PadButtonName(0)) + " = 57  # a key of your own\n"},
      {"nothing changed, nothing touched", "# mine\n\nscale=2 # small\n", before,
       "# mine\n\nscale=2 # small\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string updated = pc::UpdateSettings(c.text, before, c.after);
    EXPECT_EQ(updated, c.expected);
    // What was written reads as the settings the run has now.
    std::vector<std::string> warnings;
    const Settings again = Parse(updated, &warnings);
    if (again.have_keys) {
      EXPECT_EQ(std::vector<uint16_t>(again.keys, again.keys + 4),
                std::vector<uint16_t>(c.after.keys, c.after.keys + 4));
    }
  }
}

// A byte-order mark is no part of the first entry; a file of bad lines says
// the first few and then how many more; the unknown entries kept are bounded.
TEST(Settings, AnEditorsMarkAndAFileOfJunk) {
  std::vector<std::string> warnings;
  EXPECT_EQ(Parse("\xEF\xBB\xBFscale = 5\n", &warnings).window.scale, 5);
  EXPECT_TRUE(warnings.empty());
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += "x" + std::to_string(i) + " = 1\n";
  const Settings s = Parse(junk + "scale = 7\n", &warnings);
  EXPECT_EQ(s.window.scale, 7);
  ASSERT_EQ(warnings.size(), 11u);
  EXPECT_EQ(warnings[0], "b.ini:1: unknown setting 'x0'");
  EXPECT_EQ(warnings[10], "b.ini: 99990 more lines the game cannot read");
  EXPECT_LE(s.unknown.size(), 100u);
}

TEST(Settings, CommandLineWinsForTheRun) {
  std::vector<std::string> none;
  const Settings saved =
      Parse("scale = 4\nwindow = 1000x700\nsound = on\nfullscreen = off\nlanguage = en\n", &none);
  using pc::Language;
  struct Case {
    std::vector<const char*> argv;
    int scale, window_w;
    bool fullscreen, mute;
    Language language;
  } cases[] = {
      {{"basurix"}, 4, 1000, false, false, Language::English},
      // a size asked for now, over the one left
      {{"basurix", "--scale", "2"}, 2, 0, false, false, Language::English},
      {{"basurix", "--fullscreen", "--mute"}, 4, 1000, true, true, Language::English},
      {{"basurix", "--language", "es"}, 4, 1000, false, false, Language::Spanish},
  };
  for (const Case& c : cases) {
    pc::Options o;
    std::string error;
    ASSERT_TRUE(pc::ParseOptions(static_cast<int>(c.argv.size()), c.argv.data(), &o, &error))
        << error;
    const pc::BackendOptions w = pc::WindowOptions(o, saved.window);
    EXPECT_EQ(w.scale, c.scale);
    EXPECT_EQ(w.window_w, c.window_w);
    EXPECT_EQ(w.fullscreen, c.fullscreen);
    EXPECT_EQ(w.mute, c.mute);
    EXPECT_EQ(w.language, c.language);
  }
}

// ---- Whole runs ---------------------------------------------------------------

namespace runs {

using file_io::Read;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The direction keys of the trace's first life: right, left, down, up.
std::string TracedKeys(const std::string& trace) {
  const size_t at = trace.find("\"keys\":[");
  return at == std::string::npos ? "none" : trace.substr(at + 8, trace.find(']', at) - at - 8);
}

// The keys bound on the key screen in a window are written to the player's
// settings and bound again at the next start; the command line's options are
// not written back; a headless run reads settings only from --config and
// writes none; remember_keys = off gives the cursor keys again.
TEST(SettingsRuns, KeysBoundOnTheKeyScreenComeBackAtTheNextStart) {
  namespace fs = std::filesystem;
  const std::string dir = ::testing::TempDir() + "settings_runs";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string ini = dir + "/config/basurix/basurix.ini";
  const std::vector<std::pair<std::string, std::string>> env = {
      {"XDG_CONFIG_HOME", dir + "/config"}, {"SDL_VIDEODRIVER", "dummy"}};
  // The key screen from the menu: D, A, W, S once it asks (after its fades,
  // by 540); back on the menu, the end.
  Write(dir + "/keyscreen.keys",
        "440 down 3\n441 up 3\n600 down 32\n600 up 32\n600 down 30\n600 up 30\n600 down 17\n600 up "
        "17\n"
        "600 down 31\n600 up 31\n700 quit\n");
  Write(dir + "/game.keys", "440 down 2\n441 up 2\n1000 quit\n");

  process::Result s = process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--mute",
                                         "--scale", "2", "--input", dir + "/keyscreen.keys"},
                                        env);
  ASSERT_EQ(s.status, 0) << s.err;
  const std::string saved = Read(ini);
  EXPECT_NE(saved.find("\nkeys = 32 30 17 31\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nscale = 3\n"), std::string::npos);   // --scale 2 was for that run
  EXPECT_NE(saved.find("\nsound = on\n"), std::string::npos);  // and so was --mute
  EXPECT_NE(saved.find("\nwindow =\n"), std::string::npos);

  auto headless = [&](const std::string& script, const std::vector<std::string>& more) {
    std::vector<std::string> args = {BASURIX_BINARY, "--headless", "--data",  BASURIX_DATA_DIR,
                                     "--input",      script,       "--trace", dir + "/trace"};
    args.insert(args.end(), more.begin(), more.end());
    return process::Run(args, env);
  };
  s = headless(dir + "/game.keys", {"--config", ini});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(TracedKeys(Read(dir + "/trace")), "32,30,31,17");
  // Headless: the settings directory's file is not read without --config,
  // and nothing is written, not even after the key screen.
  s = headless(dir + "/game.keys", {});
  EXPECT_EQ(TracedKeys(Read(dir + "/trace")), "77,75,80,72");
  s = headless(dir + "/keyscreen.keys", {"--config", ini});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Read(ini), saved);

  // remember_keys = off, and a line the game cannot read: one warning, the game plays.
  std::string off = saved;
  off.replace(off.find("remember_keys = on"), 18, "remember_keys = off");
  off.replace(off.find("\nscale = 3\n"), 11, "\nscale = huge\n");
  Write(ini, off);
  s = headless(dir + "/game.keys", {"--config", ini});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(TracedKeys(Read(dir + "/trace")), "77,75,80,72");
  const size_t line = std::count(off.begin(), off.begin() + off.find("scale = huge"), '\n') + 1;
  EXPECT_EQ(s.err,
            "basurix: " + ini + ":" + std::to_string(line) + ": scale wants 1..16, not 'huge'\n");

  // A --config file that is not there is a mistake in a tool's run.
  s = headless(dir + "/game.keys", {"--config", dir + "/none.ini"});
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.err,
            "basurix: cannot read settings " + dir + "/none.ini: No such file or directory\n");
  fs::remove_all(dir);
}

// A file the player wrote by hand: a window run that changes nothing writes
// nothing; the key screen changes the keys' line and no other.
TEST(SettingsRuns, AHandWrittenFileKeepsEveryLineItsPlayerWrote) {
  namespace fs = std::filesystem;
  const std::string dir = ::testing::TempDir() + "settings_by_hand";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string ini = dir + "/c.ini";
  const std::string mine = "# my own note\nscale = 2\nkeys = 77 75 72 80\n";
  Write(ini, mine);
  Write(dir + "/keyscreen.keys",
        "440 down 3\n441 up 3\n600 down 32\n600 up 32\n600 down 30\n600 up 30\n600 down 17\n600 up "
        "17\n600 down 31\n600 up 31\n700 quit\n");
  auto window = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--mute",
                                     "--config", ini};
    args.insert(args.end(), more.begin(), more.end());
    return process::Run(args, {{"SDL_VIDEODRIVER", "dummy"}});
  };
  struct stat antes {};
  ASSERT_EQ(stat(ini.c_str(), &antes), 0);
  process::Result s = window({"--frames", "100"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Read(ini), mine);
  struct stat despues {};
  ASSERT_EQ(stat(ini.c_str(), &despues), 0);
  EXPECT_EQ(despues.st_ino, antes.st_ino) << "written again with nothing changed";

  s = window({"--input", dir + "/keyscreen.keys"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(Read(ini), "# my own note\nscale = 2\nkeys = 32 30 17 31\n");
  fs::remove_all(dir);
}

// `language = en` in the settings plays the game in English, as --language
// en does; --language es wins over it for the run.
TEST(SettingsRuns, TheSettingsLanguageIsTheGamesAndTheCommandLineWins) {
  namespace fs = std::filesystem;
  const std::string dir = ::testing::TempDir() + "settings_language";
  fs::remove_all(dir);
  fs::create_directories(dir);
  Write(dir + "/en.ini", "language = en\n");
  auto menu = [&](const std::string& name, std::vector<std::string> more) {
    const std::string png = dir + "/" + name + ".png";
    std::vector<std::string> args = {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR,
                                     "--frames", "430", "--screenshot", "420:" + png};
    args.insert(args.end(), more.begin(), more.end());
    const process::Result s = process::Run(args);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "") << name;
    return Read(png);
  };
  const std::string es = menu("es", {}), en = menu("en", {"--language", "en"});
  ASSERT_FALSE(es.empty());
  EXPECT_NE(en, es);
  EXPECT_EQ(menu("ini", {"--config", dir + "/en.ini"}), en);
  EXPECT_EQ(menu("ini_es", {"--config", dir + "/en.ini", "--language", "es"}), es);
  fs::remove_all(dir);
}

}  // namespace runs

}  // namespace
