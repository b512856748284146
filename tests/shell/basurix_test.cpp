// The program's start-up, attract loop and shut-down, run headless.
#include "shell/BASURIX.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/globales.h"
#include "input/TECLADO.h"
#include "pc/machine.h"
#include "support/test_dir.h"

namespace {

// Sees every frame: which attract page comes next and the frame count.
class Watcher : public pc::Backend {
 public:
  struct Frame {
    int16_t estado;
    int32_t tick;
  };
  std::vector<Frame> frames;
  void Present(const uint32_t*, int, int) override { frames.push_back({estado, tick}); }
  void WaitFrame() override {}
  void Pump() override {}
  void Yield() override {}
  void SpeakerChanged(double) override {}
};

// Back in text mode: the display shows nothing of the graphics memory,
// whatever it and the colours hold.
bool EnModoTexto() {
  pc::FrameBuffer()[0] = 15;
  pc::SetDac(15, 63, 63, 63);
  int w = 0, h = 0;
  return pc::Snapshot(&w, &h)[0] == 0;
}

class Basurix : public ::testing::Test {
 protected:
  Watcher watch;
  std::string data;

  void SetUp() override {
    // A copy of the game data, so that a saved score stays out of the build.
    data = test_dir::Fresh("basurix_shell_");
    std::filesystem::copy(BASURIX_DATA_DIR, data, std::filesystem::copy_options::recursive);
    setenv("XDG_DATA_HOME", (data + "/xdg").c_str(), 1);  // never the user's own scores
    pc::Reset();
    pc::SetDataDir(data);
    cheat = 0;
    estado = 0;
    tick = 0;
  }
  void TearDown() override {
    Release();
    pc::Reset();
  }
  // The program keeps its buffers to the end of the process; a test that runs
  // it twice hands them back in between.
  void Release() {
    for (uint8_t** b : {&Fondo, &Fondo2, &Sprites, &Sprites2, &letras}) {
      std::free(*b);
      *b = nullptr;
    }
  }

  // Runs the program on a script; returns its exit status (0 also for a quit).
  int Run(const std::string& script, bool watch_frames = false) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    EXPECT_TRUE(pc::ParseScript(script, "t", &ev, &error)) << error;
    pc::SetScript(ev);
    if (watch_frames) pc::SetBackend(&watch);
    try {
      return BasurixMain();
    } catch (const pc::Quit&) {
      return 0;
    }
  }
};

constexpr uint64_t kPresentation = 65 + 180 + 65;
constexpr uint64_t kMenuPage = 64 + 65;

TEST_F(Basurix, PresentationThenMenuThenEscFadesOutAndEnds) {
  uint64_t esc = kPresentation + kMenuPage + 61;
  EXPECT_EQ(Run(std::to_string(esc) + " down 1\n"), 0);
  EXPECT_EQ(pc::Retraces(), esc + 64);
  EXPECT_TRUE(EnModoTexto());
  // The keyboard is given back: later keys reach nothing.
  RutinaIntTeclado(0x81);
  pc::SetScript({{pc::Retraces(), pc::ScriptEvent::Down, 30}});
  pc::WaitRetrace();
  EXPECT_EQ(teclas[30], 0);
}

TEST_F(Basurix, AttractCycleTiming) {
  pc::SetFrameLimit(kPresentation + 8 * 760);
  Run("", true);
  // Where `estado` moves on, a page has just been drawn; it happens at ticks 0, 600, ...
  std::vector<int16_t> order;
  std::vector<int32_t> ticks;
  int16_t last = -1;
  for (const auto& f : watch.frames) {
    if (f.estado != last && !(last == -1 && f.estado == 0)) {
      order.push_back(f.estado);
      ticks.push_back(f.tick);
    }
    last = f.estado;
  }
  ASSERT_GE(order.size(), 8u);
  std::vector<int16_t> want = {1, 2, 3, 4, 5, 6, 0, 1};
  EXPECT_EQ(std::vector<int16_t>(order.begin(), order.begin() + 8), want);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(ticks[i], static_cast<int32_t>(600 * i)) << i;
  // The menu is drawn at once after the presentation: the first frame of the
  // menu page's fade-out is the first one after the presentation's fades.
  EXPECT_EQ(watch.frames[kPresentation].estado, 0);
  EXPECT_EQ(watch.frames[kPresentation].tick, 0);
}

TEST_F(Basurix, CheatNeedsKMAndPHeldTogether) {
  uint64_t t = kPresentation + kMenuPage + 10;
  std::string two = std::to_string(t) + " down 37\n" + std::to_string(t) + " down 50\n" +
                    std::to_string(t + 5) + " down 1\n";
  Run(two);
  EXPECT_EQ(cheat, 0);
  Release();
  pc::Reset();
  pc::SetDataDir(data);
  std::string three = std::to_string(t) + " down 37\n" + std::to_string(t) + " down 50\n" +
                      std::to_string(t) + " down 25\n" + std::to_string(t + 5) + " down 1\n";
  Run(three);
  EXPECT_EQ(cheat, 1);
}

TEST_F(Basurix, EscAndOneInTheSameFramePlayTheGameFirst) {
  std::string trace_path = ::testing::TempDir() + "shell_trace.jsonl";
  FILE* trace = std::fopen(trace_path.c_str(), "w");
  ASSERT_NE(trace, nullptr);
  pc::SetTrace(trace);
  uint64_t t = kPresentation + kMenuPage + 20;
  // ESC is still held when the game starts, so it ends at its first pass; the
  // score of 0 earns row 0 of a missing table and ENTER ends the name entry.
  std::string script =
      std::to_string(t) + " down 1\n" + std::to_string(t) + " down 2\n" + "100000 down 28\n";
  std::remove((data + "/zampi.sco").c_str());
  EXPECT_EQ(Run(script), 0);
  std::fclose(trace);
  pc::SetTrace(nullptr);
  std::ifstream in(trace_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"ev\":\"life\""), std::string::npos);
  EXPECT_NE(text.str().find("\"ev\":\"over\""), std::string::npos);
  EXPECT_TRUE(EnModoTexto());  // and then the program ended
}

TEST_F(Basurix, KeyTwoRedefinesTheKeysAndReturnsToTheMenu) {
  uint16_t saved[4] = {TeclaDerecha, TeclaIzquierda, TeclaArriba, TeclaAbajo};
  uint64_t t = kPresentation + kMenuPage + 20;
  std::string script = std::to_string(t) + " down 3\n" + std::to_string(t + 1) + " up 3\n" +
                       "5000 down 30\n5001 down 31\n5002 down 32\n5003 down 33\n" +
                       "5004 up 30\n5004 up 31\n5004 up 32\n5004 up 33\n" + "6000 down 1\n";
  Run(script, true);
  EXPECT_EQ(TeclaDerecha, 30);
  EXPECT_EQ(TeclaIzquierda, 31);
  EXPECT_EQ(TeclaArriba, 32);
  EXPECT_EQ(TeclaAbajo, 33);
  TeclaDerecha = saved[0];
  TeclaIzquierda = saved[1];
  TeclaArriba = saved[2];
  TeclaAbajo = saved[3];
}

// Sees the colours of every frame and the cycle palette beside them.
class Colores : public Watcher {
 public:
  std::vector<std::vector<uint8_t>> dacs, ciclos;
  void Present(const uint32_t* px, int w, int h) override {
    Watcher::Present(px, w, h);
    dacs.emplace_back(pc::Dac(), pc::Dac() + 768);
    ciclos.emplace_back(PalCiclo, PalCiclo + 768);
  }
};

TEST_F(Basurix, KeyTwoOnThePresentationPageFadesFromTheCyclePalette) {
  // Page 6 is drawn at tick 3600 and is on screen until 4200; its drawing
  // ends at retrace 310 + 875 + 3600 (the pages before it took 746 frames).
  constexpr uint64_t kTecla = 4900;
  Colores colores;
  pc::SetBackend(&colores);
  // ESC at the first prompt leaves the key screen and is still held on the menu.
  Run(std::to_string(kTecla) + " down 3\n" + std::to_string(kTecla + 1) + " up 3\n" +
      "100000 down 1\n");
  ASSERT_GT(colores.frames.size(), kTecla + 1);
  EXPECT_EQ(colores.frames[kTecla - 1].estado, 0);  // the presentation page
  EXPECT_GT(colores.frames[kTecla - 1].tick, 3600);
  std::vector<uint8_t> presente(PalPresent, PalPresent + 768);
  EXPECT_EQ(colores.dacs[kTecla], presente);
  // The first step of the fade shows the cycle palette, not the one on screen.
  EXPECT_EQ(colores.dacs[kTecla + 1], colores.ciclos[kTecla + 1]);
  EXPECT_NE(colores.dacs[kTecla + 1], presente);
  // Back on the menu page at once, where the held ESC ends the program.
  EXPECT_EQ(colores.frames.back().estado, 1);
  EXPECT_EQ(colores.frames.back().tick, 1);
  EXPECT_TRUE(EnModoTexto());
}

TEST_F(Basurix, FailedAllocationEndsWith255BeforeTouchingAnything) {
  auto original = AsignarMemoria;
  static int calls;
  calls = 0;
  AsignarMemoria = [](size_t n) -> void* { return ++calls == 3 ? nullptr : std::calloc(1, n); };
  EXPECT_EQ(Run("0 down 1\n"), 255);
  AsignarMemoria = original;
  EXPECT_TRUE(EnModoTexto());
  EXPECT_EQ(pc::Retraces(), 0u);
}

}  // namespace
