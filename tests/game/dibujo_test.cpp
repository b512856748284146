// The output half of a pass: tunes through the speaker, the mute key, the
// actors' cells and the blinking, the score digits.
#include <cstdio>
#include <string>

#include "game/dibujo.h"
#include "game/trace.h"
#include "input/teclas.h"
#include "mesa.h"

namespace {

using mesa::Mesa;
using mesa::Real;

class DibujoTest : public Mesa {
 protected:
  // One pass; the speaker's frequency at its end.
  double Sonando() {
    Pasada(&p);
    const auto& log = pc::SpeakerLog();
    return log.empty() ? 0.0 : log.back().second;
  }
  // Frequencies of the next n passes, 0 for silence.
  std::vector<double> Notas(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(Sonando());
    return v;
  }
  static std::vector<double> Tono(std::initializer_list<unsigned> hz) {
    std::vector<double> v;
    for (unsigned h : hz) v.push_back(h ? Real(h) : 0.0);
    return v;
  }
};

TEST_F(DibujoTest, CapsuleCutsTheRubbishTuneThenTheInForceTuneRepeatsUntilItEnds) {
  BajoZampi() = '0';
  EXPECT_EQ(Notas(2), Tono({200, 300}));
  BajoZampi() = '2';  // collected at tick 2: the capsule lasts to tick 182
  EXPECT_EQ(Notas(10), Tono({1000, 200, 900, 300, 800, 400, 700, 500, 600, 0}));
  // Tune 4 back to back from pass 13 on, the last one starting in pass 183.
  EXPECT_EQ(Notas(10), Tono({1000, 1000, 1000, 1000, 0, 900, 900, 900, 900, 0}));
  Notas(160);
  EXPECT_EQ(p.comer, 1);
  EXPECT_EQ(Notas(10), Tono({1000, 1000, 1000, 1000, 0, 900, 900, 900, 900, 0}));
  EXPECT_EQ(p.comer, 0);
  EXPECT_EQ(Notas(5), Tono({0, 0, 0, 0, 0}));
  EXPECT_EQ(p.nota, 10);

  // Each change of the speaker comes at the retrace of its pass.
  const auto& log = pc::SpeakerLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], std::make_pair(uint64_t{1}, Real(200)));
  EXPECT_EQ(log[1], std::make_pair(uint64_t{2}, Real(300)));
  EXPECT_EQ(log[2], std::make_pair(uint64_t{3}, Real(1000)));
}

TEST_F(DibujoTest, AnEnemyEatenDuringTheInForceTuneInterruptsItWhichThenResumes) {
  cheat = 1;
  teclas[kTecla0] = 1;  // a capsule without a tune of its own
  EXPECT_EQ(Notas(2), Tono({1000, 1000}));
  teclas[kTecla0] = 0;
  Enemigo(0, zampi.x, zampi.y);
  EXPECT_EQ(Notas(10), Tono({100, 200, 310, 430, 560, 700, 850, 1000, 1200, 0}));
  EXPECT_EQ(fan[0].morir, 1);
  EXPECT_EQ(Notas(3), Tono({1000, 1000, 1000}));
  EXPECT_EQ(p.melodia, 4);
}

TEST_F(DibujoTest, MutedTunesStillAdvanceAndResumeAtTheNextNote) {
  InstalarRutinaTeclado();
  BajoZampi() = '0';
  EXPECT_EQ(Sonando(), Real(200));

  // F5 goes down before the next pass and up only while the pass waits for
  // its release: one press, one toggle, and no frame passes meanwhile.
  pc::SetScript({{2, pc::ScriptEvent::Down, kTeclaF5}, {100000, pc::ScriptEvent::Up, kTeclaF5}});
  EXPECT_EQ(Sonando(), 0.0);  // pass 2: retrace 2 brings F5, note 300 not sounded
  EXPECT_EQ(p.mudo, 1);
  EXPECT_EQ(pc::Retraces(), 2u);
  EXPECT_EQ(Notas(2), Tono({0, 0}));
  EXPECT_EQ(p.nota, 4);

  pc::SetScript({{5, pc::ScriptEvent::Down, kTeclaF5}, {100000, pc::ScriptEvent::Up, kTeclaF5}});
  EXPECT_EQ(Sonando(), Real(600));  // pass 5 unmutes: its own note sounds
  EXPECT_EQ(p.mudo, 0);
  EXPECT_EQ(Notas(5), Tono({700, 800, 900, 1000, 0}));
}

// --- Actors on the screen -------------------------------------------------------

TEST_F(DibujoTest, ZampiCellsFollowAnimCapsuleAndDeath) {
  auto celda = [&]() {  // the cell drawn where the Zampi stands
    return Pixel(zampi.x + 8, iniy + zampi.y + 10) - 2;
  };
  std::vector<int> celdas;
  for (int i = 0; i < 30; ++i) {
    Pasada(&p);
    celdas.push_back(celda());
  }
  // Standing still it cycles through its right-facing cells, one every 6 frames.
  EXPECT_EQ(celdas[0], 0);   // tick 1
  EXPECT_EQ(celdas[5], 1);   // tick 6
  EXPECT_EQ(celdas[17], 3);  // tick 18
  EXPECT_EQ(celdas[23], 0);  // tick 24

  p.comer = 1;
  tickcomer = 1000;
  tick = 11;  // anim 2 in the pass
  Pasada(&p);
  EXPECT_EQ(celda(), 22);

  zampi.morir = 1;
  zampi.tiempo = tick;
  zampi.nsp = 36;
  Pasada(&p);
  EXPECT_EQ(celda(), 36);  // no capsule offset while dying
}

TEST_F(DibujoTest, EnemiesBlinkSixFramesInEighteenWhileTheCapsuleTimerRunsEatenOnesNever) {
  Enemigo(0, 32, 128);
  Enemigo(1, 256, 128);
  fan[1].morir = 1;
  fan[1].tiempo = 1 << 20;  // stays eaten
  fan[1].nsp = 56;
  tickcomer = 1000;  // as after the cheat key 0, comer itself plays no part
  std::string visto;
  for (int i = 0; i < 36; ++i) {
    Pasada(&p);
    const int c0 = Pixel(fan[0].x + 8, iniy + fan[0].y + 10);
    const int c1 = Pixel(fan[1].x + 8, iniy + fan[1].y + 10);
    EXPECT_EQ(c1, mesa::ColorCelda(56));
    if (c0 == mesa::kColorFondo2)
      visto += '.';
    else
      visto += c0 == mesa::ColorCelda(fan[0].nsp + (tick / 6) % 2) ? 'X' : '?';
  }
  // ticks 1..36: anim 2 (ticks 12..17) and 5 (30..35) hide it.
  EXPECT_EQ(visto, "XXXXXXXXXXX......XXXXXXXXXXXX......X");

  tickcomer = 0;
  visto.clear();
  for (int i = 0; i < 18; ++i) {
    Pasada(&p);
    visto += Pixel(fan[0].x + 8, iniy + fan[0].y + 10) == mesa::kColorFondo2 ? '.' : 'X';
  }
  EXPECT_EQ(visto, std::string(18, 'X'));
}

// A cell picture is 20 rows on a 16-row maze cell, so actors on cells one
// above the other overlap by 4 rows, and no contact kills the Zampi there.
// The enemies are drawn after it: above it or below, they cover it.
TEST_F(DibujoTest, EnemiesCoverTheZampiWhereTheyOverlap) {
  Enemigo(0, zampi.x, zampi.y + 16);
  Enemigo(1, zampi.x, zampi.y - 16);
  Pasada(&p);
  ASSERT_EQ(zampi.morir, 0);
  const uint8_t z = mesa::ColorCelda(zampi.nsp), abajo = mesa::ColorCelda(fan[0].nsp),
                arriba = mesa::ColorCelda(fan[1].nsp);
  ASSERT_NE(z, abajo);
  ASSERT_NE(z, arriba);
  const int x = zampi.x, y = iniy + zampi.y;
  for (int fila = 0; fila < 20; ++fila) {
    const uint8_t want = fila < 4 ? arriba : fila >= 16 ? abajo : z;
    for (int col : {0, 7, 15}) EXPECT_EQ(Pixel(x + col, y + fila), want) << fila << "," << col;
  }
}

// Deep into a life the animation step no longer fits 16 bits: it is kept in
// 16 bits, read unsigned for the cell and signed for the blink.
TEST_F(DibujoTest, AnimationStepWrapsIn16BitsUnsignedForCellsSignedForTheBlink) {
  const struct {
    int32_t paso;  // tick / 6 in this pass
    int celda;     // anim mod f as drawn, the Zampi's (f = 4)
    bool oculto;   // the active enemy blinked away
  } casos[] = {
      {32768, 0, false},  // unsigned 32768 % 3 would be 2; signed -32768 % 3 is -2
      {32769, 1, false},  // signed -32767 % 4 would be -3
      {32771, 3, false},  // unsigned 32771 % 3 would be 2 again; signed, no blink at all
      {65538, 2, true},   // wrapped to 2; the full 32-bit 65538 % 3 would be 0
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.paso);
    SetUp();
    Enemigo(0, 32, 128);
    tickcomer = 1 << 30;  // the blink runs, comer stays 0
    tick = c.paso * 6 - 1;
    Pasada(&p);
    ASSERT_EQ(tick, c.paso * 6);
    EXPECT_EQ(Pixel(zampi.x + 8, iniy + zampi.y + 10), mesa::ColorCelda(zampi.nsp + c.celda));
    const uint8_t e = Pixel(fan[0].x + 8, iniy + fan[0].y + 10);
    if (c.oculto)
      EXPECT_EQ(e, mesa::kColorFondo2);
    else
      EXPECT_EQ(e, mesa::ColorCelda(fan[0].nsp + c.celda % 2));
  }
}

TEST_F(DibujoTest, OneScoreDigitPerPassOnlyDigitsDrawn) {
  p.score = 12345678;
  std::memset(VGA + 180 * 320, 0, 20 * 320);
  for (int d = 0; d < 8; ++d) {
    Pasada(&p);
    EXPECT_EQ(p.digitscore, (d + 1) % 8);
    const int x = 178 + 17 * d;
    EXPECT_EQ(Pixel(x + 8, 190), mesa::ColorCelda2(d + 1)) << d;
    if (d < 7) {
      EXPECT_EQ(Pixel(x + 17 + 8, 190), 0) << d;  // the next one not yet
    }
  }
  EXPECT_STREQ(scoreascii, "12345678");

  // A score past eight digits is shown by its first eight characters and the
  // text stays inside its ten bytes.
  p.score = 2147483647;
  Pasada(&p);
  EXPECT_STREQ(scoreascii, "214748364");
  p.score = -5;  // cannot happen in play; the minus sign is not a digit picture
  p.digitscore = 0;
  Pasada(&p);
  EXPECT_EQ(Pixel(178 + 8, 190), mesa::kColorFondo2);
}

// A score digit still on the screen as it was drawn is left as it is: the
// screen after every pass is the one drawing every digit at its turn gives,
// with the Zampi, an enemy and a collected cell over the status line, the
// score changing, and a picture put over it all now and then.
TEST_F(DibujoTest, ScoreDigitsLeftAsTheyAreGiveTheScreenThatDrawingThemGives) {
  auto jugar = [&](bool redibujar) {
    SetUp();
    Enemigo(0, 200, 160);
    fan[0].morir = 1;  // eaten, and so still, where it is put
    fan[0].tiempo = 1 << 20;
    fan[0].nsp = 56;
    std::vector<std::vector<uint8_t>> pantallas;
    for (int i = 0; i < 600; ++i) {
      zampi.x = static_cast<int16_t>(160 + (i * 5) % 145);
      zampi.y = static_cast<int16_t>(i % 3 ? 160 : 144);
      fan[0].x = fan[0].x1;
      fan[0].x1 = static_cast<int16_t>(304 - (i * 3) % 130);
      std::swap(fan[0].x, fan[0].x1);
      if (i % 9 == 0) p.score += 10 * (i % 4) + 1;
      if (i % 50 == 0) BajoZampi() = '0';
      if (i % 170 == 169) Dibujar320200(Fondo2, 0, 0, VGA, 0, 0, 320, 200);
      if (redibujar) OlvidarMarcador();
      Pasada(&p);
      pantallas.emplace_back(VGA, VGA + 64000);
    }
    return pantallas;
  };
  const auto dejadas = jugar(false), dibujadas = jugar(true);
  ASSERT_EQ(dejadas.size(), dibujadas.size());
  for (size_t i = 0; i < dejadas.size(); ++i) ASSERT_EQ(dejadas[i], dibujadas[i]) << "pass " << i;
}

// --- Trace lines -----------------------------------------------------------------

std::string Leer(FILE* f) {
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST_F(DibujoTest, TraceLinesHaveTheirKeysInOrderAndEscapeOddBytes) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  pc::SetTrace(f);
  laberinto[1][1] = '0';
  laberinto[2][1] = 5;
  laberinto[3][1] = '"';
  laberinto[4][1] = 200;
  AzarFijarEstado(4000000000u);
  p.score = 120;
  p.puntos = 7;
  TraceVida(&p);
  Enemigo(0, 32, 128);
  fan[0].vy = -1;
  teclas[TeclaDerecha] = 1;
  teclas[kTeclaBarra] = 1;
  Pasada(&p);
  TraceFin(3, 120);
  const std::string s = Leer(f);
  pc::SetTrace(nullptr);
  std::fclose(f);

  const std::string pared = "\"11111111111111111111\"";
  const std::string vida =
      "{\"ev\":\"life\",\"r\":0,\"lv\":0,\"vi\":3,\"sc\":120,\"pu\":7,\"ch\":0,"
      "\"keys\":[77,75,80,72],\"rng\":4000000000,\"grid\":[" +
      pared +
      ",\"10                 1\",\"1\\u0005                 1\",\"1\\\"                 1\","
      "\"1\\u00c8                 1\",\"1                  1\",\"1                  1\","
      "\"1                  1\",\"1                  1\",\"1                  1\"," +
      pared + "]}\n";
  const std::string pasada =
      "{\"ev\":\"pass\",\"r\":1,\"t\":1,\"k\":[57,77],\"z\":[146,16,2,0,2,0,0],"
      "\"f\":[[32,127,0,-1,44,0]],\"sc\":120,\"pu\":7,\"vi\":3,\"lv\":0,\"co\":0,\"fin\":0,"
      "\"snd\":[0,10,0,0]}\n";
  const std::string fin = "{\"ev\":\"over\",\"r\":1,\"pic\":3,\"sc\":120}\n";
  EXPECT_EQ(s, vida + pasada + fin);
}

// The trace's numbers are written by hand: each as printf writes it, at
// every length and sign.
TEST_F(DibujoTest, TraceNumbersAreWhatPrintfWrites) {
  const int32_t numeros[] = {0,     9,       10,       99,        100,       999,
                             1000,  9999,    10000,    123456,    99999999,  100000000,
                             INT32_MAX, -1,  -9,       -10,       -999,      -1000,
                             -65536, -2000000000, INT32_MIN};
  for (int32_t n : numeros) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    pc::SetTrace(f);
    TraceFin(2, n);
    const std::string s = Leer(f);
    pc::SetTrace(nullptr);
    std::fclose(f);
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "{\"ev\":\"over\",\"r\":0,\"pic\":2,\"sc\":%d}\n", n);
    EXPECT_EQ(s, esperado);
  }
}

}  // namespace
