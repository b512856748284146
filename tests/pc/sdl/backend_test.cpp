// The window backend on SDL's own stand-ins: a window without a screen and a
// sound card that writes its samples to a file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/sdl/sdl_backend.h"

namespace {

std::vector<uint8_t> g_bytes;
void Capture(uint8_t b) { g_bytes.push_back(b); }

// Runs the real window backend under the machine. SDL picks its drivers from the environment when
// it starts, so the variables are set before a test calls Open.
class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The process id keeps test processes running side by side from writing to the same file.
    audio_file_ = ::testing::TempDir() + "basurix_speaker_" + std::to_string(getpid()) + ".raw";
    std::remove(audio_file_.c_str());
    setenv("SDL_DISKAUDIOFILE", audio_file_.c_str(), 1);
    pc::Reset();
    g_bytes.clear();
  }
  void TearDown() override {
    // The machine has to let go of the backend before it is destroyed, or it would keep a dangling
    // pointer. The sound file goes last, once nothing writes to it.
    pc::SetBackend(nullptr);
    backend_.reset();
    pc::Reset();
    std::remove(audio_file_.c_str());
  }
  void Open(bool mute) {
    std::string error;
    pc::BackendOptions o;
    o.scale = 1;
    o.mute = mute;
    backend_ = pc::sdl::Create(o, &error);
    ASSERT_TRUE(backend_) << error;
    pc::SetBackend(backend_.get());
    pc::SetMode(pc::Mode::Graphics);
    pc::SetKeyHandler(Capture);
  }
  // Queues the event as if SDL had seen the key; it reaches the game at the next wait. The
  // modifiers are not worked out from earlier events, so a key pressed under Alt must be given
  // mod.
  static void Key(SDL_Scancode key, bool down, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  // Reads the file as raw floats; bytes short of a whole float at the end are ignored.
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
  // A release is the make code with bit 7 set: 0x1E gives 0x9E. The arrow sends 0xE0 before both
  // codes.
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0xE0, 0x4B, 0xE0, 0xCB}));
}

TEST_F(Backend, AltEnterStaysOutOfTheGame) {
  Open(true);
  Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, true, true, KMOD_LALT);
  Key(SDL_SCANCODE_LALT, false);
  Key(SDL_SCANCODE_RETURN, true, true);  // still the same press
  Key(SDL_SCANCODE_RETURN, false);
  Key(SDL_SCANCODE_RETURN, true);  // a new press, without Alt
  Key(SDL_SCANCODE_RETURN, false);
  pc::WaitRetrace();
  // Only Alt's own press and release and the last Enter get through. The first Enter is held back
  // with its repeats and its release, even after Alt is up.
  EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0x38, 0xB8, 0x1C, 0x9C}));
}

TEST_F(Backend, ClosingTheWindowQuits) {
  Open(true);
  pc::WaitRetrace();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_THROW(pc::PollKeys(), pc::Quit);
}

// Never faster than the game's own 70.086 Hz clock, whatever the display does.
TEST_F(Backend, PacesTheFrames) {
  Open(true);
  pc::WaitRetrace();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 35; ++i) pc::WaitRetrace();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // 35 waits must take longer than 34 periods, about 0.485 s. There is no upper limit, since a
  // busy computer may be slower.
  EXPECT_GT(s, 34 / pc::kRetraceHz);
}

TEST_F(Backend, SpeakerToneReachesTheSoundCard) {
  Open(false);
  pc::Sound(440);  // the timer chip makes it 1193182 / 2711 = 440.13 Hz
  for (int i = 0; i < 50; ++i) pc::WaitRetrace();
  pc::NoSound();
  for (int i = 0; i < 10; ++i) pc::WaitRetrace();
  // Closing the backend first ends the writing, so the samples are read from a finished file.
  pc::SetBackend(nullptr);
  backend_.reset();

  std::vector<float> v = Samples();
  ASSERT_GT(v.size(), 24000u);  // 0.6 s at 48 kHz, less what was still queued
  // The tone, past the first 50 ms: rising zero crossings and level.
  size_t first = 0, last = 0;
  int rises = 0;
  double sum = 0;
  size_t n = 0;
  // Samples 2400 to 24000 are 0.05 s to 0.5 s, well inside the tone's 50 retraces, about 0.71 s.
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
  // From the first rise to the last there are rises - 1 periods. The check above ensures the two
  // are apart, so this never divides by zero.
  double hz = (rises - 1) * 48000.0 / double(last - first);
  EXPECT_NEAR(hz, 440.13, 1.0);
  // Mean square as decibels: a steady level of 0.1 gives 0.01, or -20.
  double dbfs = 10 * std::log10(sum / double(n));
  EXPECT_GT(dbfs, -21);
  EXPECT_LT(dbfs, -17);
  // And then silence.
  double tail = 0;
  // The last 2400 samples are 50 ms, within the ten silent retraces of about 143 ms.
  for (size_t i = v.size() - 2400; i < v.size(); ++i) tail = std::max(tail, std::fabs(double(v[i])));
  EXPECT_LT(tail, 1e-3);
}

}  // namespace
