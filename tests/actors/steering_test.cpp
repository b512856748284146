#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/guion_azar.h"
#include "maze/laberinto.h"

namespace {

// Maze fixture: all walls, then the open cells each case needs.
class Steering : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(guardado_, laberinto, sizeof laberinto);
    std::memset(laberinto, '1', sizeof laberinto);
  }
  void TearDown() override { std::memcpy(laberinto, guardado_, sizeof laberinto); }

  static void Abrir(int col, int fila) { laberinto[fila][col] = '0'; }
  static void AbrirFila(int fila, int c0, int c1) {
    for (int c = c0; c <= c1; ++c) Abrir(c, fila);
  }
  static void AbrirColumna(int col, int f0, int f1) {
    for (int f = f0; f <= f1; ++f) Abrir(col, f);
  }
  // An enemy on cell (col, fila) with the first sheet cell 40 and f = 2.
  static sprite Enemigo(int col, int fila, int vx, int vy, int s, int modo) {
    sprite e{};
    LlenarSprite(&e, col * 16, fila * 16, col * 16, fila * 16, vx, vy, s, 40, 2, 44, modo);
    return e;
  }
  static void ZampiEn(int col, int fila) {
    zampi.x = static_cast<int16_t>(col * 16);
    zampi.y = static_cast<int16_t>(fila * 16);
  }
  // One decision; checks the draws, the unchanged mode and position, returns the enemy.
  static sprite Decidir(sprite e, int comer) {
    const sprite antes = e;
    const uint32_t estado = AzarEstado();
    EXPECT_EQ(CambiarDir1Sprite(&e, comer), 1);
    EXPECT_EQ(AzarEstado(), guion::Siguiente(guion::Siguiente(estado))) << "two draws";
    EXPECT_EQ(e.modo, antes.modo);
    EXPECT_EQ(e.x, antes.x);
    EXPECT_EQ(e.y, antes.y);
    EXPECT_EQ(e.x1, antes.x1);
    EXPECT_EQ(e.y1, antes.y1);
    EXPECT_EQ(e.s, antes.s);
    EXPECT_EQ(e.sp1, antes.sp1);
    EXPECT_EQ(e.f, antes.f);
    return e;
  }
  // The velocity and its direction group.
  static void Espera(const sprite& e, int vx, int vy, const std::string& que) {
    EXPECT_EQ(e.vx, vx) << que;
    EXPECT_EQ(e.vy, vy) << que;
    int nsp = 40;
    if (vx < 0) nsp = 42;
    if (vy > 0) nsp = 44;
    if (vy < 0) nsp = 46;
    EXPECT_EQ(e.nsp, nsp) << que;
  }
  // A spread of generator states, so a rule is seen not to hang on one draw.
  static constexpr uint32_t kEstados[] = {1u, 0u, 0x12345678u, 0x80000000u, 0xdeadbeefu, 77u};

  unsigned char guardado_[13][20];
};

constexpr uint32_t Steering::kEstados[];

std::string Que(int modo, int comer, uint32_t estado) {
  return "modo " + std::to_string(modo) + " comer " + std::to_string(comer) + " estado " +
         std::to_string(estado);
}

TEST_F(Steering, CorridorAlwaysAhead) {
  AbrirFila(5, 2, 9);
  ZampiEn(3, 5);  // behind it: pursuit and flight both pull back
  for (int modo = 0; modo <= 8; ++modo)
    for (int comer : {0, 1})
      for (uint32_t st : kEstados) {
        AzarFijarEstado(st);
        Espera(Decidir(Enemigo(5, 5, 1, 0, 1, modo), comer), 1, 0, Que(modo, comer, st));
        AzarFijarEstado(st);
        ZampiEn(8, 5);
        Espera(Decidir(Enemigo(5, 5, -1, 0, 1, modo), comer), -1, 0, Que(modo, comer, st));
        ZampiEn(3, 5);
      }
}

TEST_F(Steering, DeadEndTurnsBack) {
  AbrirFila(5, 2, 5);
  ZampiEn(9, 5);  // ahead, behind the wall
  for (int modo = 0; modo <= 8; ++modo)
    for (int comer : {0, 1})
      for (uint32_t st : kEstados) {
        AzarFijarEstado(st);
        Espera(Decidir(Enemigo(5, 5, 1, 0, 1, modo), comer), -1, 0, Que(modo, comer, st));
      }
}

TEST_F(Steering, TurningBackMode4Against8) {
  // Down, up and right open; moving up; the Zampi straight below.
  AbrirColumna(5, 2, 8);
  Abrir(6, 5);
  ZampiEn(5, 8);
  for (uint32_t st : kEstados) {
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, -1, 1, 4), 0), 0, -1, "modo 4");
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, -1, 1, 8), 0), 0, 1, "modo 8");
  }
}

TEST_F(Steering, StartSpeedIsNoTurningBack) {
  // Speed 2 still moving (0, 1): no candidate is its reverse, so a vertical
  // corridor with the Zampi above sends it back up.
  AbrirColumna(5, 2, 8);
  ZampiEn(5, 2);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 2, 4), 0), 0, -2, "start velocity");
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 5, 0, 2, 2, 4), 0), 0, 2, "full speed");
}

TEST_F(Steering, PursuitTieGoesToTheFirstWay) {
  // Zampi 3 right and 3 below; down, right and left open; moving right.
  AbrirColumna(5, 5, 8);
  AbrirFila(5, 3, 8);
  ZampiEn(8, 8);
  for (int modo : {4, 8})
    for (uint32_t st : kEstados) {
      AzarFijarEstado(st);
      Espera(Decidir(Enemigo(5, 5, 1, 0, 1, modo), 0), 0, 1, Que(modo, 0, st));
    }
  // One row less below: right is now strictly better.
  ZampiEn(8, 7);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 4), 0), 1, 0, "right ahead");
}

TEST_F(Steering, SightInTheOwnCell) {
  // A crossing with all four ways open: every ray meets the Zampi at once and
  // the last candidate, left, is taken.
  AbrirFila(5, 3, 7);
  AbrirColumna(5, 3, 7);
  ZampiEn(5, 5);
  for (uint32_t st : kEstados) {
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 3), 0), -1, 0, "moving down: left");
    // Left is the reverse of right: mode 3 wraps to the first candidate, down;
    // mode 7 may reverse at a crossing.
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 3), 0), 0, 1, "mode 3 moving right");
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 7), 0), -1, 0, "mode 7 moving right");
  }
}

TEST_F(Steering, SightCutByAWall) {
  // Row 5 open from column 2 to 12 but for a wall in column 8; down open too.
  // Moving right; the Zampi on the same row at column 10.
  AbrirFila(5, 2, 12);
  Abrir(5, 6);
  ZampiEn(10, 5);
  auto conAbajo = [](int r2) { return r2 * 3 / 32768 == 0; };  // random pick: down
  guion::Fijar(20000, conAbajo);
  Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 3), 0), 1, 0, "seen: right");
  laberinto[5][8] = '1';
  guion::Fijar(20000, conAbajo);
  Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 3), 0), 0, 1, "wall: the random pick stands");
  // A ray never looks into row 0: column 5 open up to the top, the Zampi there.
  laberinto[5][8] = '0';
  AbrirColumna(5, 0, 4);
  ZampiEn(5, 0);
  guion::Fijar(20000, [](int r2) { return r2 * 4 / 32768 == 2; });  // random pick: right
  Espera(Decidir(Enemigo(5, 5, 1, 0, 1, 3), 0), 1, 0, "row 0 unseen");
}

TEST_F(Steering, BordersAreNeverCrossed) {
  // Row 5 open across the whole width: at column 19 right is no candidate,
  // even when fleeing would take it.
  AbrirFila(5, 0, 19);
  ZampiEn(17, 5);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(19, 5, 1, 0, 1, 0), 1), -1, 0, "column 19");
  ZampiEn(2, 5);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(0, 5, -1, 0, 1, 0), 1), 1, 0, "column 0");
  // Row 10 never goes down, even where row 11 were open; row 0 never goes up.
  AbrirFila(10, 4, 6);
  Abrir(5, 11);
  ZampiEn(5, 5);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 10, 1, 0, 1, 0), 1), 1, 0, "row 10");
  AbrirFila(0, 4, 6);
  Abrir(5, 1);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 0, 1, 0, 1, 0), 1), 1, 0, "row 0");
}

TEST_F(Steering, OnlyComerOneFlees) {
  // A crossing, moving down, the Zampi below: pursuit goes on down, flight
  // reverses (allowed at 4 ways), comer 2 is not a capsule.
  AbrirFila(5, 3, 7);
  AbrirColumna(5, 3, 8);
  ZampiEn(5, 8);
  for (uint32_t st : kEstados) {
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 4), 0), 0, 1, "comer 0");
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 4), 1), 0, -1, "comer 1");
    AzarFijarEstado(st);
    Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 4), 2), 0, 1, "comer 2");
  }
  // Flight tie: right and left score 0 with the Zampi level; right is first.
  ZampiEn(5, 5);
  AzarFijarEstado(1);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 4), 1), 0, 1, "tie: down is first of all zeros");
}

TEST_F(Steering, RandomTurnByTheFirstDraw) {
  // Mode 2 at a crossing, moving down, the Zampi below: pursuit says down, the
  // random pick says right.
  AbrirFila(5, 3, 7);
  AbrirColumna(5, 3, 8);
  ZampiEn(5, 8);
  auto derecha = [](int r2) { return r2 * 4 / 32768 == 2; };
  guion::Fijar(10922, derecha);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 2), 0), 1, 0, "r1 10922: random turn");
  guion::Fijar(10923, derecha);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 2), 0), 0, 1, "r1 10923: pursuit");
  // Modes without random turns ignore the chance draw; mode 6's random turn
  // also loses its right to reverse.
  guion::Fijar(0, derecha);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 4), 0), 0, 1, "mode 4");
  auto arriba = [](int r2) { return r2 * 4 / 32768 == 1; };
  guion::Fijar(0, arriba);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 6), 0), 1, 0, "mode 6 random reverse refused");
  guion::Fijar(0, arriba);
  Espera(Decidir(Enemigo(5, 5, 0, 1, 1, 0), 0), 1, 0, "mode 0 random reverse refused");
}

TEST_F(Steering, ClosedCellStandsStill) {
  ZampiEn(1, 1);
  for (int modo = 0; modo <= 8; ++modo)
    for (int comer : {0, 1}) {
      AzarFijarEstado(1);
      sprite e = Decidir(Enemigo(5, 5, 0, -1, 1, modo), comer);
      Espera(e, 0, 0, Que(modo, comer, 1));
    }
}

}  // namespace
