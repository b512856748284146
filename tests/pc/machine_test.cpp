/*
 * Checks the machine on its own, with no window: a key script's text becomes events, and the
 * retrace waits and polls hand those to the key handler as scan code bytes. The handler here
 * gathers the bytes in one buffer, so each check compares all that has come in since the test
 * began. The same retrace count also times screenshots, speaker log entries and the end of a run.
 * The remaining tests cover pixels, written PNG files and the lookup of data files. The machine's
 * state is global, so it is reset before and after each test.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "pc/backend.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"

namespace {

std::vector<uint8_t> received;
void Capture(uint8_t b) { received.push_back(b); }

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    received.clear();
  }
  void TearDown() override { pc::Reset(); }
  // A failed ASSERT here leaves only this helper, not the calling test, which then goes on without
  // the script. Events are handed over only when the whole text parses.
  void Script(const std::string& text) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(pc::ParseScript(text, "t.keys", &ev, &error)) << error;
    pc::SetScript(ev);
  }
};

TEST_F(Machine, ScriptErrorsNameFileAndLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"0 down 1\nx down 2\n", "t.keys:2: bad retrace number 'x'"},
      {"5 down\n", "t.keys:1: missing scan code"},
      {"5 press 3\n", "t.keys:1: unknown event 'press'"},
      {"5 down 200\n", "t.keys:1: bad scan code '200' (1..127, or 0xE0nn for an extended key)"},
      {"5 down 0\n", "t.keys:1: bad scan code '0' (1..127, or 0xE0nn for an extended key)"},
      {"5 up 3 4\n", "t.keys:1: unexpected '4'"},
      {"9 down 3\n\n# late\n4 up 3\n", "t.keys:4: retrace 4 comes before the line above"},
      {"-1 quit\n", "t.keys:1: bad retrace number '-1'"},
      {"+1 quit\n", "t.keys:1: bad retrace number '+1'"},
      {"0x10 quit\n", "t.keys:1: bad retrace number '0x10'"},
      {"18446744073709551616 quit\n", "t.keys:1: retrace number too large '18446744073709551616'"},
      {"5 down 010x\n", "t.keys:1: bad scan code '010x' (1..127, or 0xE0nn for an extended key)"},
      {"5 down 0xE080\n", "t.keys:1: bad scan code '0xE080' (1..127, or 0xE0nn for an extended key)"},
      {std::string("5 do\0wn 3\n", 10), "t.keys:1: unknown event 'do\\x00wn'"},
      {"5 \x7f\x01\n", "t.keys:1: unknown event '\\x7F\\x01'"},
      {"5 " + std::string(100, 'q') + "\n", "t.keys:1: unknown event '" + std::string(40, 'q') + "...'"},
      {"5\n", "t.keys:1: missing event"},
      {"5 pad\n", "t.keys:1: missing pad event (down, up or axis)"},
      {"5 pad press a\n", "t.keys:1: unknown pad event 'press' (down, up or axis)"},
      {"5 pad down\n", "t.keys:1: missing pad button"},
      {"5 pad up A\n", "t.keys:1: unknown pad button 'A'"},
      {"5 pad down a b\n", "t.keys:1: unexpected 'b'"},
      {"5 pad axis leftz 3\n", "t.keys:1: unknown pad axis 'leftz'"},
      {"5 pad axis leftx\n", "t.keys:1: missing axis value"},
      {"5 pad axis leftx 32768\n", "t.keys:1: bad axis value '32768' (-32768..32767)"},
      {"5 pad axis leftx -32769\n", "t.keys:1: bad axis value '-32769' (-32768..32767)"},
      {"5 pad axis leftx -\n", "t.keys:1: bad axis value '-' (-32768..32767)"},
      {"5 pad axis leftx +5\n", "t.keys:1: bad axis value '+5' (-32768..32767)"},
      {"5 pad axis leftx 1 2\n", "t.keys:1: unexpected '2'"},
  };
  for (const Case& c : cases) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    EXPECT_FALSE(pc::ParseScript(c.text, "t.keys", &ev, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Machine, ScriptReadsCommentsHexAndExtendedKeys) {
  std::vector<pc::ScriptEvent> ev;
  std::string error;
  // One text mixes the accepted forms: trailing comment, blank line, CR LF ending, tab as
  // separator, 0x and 0X, leading zeros. Retraces still have to go up: 0, 3, 4, 7, 8, then the
  // largest 64-bit value.
  ASSERT_TRUE(pc::ParseScript("# start\n0 down 0x1C  # enter\n\n3 up 28\r\n4\tdown 0xE048\n007 quit\n"
                              "8 down 010\n18446744073709551615 up 0X0a\n",
                              "k", &ev, &error))
      << error;
  // The comment line and the blank line yield no event, so the indices below count only the six
  // real ones.
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].code, 28);
  EXPECT_EQ(ev[4].code, 10);  // a leading 0 is no octal
  EXPECT_EQ(ev[5].retrace, UINT64_MAX);
  EXPECT_EQ(ev[5].code, 10);
  EXPECT_EQ(ev[1].kind, pc::ScriptEvent::Up);
  EXPECT_EQ(ev[2].code, 0xE048);
  EXPECT_EQ(ev[3].kind, pc::ScriptEvent::QuitEv);
  EXPECT_EQ(ev[3].retrace, 7u);
}

// Scan codes at both ends of their ranges: 1..127 for a key, 0xE001..0xE07F
// for an extended one; a release of 127 is the byte 0xFF.
TEST_F(Machine, ScriptTakesScanCodesToTheEndsOfTheirRanges) {
  const struct {
    const char* code;
    bool taken;
  } cases[] = {
      {"0", false},      {"1", true},       {"127", true},     {"0x7F", true},
      {"128", false},    {"0xE000", false}, {"0xE001", true},  {"0xE07F", true},
      {"0xE080", false}, {"0x80", false},   {"0xDFFF", false},
  };
  for (const auto& c : cases) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    EXPECT_EQ(pc::ParseScript(std::string("0 down ") + c.code + "\n", "k", &ev, &error), c.taken)
        << c.code << ": " << error;
  }
  pc::SetKeyHandler(Capture);
  // All three events are due at 0, so one wait brings them all. The extended code 0xE07F leaves as
  // two bytes, the prefix 0xE0 and then 0x7F.
  Script("0 down 127\n0 up 127\n0 down 0xE07F\n");
  pc::WaitRetrace();
  EXPECT_EQ(received, (std::vector<uint8_t>{127, 0xFF, 0xE0, 0x7F}));
}

TEST_F(Machine, EventsArriveWhenTheirRetraceWaitReturns) {
  pc::SetKeyHandler(Capture);
  // The first wait raises the count from 0 to 1 and delivers what is due by then; the second
  // reaches 2 and delivers both events marked 2, in script order. An extended key sends its prefix
  // byte first.
  Script("0 down 30\n2 up 30\n2 down 0xE04B\n");
  pc::WaitRetrace();  // 1: what was due at 0
  EXPECT_EQ(received, (std::vector<uint8_t>{30}));
  pc::WaitRetrace();  // 2
  EXPECT_EQ(received, (std::vector<uint8_t>{30, 30 | 0x80, 0xE0, 0x4B}));
}

// A script's pad goes through the same mapping as a real one: the d-pad
// presses the bound keys, the buttons the mapped ones.
TEST_F(Machine, PadEventsPressTheKeysAPadWould) {
  // Right, left, up, down, the order of the hooks' keys. So dpright sends 32, and lefty at -32768,
  // which is up, sends 17.
  uint16_t bound[4] = {32, 30, 17, 31};
  pc::GameHooks hooks;
  for (int k = 0; k < 4; ++k) hooks.keys[k] = &bound[k];
  pc::SetGameHooks(hooks);
  pc::SetKeyHandler(Capture);
  Script("0 pad down dpright\n0 pad axis lefty -32768\n2 pad up dpright\n2 pad axis lefty 0\n"
         "2 pad down a\n");
  pc::WaitRetrace();  // 1: what was due at 0
  EXPECT_EQ(received, (std::vector<uint8_t>{32, 17}));
  pc::WaitRetrace();
  EXPECT_EQ(received, (std::vector<uint8_t>{32, 17, 32 | 0x80, 17 | 0x80, 2}));
  // The hooks point into this test's local array, so they are taken out before it goes out of
  // scope.
  pc::SetGameHooks(pc::GameHooks());
}

// An event that is due while no handler is set is kept, not dropped: two waits pass without a
// byte, and the first wait after the handler is set delivers it.
TEST_F(Machine, NoFeedWithoutHandlerEventsWait) {
  Script("0 down 5\n");
  pc::WaitRetrace();
  pc::WaitRetrace();
  EXPECT_TRUE(received.empty());
  pc::SetKeyHandler(Capture);
  pc::WaitRetrace();
  EXPECT_EQ(received, (std::vector<uint8_t>{5}));
}

// With nothing due, a poll takes the next event from ahead, so a loop that polls without waiting
// for a retrace still gets its keys. The retrace count stays at 0 although the events are marked
// 100 and 500. Once no event is left, the next poll throws Quit.
TEST_F(Machine, PollDeliversTheNextEventAtOnceAndQuitsWhenTheScriptIsOver) {
  pc::SetKeyHandler(Capture);
  Script("100 down 2\n500 down 3\n");
  pc::PollKeys();
  EXPECT_EQ(received, (std::vector<uint8_t>{2}));
  EXPECT_EQ(pc::Retraces(), 0u);
  pc::PollKeys();
  EXPECT_EQ(received, (std::vector<uint8_t>{2, 3}));
  EXPECT_THROW(pc::PollKeys(), pc::Quit);
}

TEST_F(Machine, PollTakesWhatIsDueBeforeReachingAhead) {
  pc::SetKeyHandler(Capture);
  Script("0 down 2\n0 down 3\n100 down 4\n100 up 4\n");
  pc::PollKeys();  // both due at retrace 0, and nothing more
  EXPECT_EQ(received, (std::vector<uint8_t>{2, 3}));
  pc::PollKeys();  // nothing due: one event from ahead
  EXPECT_EQ(received, (std::vector<uint8_t>{2, 3, 4}));
  pc::WaitRetrace();  // a taken event is not delivered again; retrace 100 is far
  EXPECT_EQ(received, (std::vector<uint8_t>{2, 3, 4}));
  pc::PollKeys();
  EXPECT_EQ(received, (std::vector<uint8_t>{2, 3, 4, 4 | 0x80}));
  // Only the single wait counted; the three polls moved events along but not the clock.
  EXPECT_EQ(pc::Retraces(), 1u);
}

TEST_F(Machine, QuitEventAndFrameLimitEndTheRun) {
  Script("3 quit\n");
  pc::SetKeyHandler(Capture);
  pc::WaitRetrace();
  pc::WaitRetrace();
  // The quit is marked 3, so two waits return normally and the third throws.
  EXPECT_THROW(pc::WaitRetrace(), pc::Quit);

  // Reset starts the count again from 0, so the limit of 2 is met on the second wait below. The
  // retrace that ends the run is counted too.
  pc::Reset();
  pc::SetFrameLimit(2);
  pc::WaitRetrace();
  EXPECT_THROW(pc::WaitRetrace(), pc::Quit);
  EXPECT_EQ(pc::Retraces(), 2u);
}

TEST_F(Machine, SpeakerUsesTheTimerChipsFrequency) {
  // Unasked, no change is kept.
  pc::Sound(440);
  pc::NoSound();
  EXPECT_TRUE(pc::SpeakerLog().empty());
  pc::KeepSpeakerLog(true);
  // The chip divides its 1193182 Hz clock by a whole number. 1193182 / 1000 is 1193.18, cut to
  // 1193, so the tone logged is about 1000.15 Hz and not the 1000 asked for.
  pc::Sound(1000);  // divisor 1193
  ASSERT_EQ(pc::SpeakerLog().size(), 1u);
  EXPECT_DOUBLE_EQ(pc::SpeakerLog().back().second, 1193182.0 / 1193);
  pc::WaitRetrace();
  pc::Sound(1000);  // no change, no new entry
  pc::Sound(300);   // divisor 3977
  pc::NoSound();
  const auto& log = pc::SpeakerLog();
  // Entries pair the retrace count with the frequency: 1000 Hz at 0, then 300 Hz and silence both
  // at 1. Silence is logged as frequency 0.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].first, 0u);
  EXPECT_EQ(log[1].first, 1u);
  EXPECT_DOUBLE_EQ(log[1].second, 1193182.0 / 3977);
  EXPECT_EQ(log[2].second, 0.0);
}

TEST_F(Machine, SnapshotExpandsSixBitColours) {
  pc::SetMode(pc::Mode::Graphics);
  // The DAC takes 0..63 per channel, while a snapshot pixel is 0xRRGGBB with 0..255 per channel.
  // Colour 7 is set here and then put in the top left pixel.
  pc::SetDac(7, 63, 32, 0);
  pc::FrameBuffer()[0] = 7;
  int w, h;
  std::vector<uint32_t> px = pc::Snapshot(&w, &h);
  ASSERT_EQ(w * h, 64000);
  EXPECT_EQ(px[0], 0xFF8200u);  // 63 -> 255, 32 -> 130 (129.5 rounded)
  pc::SetMode(pc::Mode::Text);
  EXPECT_EQ(pc::Snapshot(&w, &h)[0], 0u);
}

TEST_F(Machine, ScreenshotsAreTakenAtTheirRetraceAndRepeatByteForByte) {
  std::string dir = ::testing::TempDir();
  // Each run starts from Reset, so both go through the same states. The shot is asked for before
  // the colour is set and is taken only at retrace 2. The loop's offset i * 321 is row i, column
  // i, so the picture changes with each frame.
  auto run = [&](const std::string& name) {
    pc::Reset();
    pc::SetMode(pc::Mode::Graphics);
    pc::AddScreenshot(2, dir + name);
    pc::SetDac(1, 10, 20, 30);
    for (int i = 0; i < 3; ++i) {
      pc::FrameBuffer()[i * 321] = 1;
      pc::WaitRetrace();
    }
    std::ifstream f(dir + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  std::string a = run("a.png"), b = run("b.png");
  ASSERT_GT(a.size(), 8u);
  EXPECT_EQ(a.substr(1, 3), "PNG");
  // Equal bytes mean that nothing that differs between runs, such as a time, gets into the file.
  EXPECT_EQ(a, b);
}

// A screenshot read back gives every pixel as it was, each channel in its place.
TEST_F(Machine, ScreenshotsReadBackPixelForPixel) {
  std::vector<uint32_t> px(320 * 200);
  // The multiplier is odd, so its products differ in their low 24 bits for all 64000 pixels, and a
  // swapped pixel or row would show. Channels differ as well: pixel 1 is 0x3779B1, so red and blue
  // in each other's place would show.
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = (static_cast<uint32_t>(i) * 0x9E3779B1u) & 0xFFFFFFu;
  const std::string path = ::testing::TempDir() + "readback.png";
  ASSERT_TRUE(pc::WritePng(path, px.data(), 320, 200));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint32_t> back;
  uint32_t w = 0, h = 0;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    // Expanding turns palette entries into 8-bit red, green and blue. The info has to be updated
    // afterwards, since the row size below must be that of the expanded row: 320 * 3 = 960 bytes.
    png_set_expand(png);
    png_read_update_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    std::vector<png_byte> fila(png_get_rowbytes(png, info));
    for (uint32_t y = 0; y < h; ++y) {
      png_read_row(png, fila.data(), nullptr);
      // The bytes come red first and are packed back into 0xRRGGBB, the form the source pixels
      // have.
      for (uint32_t x = 0; x < w; ++x)
        back.push_back(uint32_t{fila[3 * x]} << 16 | fila[3 * x + 1] << 8 | fila[3 * x + 2]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 200u);
  EXPECT_EQ(back, px);
}

TEST_F(Machine, DataFilesMatchCaseInsensitively) {
  std::string dir = ::testing::TempDir() + "datacase";
  std::string mk = "mkdir -p " + dir;
  ASSERT_EQ(std::system(mk.c_str()), 0);
  { std::ofstream(dir + "/NIVEL.pal") << "x"; }
  pc::SetDataDir(dir);
  // The path comes back with the file's spelling on disk, not the one asked for.
  EXPECT_EQ(pc::DataPath("nivel.PAL"), dir + "/NIVEL.pal");
  FILE* f = pc::OpenData("Nivel.Pal", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(pc::OpenData("missing.raw", "rb", true), nullptr);
  // A name that matches no file is kept as given, inside the data directory, so a new file can be
  // created under it.
  EXPECT_EQ(pc::DataPath("new.sco"), dir + "/new.sco");
}

// In English a data file is read from its English twin (".en" before the
// extension, of any case) when there is one that is a plain file, else as
// it is, with nothing said; a file missing in both is said by its own name.
TEST_F(Machine, InEnglishDataFilesAreReadFromTheirEnglishTwins) {
  const std::string dir = ::testing::TempDir() + "datalang";
  // The twin muerte1.en.raw is made as a directory, which must not be taken for a data file.
  // Clearing first keeps files left by an earlier run from changing the lookup.
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/muerte1.en.raw").c_str()), 0);
  { std::ofstream(dir + "/Present.RAW") << "es"; }
  { std::ofstream(dir + "/present.en.raw") << "en"; }
  { std::ofstream(dir + "/nave1.raw") << "es"; }
  { std::ofstream(dir + "/muerte1.raw") << "es"; }
  pc::SetDataDir(dir);
  // The files hold their language as text, so what is read tells which of the twins was opened.
  auto read = [](const char* name) {
    FILE* f = pc::OpenData(name, "rb");
    if (!f) return std::string("none");
    char b[8] = {};
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    return std::string(b, n);
  };
  const struct {
    pc::Language language;
    const char* name;
    const char* read;
  } cases[] = {
      {pc::Language::Spanish, "Present.RAW", "es"}, {pc::Language::English, "Present.RAW", "en"},
      {pc::Language::English, "nave1.raw", "es"},   {pc::Language::English, "muerte1.raw", "es"},
      {pc::Language::English, "fondo.RAW", "none"},
  };
  for (const auto& c : cases) {
    pc::SetDataLanguage(c.language);
    // The error output is captured for each read by itself: falling back to the plain file must
    // print nothing, and a missing file exactly one line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(c.name), c.read) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string(c.read) == "none"
                        ? "basurix: data file " + std::string(c.name) + " not found in " + dir + "\n"
                        : "")
        << c.name;
  }
  pc::Reset();  // back to the game's own language
  // The last case left English set, so reading "es" here shows that Reset put Spanish back.
  pc::SetDataDir(dir);
  EXPECT_EQ(read("Present.RAW"), "es");
  std::filesystem::remove_all(dir);
}

}  // namespace
