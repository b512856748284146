// The window backend on SDL's own stand-ins: a window without a screen and a
// sound card that writes its samples to a file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/pad.h"
#include "backends/sdl/sdl_backend.h"
#include "pc/speaker_notes.h"

namespace {

std::vector<uint8_t> g_bytes;
void Capture(uint8_t b) { g_bytes.push_back(b); }

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    audio_file_ = ::testing::TempDir() + "basurix_speaker_" + std::to_string(getpid()) + ".raw";
    std::remove(audio_file_.c_str());
    setenv("SDL_DISKAUDIOFILE", audio_file_.c_str(), 1);
    pc::Reset();
    g_bytes.clear();
  }
  void TearDown() override {
    pc::SetBackend(nullptr);
    backend_.reset();
    pc::Reset();
    std::remove(audio_file_.c_str());
  }
  void Open(bool mute, int volume = 100) {
    std::string error;
    pc::BackendOptions o;
    o.scale = 1;
    o.mute = mute;
    o.volume = volume;
    backend_ = pc::sdl::Create(o, pc::MachineHost(), &error);
    ASSERT_TRUE(backend_) << error;
    pc::SetBackend(backend_.get());
    pc::SetMode(pc::Mode::Graphics);
    pc::SetKeyHandler(Capture);
  }
  static void Key(SDL_Scancode key, bool down, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  std::vector<float> Samples() {
    std::ifstream in(audio_file_, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
  }

  std::string audio_file_;
  std::unique_ptr<pc::Backend> backend_;
};

TEST_F(Backend, KeysBecomeSetOneBytes) {
  Open(true);
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, true, true);  // auto-repeat: the make code again
  Key(SDL_SCANCODE_A, false);
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_F13, true);  // not on the keyboard: nothing
  pc::WaitRetrace();
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0xE0, 0x4B, 0xE0, 0xCB}));
}

// The window's keys (Alt+Enter, F12) never reach the game in play, not even
// the Alt, unless the player steers with it.
TEST_F(Backend, TheWindowsKeysStayOutOfTheGame) {
  uint16_t keys[4] = {77, 75, 72, 80};
  pc::GameHooks hooks;
  for (int k = 0; k < 4; ++k) hooks.keys[k] = &keys[k];
  for (bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "Alt bound as up" : "Alt not bound");
    pc::Reset();
    g_bytes.clear();
    keys[2] = bound ? 56 : 72;
    pc::SetGameHooks(hooks);
    Open(true);
    Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, true, true, KMOD_LALT);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_RETURN, true, true);  // still the same press
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_F12, false);
    Key(SDL_SCANCODE_RALT, true, false, KMOD_RALT);  // an Alt alone
    Key(SDL_SCANCODE_RALT, false);
    Key(SDL_SCANCODE_RETURN, true);  // a new press, without Alt
    Key(SDL_SCANCODE_RETURN, false);
    pc::WaitRetrace();
    if (bound)
      EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x38, 0xB8, 0xE0, 0x38, 0xE0, 0xB8, 0x1C, 0x9C}));
    else
      EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1C, 0x9C}));
    pc::SetBackend(nullptr);
    backend_.reset();
  }
  pc::SetGameHooks(pc::GameHooks());  // the keys were this test's own
}

// In a key wait (the game's own pause, the key screen, the name entry) an
// Alt waits for the next key: Alt+Enter is the host's and never ends the
// wait; an Alt alone, or with another key, still reaches the game.
TEST_F(Backend, AltEnterNeverEndsAKeyWait) {
  Open(true);
  pc::PollKeys();  // waiting for a key
  Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_LALT, true, true, KMOD_LALT);
  pc::PollKeys();
  Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
  Key(SDL_SCANCODE_LALT, false);
  pc::PollKeys();
  EXPECT_TRUE(g_bytes.empty());
  Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);  // alone: at its release
  pc::PollKeys();
  EXPECT_TRUE(g_bytes.empty());
  Key(SDL_SCANCODE_LALT, false);
  Key(SDL_SCANCODE_RALT, true, false, KMOD_RALT);  // with another key: before it
  Key(SDL_SCANCODE_A, true, false, KMOD_RALT);
  for (int i = 0; i < 4; ++i) pc::PollKeys();  // one key a poll
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x38, 0xB8, 0xE0, 0x38, 0x1E}));
  g_bytes.clear();
  Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);  // held when the game plays on: the window's
  pc::PollKeys();
  pc::WaitRetrace();
  Key(SDL_SCANCODE_LALT, false);
  pc::WaitRetrace();
  EXPECT_TRUE(g_bytes.empty());
}

// The window minimised holds the game in its wait: no press reaches it then,
// but every release does, those that come before the wait holds and those
// that come while it holds, so that no key is still down when play goes on.
TEST_F(Backend, TheWindowsPauseLetsEveryReleaseThrough) {
  auto window = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  Open(true);
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_S, true);
  window(SDL_WINDOWEVENT_MINIMIZED);
  Key(SDL_SCANCODE_A, false);
  Key(SDL_SCANCODE_A, true);
  // The rest comes while the pause holds the wait below.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Key(SDL_SCANCODE_LEFT, false);
    Key(SDL_SCANCODE_F, true);
    Key(SDL_SCANCODE_S, false);
    window(SDL_WINDOWEVENT_RESTORED);
  });
  pc::WaitRetrace();
  later.join();
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E, 0xE0, 0x4B, 0x1F, 0x9E, 0xE0, 0xCB, 0x9F}));
  g_bytes.clear();
  Key(SDL_SCANCODE_G, true);  // and presses again after it
  pc::WaitRetrace();
  pc::WaitRetrace();
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x22}));
}

std::vector<uint32_t> PngPixels(const std::string& path, int* w, int* h) {
  std::vector<uint32_t> px;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return px;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);  // a palette picture as RGB
    png_read_update_info(png, info);
    *w = static_cast<int>(png_get_image_width(png, info));
    *h = static_cast<int>(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (int y = 0; y < *h; ++y) {
      png_read_row(png, row.data(), nullptr);
      for (int x = 0; x < *w; ++x)
        px.push_back(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return px;
}

// F12 is the host's: the picture as shown goes to the player's screenshots,
// named by the time, and the game never hears the key; a name taken gets a
// number. The names of these few seconds are taken beforehand, so the test
// does not hang on which second the presses fall in.
TEST_F(Backend, ScreenshotKeyWritesThePictureAsShown) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(std::getenv("XDG_DATA_HOME")) / "basurix/screenshots";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto stamp = [](std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char s[32];
    std::strftime(s, sizeof s, "%Y%m%d-%H%M%S", &local);
    return std::string(s);
  };
  std::set<std::string> taken;
  const std::time_t now = std::time(nullptr);
  for (int k = 0; k < 4; ++k) {
    taken.insert("basurix-" + stamp(now + k) + ".png");
    std::ofstream(dir / *taken.rbegin()) << "taken";
  }
  Open(true);
  pc::SetDac(5, 63, 0, 21);
  for (int i = 0; i < pc::kScreenBytes; i += 7) pc::FrameBuffer()[i] = 5;
  for (int press = 0; press < 2; ++press) {
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_F12, true, true);  // its auto-repeat takes none
    Key(SDL_SCANCODE_F12, false);
    pc::WaitRetrace();
  }
  EXPECT_TRUE(g_bytes.empty());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (!taken.count(n)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  // basurix-YYYYMMDD-HHMMSS-N.png: the second of a name taken, numbered 2,
  // and 3 when both presses fell in the same second.
  for (const std::string& n : names) {
    ASSERT_EQ(n.size(), std::string("basurix-20250101-120000-2.png").size()) << n;
    EXPECT_TRUE(taken.count(n.substr(0, n.size() - 6) + ".png")) << n;
  }
  EXPECT_EQ(names[0].substr(names[0].size() - 6), "-2.png");
  if (names[0].substr(0, 23) == names[1].substr(0, 23)) {
    EXPECT_EQ(names[1].substr(23), "-3.png");
  }
  int w = 0, h = 0;
  std::vector<uint32_t> shown = pc::Snapshot(&w, &h);
  for (const std::string& n : names) {
    int pw = 0, ph = 0;
    EXPECT_EQ(PngPixels((dir / n).string(), &pw, &ph), shown) << n;
    EXPECT_EQ(pw * ph, 64000);
  }
  fs::remove_all(dir);
}

// SDL's own virtual gamepad, plugged in while the game runs: its d-pad
// presses the bound keys and its buttons the mapped ones; unplugged, nothing
// stays held.
TEST_F(Backend, GamepadsPlugInAndPressKeys) {
  uint16_t bound[4] = {32, 30, 17, 31};
  pc::GameHooks hooks;
  for (int k = 0; k < 4; ++k) hooks.keys[k] = &bound[k];
  pc::SetGameHooks(hooks);
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);  // a window without a screen has no focus
  Open(true);
  pc::WaitRetrace();  // the first frame is up: the gamepads are looked for
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(device);
  ASSERT_TRUE(joy);
  pc::WaitRetrace();
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  pc::WaitRetrace();
  pc::WaitRetrace();
  // In the order SDL reports them, which is its own.
  auto sorted = [] {
    std::vector<uint8_t> v = g_bytes;
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(), (std::vector<uint8_t>{2, 32}));
  g_bytes.clear();
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  pc::WaitRetrace();
  pc::WaitRetrace();
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{31}));
  g_bytes.clear();
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(device);
  pc::WaitRetrace();
  pc::WaitRetrace();
  EXPECT_EQ(sorted(), (std::vector<uint8_t>{2 | 0x80, 31 | 0x80, 32 | 0x80}));
  pc::SetGameHooks(pc::GameHooks());
  unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
}

// The names the settings and the scripts use are SDL's own.
TEST(PadNames, AreSdlsButtonsAndAxes) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    EXPECT_STREQ(pc::PadButtonName(b),
                 SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)));
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    EXPECT_STREQ(pc::PadAxisName(a),
                 SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a)));
  EXPECT_EQ(SDL_CONTROLLER_BUTTON_MAX, pc::kPadButtons);
  EXPECT_EQ(SDL_CONTROLLER_AXIS_MAX, pc::kPadAxes);
}

// Full screen switched by Alt+Enter: at exit the settings hear of it, with
// the window's size out of full screen unchanged.
TEST_F(Backend, TellsTheWindowAsThePlayerLeftIt) {
  Open(true);
  EXPECT_FALSE(backend_->Window().toggled);
  EXPECT_FALSE(backend_->Window().resized);
  Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
  pc::WaitRetrace();
  const pc::WindowState w = backend_->Window();
  EXPECT_TRUE(w.toggled);
  EXPECT_TRUE(w.fullscreen);
  EXPECT_FALSE(w.resized);
  EXPECT_EQ(w.w, 320);
  EXPECT_EQ(w.h, 240);
}

TEST_F(Backend, ClosingTheWindowQuits) {
  Open(true);
  pc::WaitRetrace();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_THROW(pc::PollKeys(), pc::Quit);
}

// Never faster than the game's own 70.086 Hz clock, whatever the display
// does. The median of the frames' lengths: a frame the machine was too busy
// to start on time is caught up by the next ones, which is the clock's rule,
// and must not fail the test.
TEST_F(Backend, PacesTheFrames) {
  Open(true);
  pc::WaitRetrace();
  std::vector<double> frames;
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < 35; ++i) {
    pc::WaitRetrace();
    const auto now = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double>(now - t).count());
    t = now;
  }
  std::sort(frames.begin(), frames.end());
  EXPECT_GT(frames[frames.size() / 2], 0.9 / pc::kRetraceHz);
}

TEST_F(Backend, SpeakerToneReachesTheSoundCard) {
  Open(false);
  pc::Sound(440);  // the timer chip makes it 1193182 / 2711 = 440.13 Hz
  for (int i = 0; i < 50; ++i) pc::WaitRetrace();
  pc::NoSound();
  for (int i = 0; i < 10; ++i) pc::WaitRetrace();
  pc::SetBackend(nullptr);
  backend_.reset();

  std::vector<float> v = Samples();
  ASSERT_GT(v.size(), 24000u);  // 0.6 s at 48 kHz, less what was still queued
  // The tone, past the first 50 ms: rising zero crossings and level.
  size_t first = 0, last = 0;
  int rises = 0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 2400; i < 24000; ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (!rises) first = i;
      last = i;
      ++rises;
    }
    sum += double(v[i]) * v[i];
    ++n;
  }
  ASSERT_GT(rises, 100);
  double hz = (rises - 1) * 48000.0 / double(last - first);
  EXPECT_NEAR(hz, 440.13, 1.0);
  double dbfs = 10 * std::log10(sum / double(n));
  EXPECT_GT(dbfs, -21);
  EXPECT_LT(dbfs, -17);
  // And then silence.
  double tail = 0;
  for (size_t i = v.size() - 2400; i < v.size(); ++i)
    tail = std::max(tail, std::fabs(double(v[i])));
  EXPECT_LT(tail, 1e-3);
}

// The settings' volume: a quarter of the amplitude, 12 dB under the tone above.
TEST_F(Backend, VolumeScalesTheSpeaker) {
  Open(false, 25);
  pc::Sound(440);
  for (int i = 0; i < 50; ++i) pc::WaitRetrace();
  pc::SetBackend(nullptr);
  backend_.reset();
  const std::vector<float> v = Samples();
  ASSERT_GT(v.size(), 24000u);
  double sum = 0;
  for (size_t i = 2400; i < 24000; ++i) sum += double(v[i]) * v[i];
  const double dbfs = 10 * std::log10(sum / 21600);
  EXPECT_GT(dbfs, -33);
  EXPECT_LT(dbfs, -29);
}

// What the sound card got, as the game's passes play one-frame notes parted
// by one-frame silences: each note its frame long and two frames after the
// one before, whatever the card's block (SDL's disk stand-in asks for them
// by its own clock, which is a sleep).
TEST_F(Backend, EachNoteLastsItsFrame) {
  Open(false);
  for (int i = 0; i < 20; ++i) pc::WaitRetrace();  // the sound card is open
  const unsigned hz[] = {1000, 900, 800, 700, 600, 500, 400, 300, 1200, 200};
  for (int round = 0; round < 3; ++round)
    for (unsigned h : hz) {
      pc::Sound(h);
      pc::WaitRetrace();
      pc::NoSound();
      pc::WaitRetrace();
    }
  for (int i = 0; i < 20; ++i) pc::WaitRetrace();
  pc::SetBackend(nullptr);
  backend_.reset();

  const std::vector<float> v = Samples();
  const std::vector<speaker_notes::Note> notes = speaker_notes::Notes(v, 48000);
  // A pass that runs later than the sound's margin (a machine busy with
  // other tests) plays its note at once, a few milliseconds late, or, when
  // its silence came late too, not at all: a note or two of the thirty may
  // be so; a block's worth of error on every note would be all of them.
  ASSERT_GE(notes.size(), 28u);
  ASSERT_LE(notes.size(), 30u);
  const double frame_ms = 1000 / pc::kRetraceHz;
  int on_time = 0;
  for (size_t i = 1; i < notes.size(); ++i) {
    const double length = (notes[i].end - notes[i].onset) / 48.0;
    const double apart = (notes[i].onset - notes[i - 1].onset) / 48.0;
    if (std::fabs(length - frame_ms) <= 1.0 && std::fabs(apart - 2 * frame_ms) <= 1.0) ++on_time;
  }
  EXPECT_GE(on_time, 25) << "of " << notes.size() - 1 << " notes on time, each its frame long";
}

}  // namespace
