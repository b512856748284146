// Single passes of the frame loop: pick-ups, enemies, timers, cheat keys,
// contacts, bonus items and the end of a level.
#include <set>

#include "game/zampi.h"
#include "input/teclas.h"
#include "mesa.h"

namespace {

using mesa::Mesa;

class PasadaTest : public Mesa {};

// --- Pick-ups --------------------------------------------------------------

TEST_F(PasadaTest, RubbishScoresTenRestoresTheCellAndStartsTuneZero) {
  BajoZampi() = '0';
  Dibujar320200(Sprites, 0, 0, Fondo, 144, 3 + 16 + 4, 16, 20);  // something to clean away
  Pasada(&p);
  EXPECT_EQ(BajoZampi(), ' ');
  EXPECT_EQ(p.puntos, 49);
  EXPECT_EQ(p.score, 10);
  EXPECT_EQ(p.borrarsuelo, 1);
  EXPECT_EQ(p.melodia, 0);
  EXPECT_EQ(p.nota, 1);  // its first note already played in this pass
  // The cell's block 4 rows down is clean in Fondo and on the screen.
  EXPECT_EQ(Fondo[(3 + 16 + 4 + 19) * 320 + 144], mesa::kColorFondo2);
  EXPECT_EQ(Pixel(144, 3 + 16 + 4 + 19), mesa::kColorFondo2);
}

// Every outcome of a mystery item is collected in the same pass, with its own
// effect, and it never stays a mystery item.
TEST_F(PasadaTest, MysteryItemTurnsIntoTwoToSevenAndIsCollectedAtOnce) {
  std::set<int> vistos;
  for (uint32_t semilla = 1; vistos.size() < 6 && semilla < 400; ++semilla) {
    SetUp();
    MAXFAN = 4;
    for (int k = 0; k < 4; ++k) Enemigo(k, 32 + 32 * k, 128);
    AzarFijarEstado(semilla);
    const int codigo = '2' + AzarMenor(6);
    AzarFijarEstado(semilla);
    BajoZampi() = '8';
    const int vidas0 = vidas;
    Pasada(&p);
    SCOPED_TRACE(codigo);
    vistos.insert(codigo);
    EXPECT_EQ(BajoZampi(), ' ');
    EXPECT_EQ(p.puntos, 49);
    switch (codigo) {
      case '2':
        EXPECT_EQ(p.score, 50);
        EXPECT_EQ(p.comer, 1);
        EXPECT_EQ(tickcomer, 180);
        break;
      case '3':
        EXPECT_EQ(zampi.s, 4);
        EXPECT_EQ(tickveloz, 300);
        break;
      case '4':
        EXPECT_EQ(zampi.s, 1);
        EXPECT_EQ(tickveloz, 300);
        break;
      case '5':
        EXPECT_EQ(vidas, vidas0 + 1);
        break;
      case '6':
        EXPECT_EQ(p.score, 200);
        break;
      case '7':
        EXPECT_EQ(p.score, 400);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(fan[k].morir, 1);
        break;
    }
    if (codigo != '2' && codigo != '6' && codigo != '7') {
      EXPECT_EQ(p.score, 0);
    }
  }
  EXPECT_EQ(vistos, (std::set<int>{'2', '3', '4', '5', '6', '7'}));
}

TEST_F(PasadaTest, ClearingItemEatsEveryEnemyWhateverItsState) {
  for (int k = 0; k < 4; ++k) Enemigo(k, 32 + 32 * k, 128);
  fan[1].morir = 1;  // eaten a while ago, waiting at its start
  fan[1].tiempo = -100;
  fan[1].nsp = fan[1].sp1;
  tick = 40;
  BajoZampi() = '7';
  Pasada(&p);
  EXPECT_EQ(p.score, 400);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(fan[k].morir, 1) << k;
    EXPECT_EQ(fan[k].tiempo, 40) << k;
    EXPECT_EQ(fan[k].nsp, 56) << k;
  }
  EXPECT_EQ(p.melodia, 2);
  EXPECT_EQ(p.nota, 1);
}

TEST_F(PasadaTest, ClearingItemWithoutEnemiesGivesNothing) {
  BajoZampi() = '7';
  Pasada(&p);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.puntos, 49);
  EXPECT_EQ(p.nota, 10);  // no tune
}

TEST_F(PasadaTest, ExtraLifeAddsAnIconUpToSevenThenScoresAThousand) {
  PonerMarcador(&p);
  const int icono = mesa::ColorCelda(0);
  EXPECT_EQ(Pixel(20 + 8, 190), icono);
  EXPECT_EQ(Pixel(52 + 8, 190), icono);
  EXPECT_NE(Pixel(68 + 8, 190), icono);

  BajoZampi() = '5';
  Pasada(&p);
  EXPECT_EQ(vidas, 4);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(Pixel(68 + 8, 190), icono);  // at once, not from the next life on

  // At 6 lives the item still gives the 7th, drawn in the last place.
  vidas = 6;
  BajoZampi() = '5';
  Pasada(&p);
  EXPECT_EQ(vidas, 7);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(Pixel(XVida(6) + 8, 190), icono);

  // At 7 it gives 1000 points instead, and no icon past the seventh.
  BajoZampi() = '5';
  Pasada(&p);
  EXPECT_EQ(vidas, 7);
  EXPECT_EQ(p.score, 1000);
  EXPECT_NE(Pixel(XVida(7) + 8, 190), icono);
}

TEST_F(PasadaTest, SpeedItemsRestartTheTimerAndTheLastOneDecides) {
  tick = 100;
  BajoZampi() = '3';
  Pasada(&p);
  EXPECT_EQ(zampi.s, 4);
  EXPECT_EQ(tickveloz, 400);

  tick = 250;
  BajoZampi() = '4';
  Pasada(&p);
  EXPECT_EQ(zampi.s, 1);
  EXPECT_EQ(tickveloz, 550);

  tick = 400;  // the first item's end has gone
  Pasada(&p);
  EXPECT_EQ(zampi.s, 1);
  tick = 550;
  Pasada(&p);
  EXPECT_EQ(zampi.s, 2);
}

TEST_F(PasadaTest, NewSpeedRescalesTheVelocityInTheSamePass) {
  zampi.vx = 2;
  zampi.x = 34;
  zampi.y = 32;
  cheat = 1;
  teclas[kTecla3] = 1;
  Pasada(&p);
  EXPECT_EQ(zampi.vx, 4);
  EXPECT_EQ(zampi.nsp, zampi.sp1);  // right-facing group
  teclas[kTecla3] = 0;
  zampi.vx = -4;
  Pasada(&p);
  EXPECT_EQ(zampi.nsp, zampi.sp1 + zampi.f);  // left-facing group
}

// --- Enemies and contacts ------------------------------------------------------

TEST_F(PasadaTest, EatenEnemyShowsItsCellsReturnsAndComesBack) {
  Enemigo(0, 32, 128);
  fan[0].morir = 1;
  fan[0].tiempo = 0;
  fan[0].nsp = 56;
  fan[0].x = 80;  // eaten away from its start
  std::vector<int> nsp;
  for (tick = 1; tick <= 182;) {
    const int t = tick;
    Pasada(&p);
    nsp.push_back(fan[0].nsp);
    if (t == 61) {
      EXPECT_EQ(fan[0].x, N[0].malos[0].x);
      EXPECT_EQ(fan[0].x1, 80);  // repainted where it was
    }
    if (t == 180) {
      EXPECT_EQ(fan[0].morir, 1);
    }
    if (t == 181) {
      EXPECT_EQ(fan[0].morir, 0);
    }
  }
  EXPECT_EQ(nsp[19], 56);
  EXPECT_EQ(nsp[20], 57);
  EXPECT_EQ(nsp[40], 58);
  EXPECT_EQ(nsp[60], N[0].malos[0].sp1);
}

TEST_F(PasadaTest, TheLifeIsTaken151PassesAfterTheContact) {
  Enemigo(0, zampi.x, zampi.y);
  Pasada(&p);
  ASSERT_EQ(zampi.morir, 1);
  EXPECT_EQ(zampi.tiempo, 0);
  EXPECT_EQ(zampi.nsp, 36);
  const int16_t x = zampi.x, y = zampi.y;
  int pasadas = 0;
  std::vector<int> celdas;
  while (p.fin == 0 && pasadas < 1000) {
    teclas[TeclaIzquierda] = 1;  // a dying Zampi does not move
    Pasada(&p);
    ++pasadas;
    celdas.push_back(zampi.nsp);
  }
  EXPECT_EQ(pasadas, 151);
  EXPECT_EQ(p.fin, 2);
  EXPECT_EQ(vidas, 2);
  EXPECT_EQ(zampi.x, x);
  EXPECT_EQ(zampi.y, y);
  EXPECT_EQ(celdas[19], 36);
  EXPECT_EQ(celdas[20], 37);
  EXPECT_EQ(celdas[40], 38);
  EXPECT_EQ(celdas[60], 39);
}

TEST_F(PasadaTest, ContactWhileDyingDoesNotRestartTheDeathButACapsuleStillEats) {
  zampi.morir = 1;
  zampi.tiempo = 0;
  zampi.nsp = 36;
  tick = 30;
  Enemigo(0, zampi.x, zampi.y);
  Pasada(&p);
  EXPECT_EQ(zampi.tiempo, 0);
  EXPECT_EQ(zampi.nsp, 37);
  EXPECT_EQ(fan[0].morir, 0);

  // The cheat capsule comes into force while it dies: the enemy is eaten.
  cheat = 1;
  teclas[kTecla0] = 1;
  Enemigo(0, zampi.x, zampi.y);
  Pasada(&p);
  EXPECT_EQ(fan[0].morir, 1);
  EXPECT_EQ(p.score, 100);
  EXPECT_EQ(zampi.morir, 1);
  EXPECT_EQ(zampi.tiempo, 0);
}

TEST_F(PasadaTest, ContactWithAnEatenEnemyDoesNothing) {
  Enemigo(0, zampi.x, zampi.y);
  fan[0].morir = 1;
  fan[0].tiempo = 0;
  fan[0].nsp = 56;
  Pasada(&p);
  EXPECT_EQ(zampi.morir, 0);
  EXPECT_EQ(p.score, 0);
}

TEST_F(PasadaTest, ContactDuringACapsuleEatsTheEnemy) {
  p.comer = 1;
  tickcomer = 100;
  tick = 7;
  Enemigo(0, zampi.x + 15, zampi.y);
  Pasada(&p);
  EXPECT_EQ(zampi.morir, 0);
  EXPECT_EQ(fan[0].morir, 1);
  EXPECT_EQ(fan[0].tiempo, 7);
  EXPECT_EQ(fan[0].nsp, 56);
  EXPECT_EQ(p.score, 100);
  EXPECT_EQ(p.melodia, 2);
}

TEST_F(PasadaTest, CapsuleEndsInThePassWhereTickPassesItsLastFrame) {
  p.comer = 1;
  tickcomer = 50;
  tick = 50;
  Pasada(&p);
  EXPECT_EQ(p.comer, 1);
  Pasada(&p);
  EXPECT_EQ(p.comer, 0);
}

// --- Cheat keys -------------------------------------------------------------------

struct Trampa {
  int tecla;
  int16_t s, puntos, comer, fin;
  int32_t tickcomer;
};

TEST_F(PasadaTest, CheatKeysWorkOnlyInCheatMode) {
  const Trampa casos[] = {
      {kTecla1, 1, 50, 0, 0, 0},        {kTecla2, 2, 50, 0, 0, 0}, {kTecla3, 4, 50, 0, 0, 0},
      {kTecla4, 2, 0, 0, 3, 0},  // cleared at the end of this pass
      {kTecla0, 2, 50, 1, 0, 10 + 192},
  };
  for (int modo = 0; modo <= 1; ++modo) {
    for (const Trampa& c : casos) {
      SetUp();
      cheat = static_cast<int16_t>(modo);
      tick = 10;
      tickveloz = 5;  // no speed reset in this pass
      zampi.s = 2;
      teclas[c.tecla] = 1;
      Pasada(&p);
      SCOPED_TRACE(testing::Message() << "key " << c.tecla << " cheat " << modo);
      if (modo == 1) {
        EXPECT_EQ(zampi.s, c.s);
        EXPECT_EQ(p.puntos, c.puntos);
        EXPECT_EQ(p.comer, c.comer);
        EXPECT_EQ(p.fin, c.fin);
        EXPECT_EQ(tickcomer, c.tickcomer);
      } else {
        EXPECT_EQ(zampi.s, 2);
        EXPECT_EQ(p.puntos, 50);
        EXPECT_EQ(p.comer, 0);
        EXPECT_EQ(p.fin, 0);
      }
    }
  }
  // The cheat capsule plays no capsule tune of its own; the in-force tune
  // follows at once.
  SetUp();
  cheat = 1;
  teclas[kTecla0] = 1;
  Pasada(&p);
  EXPECT_EQ(p.melodia, 4);
}

TEST_F(PasadaTest, BarKeyMakesTheZampiImmuneOnlyInCheatMode) {
  for (int modo = 0; modo <= 1; ++modo) {
    SetUp();
    cheat = static_cast<int16_t>(modo);
    teclas[kTeclaBarra] = 1;
    Enemigo(0, zampi.x, zampi.y);
    Pasada(&p);
    EXPECT_EQ(zampi.morir, modo == 1 ? 0 : 1) << modo;
  }
}

// --- Bonus items ----------------------------------------------------------------------

// Only cell (5, 5) is open, so the bonus item has nowhere else to go; the
// Zampi stands in a wall, out of the way.
void SoloUnaCelda(unsigned char codigo) {
  for (int y = 0; y < 11; ++y) std::memset(laberinto[y], '1', 20);
  laberinto[5][5] = codigo;
}

TEST_F(PasadaTest, BonusItemOnAnEmptyCellCountsOnRubbishReplaces) {
  struct {
    unsigned char antes;
    int16_t puntos;
  } casos[] = {{' ', 51}, {'0', 50}, {'6', 50}, {'9', 51}};
  for (auto c : casos) {
    SetUp();
    SoloUnaCelda(c.antes);
    tick = 999;
    Pasada(&p);
    const unsigned char ahora = laberinto[5][5];
    SCOPED_TRACE(c.antes);
    EXPECT_GE(ahora, '2');
    EXPECT_LE(ahora, '8');
    EXPECT_EQ(p.puntos, c.puntos);
    // Drawn into the board and onto the screen at the cell's place.
    const uint8_t color = mesa::ColorCelda2(20 + xsorpresa[ahora - '2']);
    EXPECT_EQ(Fondo[(3 + 80 + 10) * 320 + 88], color);
    EXPECT_EQ(Pixel(88, 3 + 80 + 10), color);
  }
}

TEST_F(PasadaTest, BonusItemsComeAtFrame1000ThenEvery1200) {
  const struct {
    int32_t tick;  // before the pass
    bool item;
  } casos[] = {{998, false}, {999, true},  {1199, false}, {1999, false},
               {2199, true}, {3399, true}, {3400, false}, {0, false}};
  for (auto c : casos) {
    SetUp();
    SoloUnaCelda(' ');
    tick = c.tick;
    tickveloz = -1;
    Pasada(&p);
    EXPECT_EQ(laberinto[5][5] != ' ', c.item) << c.tick;
  }
}

TEST_F(PasadaTest, BonusItemsCanBeMysteryItems) {
  std::set<int> codigos;
  for (int i = 0; i < 60; ++i) {
    SoloUnaCelda(' ');
    tick = 999;
    Pasada(&p);
    codigos.insert(laberinto[5][5]);
  }
  EXPECT_EQ(codigos, (std::set<int>{'2', '3', '4', '5', '6', '7', '8'}));
}

TEST_F(PasadaTest, NoOpenCellMeansNoBonusItemAndNoHang) {
  SoloUnaCelda('1');
  tick = 999;
  Pasada(&p);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(laberinto[y][x], '1');
  EXPECT_EQ(p.puntos, 50);
}

// --- End of the level and ESC ---------------------------------------------------------

TEST_F(PasadaTest, EmptyMazeIsClearedAtTheEndOfTheFirstPass) {
  ComponerTablero(&p);
  EXPECT_EQ(p.puntos, 0);
  Pasada(&p);
  EXPECT_EQ(p.fin, 3);
  EXPECT_EQ(nivel, 1);
}

TEST_F(PasadaTest, LevelOrderWrapsFrom19To10) {
  const int16_t casos[][2] = {{0, 1}, {9, 10}, {18, 19}, {19, 10}};
  for (auto c : casos) {
    SetUp();
    nivel = c[0];
    p.puntos = 1;
    BajoZampi() = '0';
    Pasada(&p);
    EXPECT_EQ(p.fin, 3);
    EXPECT_EQ(nivel, c[1]);
  }
}

TEST_F(PasadaTest, EscOverridesAClearAndALostLife) {
  teclas[kTeclaEsc] = 1;
  Pasada(&p);
  EXPECT_EQ(p.fin, 1);

  SetUp();
  teclas[kTeclaEsc] = 1;
  p.puntos = 0;
  Pasada(&p);
  EXPECT_EQ(p.fin, 1);
  EXPECT_EQ(nivel, 1);  // the level still moved on

  SetUp();
  zampi.morir = 1;
  zampi.tiempo = -200;
  teclas[kTeclaEsc] = 1;
  Pasada(&p);
  EXPECT_EQ(p.fin, 1);
  EXPECT_EQ(vidas, 2);  // the life is taken in any case
}

TEST_F(PasadaTest, ALifeLostInAClearingPassStillCountsAsCleared) {
  zampi.morir = 1;
  zampi.tiempo = -200;
  p.puntos = 0;
  Pasada(&p);
  EXPECT_EQ(p.fin, 3);
  EXPECT_EQ(vidas, 2);
}

}  // namespace
