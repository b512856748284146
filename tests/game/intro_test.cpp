// The world introduction and the arrival: their length in frames, what they
// leave on the screen, and the pause of the frame pass.
#include "game/intro.h"

#include <cstdio>
#include <string>
#include <vector>

#include "input/teclas.h"
#include "mesa.h"
#include "pc/machine.h"
#include "support/test_dir.h"

namespace {

using mesa::Mesa;

class IntroTest : public Mesa {
 protected:
  std::string dir;

  void SetUp() override {
    Mesa::SetUp();
    dir = test_dir::Fresh("basurix_intro_");
    Fichero("nave1.raw", std::string(64000, char(10)));
    Fichero("nave2.raw", std::string(64000, char(20)));
    Fichero("nave.PAL", std::string(768, char(33)));
    pc::SetDataDir(dir);
  }

  void Fichero(const char* nombre, const std::string& bytes) {
    FILE* f = std::fopen((dir + "/" + nombre).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

// The lit rectangle of every world, taken from nave2 onto nave1.
TEST_F(IntroTest, WorldIntroductionLightsTheWorldOfTheLevel) {
  const struct {
    int nivel, x, y, ancho, alto;
  } casos[] = {{0, 102, 35, 114, 74},  {10, 102, 35, 114, 74}, {2, 7, 12, 88, 85},
               {4, 219, 10, 95, 89},   {6, 5, 106, 92, 81},    {8, 221, 105, 92, 82},
               {18, 221, 105, 92, 82}, {19, 221, 105, 92, 82}};
  for (auto c : casos) {
    SCOPED_TRACE(c.nivel);
    const uint64_t r0 = pc::Retraces();
    VerNivel(c.nivel);
    EXPECT_EQ(pc::Retraces() - r0, 65u + 9 * 35 + 30 + 64);
    int lit = 0, fuera = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool dentro = x >= c.x && x < c.x + c.ancho && y >= c.y && y < c.y + c.alto;
        const uint8_t v = Pixel(x, y);
        lit += dentro && v == 20;
        fuera += !dentro && v != 10;
      }
    EXPECT_EQ(lit, c.ancho * c.alto);
    EXPECT_EQ(fuera, 0);
    const uint8_t* dac = pc::Dac();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], 0) << "faded out";
    EXPECT_EQ(PalMorir[0], 33);
  }
}

TEST_F(IntroTest, ArrivalTakes405FramesAndLeavesTheZampiOnItsCell) {
  ASSERT_EQ(zampi.x, 144);
  ASSERT_EQ(zampi.y, 16);
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  const uint64_t r0 = pc::Retraces();
  Planear();
  EXPECT_EQ(pc::Retraces() - r0, 405u);
  // The landed Zampi at its board place; above it the carried picture's top
  // three rows, which nothing has repainted.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(Pixel(150, iniy + 16 + y), mesa::ColorCelda(3)) << y;
  for (int y = 16; y < 19; ++y) EXPECT_EQ(Pixel(150, y), mesa::ColorCelda2(54)) << y;
  // The carrier itself is gone: its rows show the board again, but for the
  // first column of the last flight frame before the hover (x = 127) and of
  // the very last one (x = 287): the repaints that follow start one column
  // further right.
  for (int y = 16; y < 36; ++y) {
    EXPECT_EQ(Pixel(127, y), mesa::ColorCelda2(46)) << y;
    EXPECT_EQ(Pixel(287, y), mesa::ColorCelda2(46)) << y;
  }
  for (int x = 0; x < 320; ++x) {
    if ((x >= 144 && x < 160) || x == 127 || x == 287) continue;
    for (int y = 16; y < 36; ++y) ASSERT_EQ(Pixel(x, y), Fondo[y * 320 + x]) << x << "," << y;
  }
}

// Looks at the frame buffer as every retrace wait presents it.
class Camara : public pc::Backend {
 public:
  std::vector<std::vector<uint8_t>> cuadros;
  void Present(const uint32_t*, int, int) override {
    cuadros.emplace_back(pc::FrameBuffer(), pc::FrameBuffer() + 64000);
  }
  void WaitFrame() override {}
  void Pump() override {}
  void Yield() override {}
  void SpeakerChanged(double) override {}
};

// Frame by frame: the flight frames change every 8 pixels of travel, the
// hover shows 128, 160, 192, 160 for 10 frames each three times, the carried
// Zampi hangs at the start cell (3 rows above its board place) under the
// carrier as it flies off.
TEST_F(IntroTest, ArrivalFramesFlightHoverAndFlightOff) {
  ASSERT_EQ(zampi.x, 144);
  ASSERT_EQ(zampi.y, 16);
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  struct Estado {
    int x, sx;  // carrier at screen x, its block at sheet x (-1: no carrier)
  };
  std::vector<Estado> esperado;
  Estado e{-1, -1};
  auto esperar = [&](int n) { esperado.insert(esperado.end(), n, e); };
  auto vuelo = [](int q) { return Estado{q, 32 * ((q % 32) / 8)}; };
  for (int q = 2; q < 144 - 16; ++q) esperar(1), e = vuelo(q);
  for (int vez = 0; vez < 3; ++vez) {
    for (int k = 0; k < 3; ++k) esperar(10), e = {128, 128 + 32 * k};
    esperar(10), e = {128, 160};
  }
  for (int q = 144 - 14; q <= 287; ++q) esperar(1), e = vuelo(q);
  esperar(1);
  ASSERT_EQ(esperado.size(), 405u);

  Camara camara;
  pc::SetBackend(&camara);
  Planear();
  pc::SetBackend(nullptr);
  ASSERT_EQ(camara.cuadros.size(), 405u);
  for (size_t i = 0; i < esperado.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    const std::vector<uint8_t>& v = camara.cuadros[i];
    const Estado& s = esperado[i];
    auto px = [&](int x, int y) { return v[y * 320 + x]; };
    if (s.x < 0) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(px(x, 26), mesa::kColorFondo2) << x;
      continue;
    }
    // The carrier's two halves, at the Zampi's start y without the board offset.
    const int celda = 40 + s.sx / 16;
    for (int y : {16, 35}) {
      ASSERT_EQ(px(s.x + 1, y), mesa::ColorCelda2(celda));
      ASSERT_EQ(px(s.x + 30, y), mesa::ColorCelda2(celda + 1));
    }
    ASSERT_EQ(px(s.x + 1, 36), mesa::kColorFondo2);
    if (s.x + 32 < 320) {
      ASSERT_EQ(px(s.x + 32, 26), mesa::kColorFondo2);
    }
    // Flying off past the start cell, the carried Zampi is left at (144, 16).
    if (i > 126 + 120 && s.x >= 160) {
      ASSERT_EQ(px(150, 26), mesa::ColorCelda2(54));
    }
    if (i <= 126 + 120) {
      ASSERT_NE(px(150, 26), mesa::ColorCelda2(54));
    }
  }
}

TEST_F(IntroTest, PauseSilencesWaitsForTheReleaseAndAKeyWithoutAFrame) {
  InstalarRutinaTeclado();
  BajoZampi() = '0';
  Pasada(&p);  // tune 0 starts: 200
  pc::SetScript({{2, pc::ScriptEvent::Down, kTeclaF1},
                 {50, pc::ScriptEvent::Up, kTeclaF1},
                 {60, pc::ScriptEvent::Down, 30}});
  Pasada(&p);  // 300; F1 arrives with this pass's retrace
  Pasada(&p);  // the pause: F1 up, then a key, all within retrace 2
  EXPECT_EQ(pc::Retraces(), 3u);
  const auto& log = pc::SpeakerLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], std::make_pair(uint64_t{2}, 0.0));
  EXPECT_EQ(log[3], std::make_pair(uint64_t{3}, mesa::Real(400)));
}

}  // namespace
