#include "game/zampi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "actors/SPRITE.h"
#include "common/signo.h"
#include "input/TECLADO.h"
#include "maze/laberinto.h"

namespace {

enum Tecla { D, I, Ab, Ar };  // right, left, down, up

class Zampi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(guardado_, laberinto, sizeof laberinto);
    std::memset(laberinto, '1', sizeof laberinto);
    std::memset(teclas, 0, sizeof teclas);
    TeclaDerecha = 77, TeclaIzquierda = 75, TeclaAbajo = 80, TeclaArriba = 72;
    zampi = sprite{};
    zampi.s = 2;
    zampi.f = 4;
  }
  void TearDown() override {
    std::memcpy(laberinto, guardado_, sizeof laberinto);
    std::memset(teclas, 0, sizeof teclas);
  }
  static void Abrir(int col, int fila) { laberinto[fila][col] = '0'; }
  static void AbrirFila(int fila, int c0, int c1) {
    for (int c = c0; c <= c1; ++c) Abrir(c, fila);
  }
  static void AbrirColumna(int col, int f0, int f1) {
    for (int f = f0; f <= f1; ++f) Abrir(col, f);
  }
  static void Poner(int x, int y, int vx, int vy) {
    zampi.x = static_cast<int16_t>(x), zampi.y = static_cast<int16_t>(y);
    zampi.vx = static_cast<int16_t>(vx), zampi.vy = static_cast<int16_t>(vy);
  }
  // One frame with exactly these keys held.
  static void Paso(std::initializer_list<Tecla> held = {}) {
    std::memset(teclas, 0, sizeof teclas);
    const uint16_t codigo[4] = {TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba};
    for (Tecla t : held) teclas[codigo[t]] = 1;
    const int x = zampi.x, y = zampi.y;
    MoverZampi();
    EXPECT_EQ(zampi.x1, x);
    EXPECT_EQ(zampi.y1, y);
  }
  // The x (or y) reached in each of n frames with the keys held.
  static std::vector<int> Recorrido(int n, bool eje_x, std::initializer_list<Tecla> held = {}) {
    std::vector<int> r;
    for (int k = 0; k < n; ++k) {
      Paso(held);
      r.push_back(eje_x ? zampi.x : zampi.y);
    }
    return r;
  }
  unsigned char guardado_[13][20];
};

using V = std::vector<int>;

TEST_F(Zampi, StartsStandingStill) {
  AbrirFila(1, 1, 18);  // row 0 above is wall
  Poner(144, 16, 0, 0);
  Paso({Ar});
  EXPECT_EQ(zampi.x, 144);
  EXPECT_EQ(zampi.y, 16);
  EXPECT_EQ(zampi.vx, 0);
  EXPECT_EQ(zampi.vy, 0);
  Paso({D});
  EXPECT_EQ(zampi.x, 146);
  EXPECT_EQ(zampi.vx, 2);
  Paso();  // nothing remembers the key: the motion goes on by itself
  EXPECT_EQ(zampi.x, 148);
}

TEST_F(Zampi, TurnOnAColumnLine) {
  AbrirFila(5, 1, 10);
  Abrir(2, 4);
  Poner(26, 80, 2, 0);
  EXPECT_EQ(Recorrido(2, true, {Ar}), (V{28, 30}));
  EXPECT_EQ(zampi.y, 80);
  Paso({Ar});
  EXPECT_EQ(zampi.x, 32);
  EXPECT_EQ(zampi.y, 78);
  EXPECT_EQ(zampi.vx, 0);
  EXPECT_EQ(zampi.vy, -2);
  // A key toward a wall is ignored and the motion goes on.
  Poner(62, 80, 2, 0);
  Paso({Ar});  // on the line x = 64, wall above
  EXPECT_EQ(zampi.x, 64);
  EXPECT_EQ(zampi.y, 80);
  EXPECT_EQ(zampi.vx, 2);
  Paso({Ar});
  EXPECT_EQ(zampi.x, 66);
}

TEST_F(Zampi, StopsBeforeAWall) {
  AbrirFila(5, 1, 4);  // wall in column 5
  Poner(50, 80, 2, 0);
  V xs = Recorrido(10, true);
  EXPECT_EQ(xs, (V{52, 54, 56, 58, 60, 62, 64, 64, 64, 64}));
  EXPECT_EQ(zampi.vx, 0);
  // Moving down toward a wall it stops on the line after the move.
  AbrirColumna(2, 5, 7);
  Poner(32, 108, 0, 2);
  EXPECT_EQ(Recorrido(4, false), (V{110, 112, 112, 112}));
  EXPECT_EQ(zampi.vy, 0);
}

TEST_F(Zampi, KeysTogether) {
  AbrirFila(5, 3, 7);
  AbrirColumna(5, 3, 7);
  Poner(80, 80, 0, 0);
  Paso({D, I});
  EXPECT_EQ(zampi.x, 78);
  EXPECT_EQ(zampi.vx, -2);
  Poner(80, 80, 0, 0);
  Paso({Ab, Ar});
  EXPECT_EQ(zampi.y, 78);
  EXPECT_EQ(zampi.vy, -2);
  // A vertical key accepted on the line stops the horizontal motion from the
  // next frame on, this frame's horizontal move made.
  Poner(78, 80, 2, 0);
  Paso({Ab});
  EXPECT_EQ(zampi.x, 80);
  EXPECT_EQ(zampi.y, 82);
  EXPECT_EQ(zampi.vx, 0);
}

TEST_F(Zampi, TurningBackBetweenCells) {
  // From x = 20 the left key tests column 0, the cell left of column 1.
  AbrirFila(5, 1, 6);
  Poner(20, 80, 2, 0);
  Paso({I});
  EXPECT_EQ(zampi.x, 22);
  EXPECT_EQ(zampi.vx, 2);
  Abrir(0, 5);
  Paso({I});
  EXPECT_EQ(zampi.x, 20);
  EXPECT_EQ(zampi.vx, -2);
}

TEST_F(Zampi, HorizontalTunnels) {
  AbrirFila(5, 0, 19);
  Poner(2, 80, -2, 0);
  EXPECT_EQ(Recorrido(3, true), (V{0, 302, 300}));
  Poner(302, 80, 2, 0);
  EXPECT_EQ(Recorrido(3, true), (V{304, 2, 4}));
  // The far side is entered without a test: the first stop is on x = 288,
  // looking at column 17, even though column 19 is a wall.
  laberinto[5][19] = '1';
  laberinto[5][17] = '1';
  Poner(2, 80, -2, 0);
  V xs = Recorrido(11, true);
  EXPECT_EQ(xs.front(), 0);
  EXPECT_EQ(xs[1], 302);
  EXPECT_EQ(xs[8], 288);
  EXPECT_EQ(xs[10], 288);
}

TEST_F(Zampi, VerticalTunnels) {
  AbrirColumna(5, 0, 10);
  Poner(80, 158, 0, 2);
  EXPECT_EQ(Recorrido(3, false), (V{160, 2, 4}));
  Poner(80, 2, 0, -2);
  EXPECT_EQ(Recorrido(3, false), (V{0, 158, 156}));
  // Standing in row 0 the up key is taken: above the maze counts as open.
  Poner(80, 0, 0, 0);
  Paso({Ar});
  EXPECT_EQ(zampi.y, 158);
  EXPECT_EQ(zampi.vy, -2);
}

TEST_F(Zampi, RowTen) {
  AbrirFila(10, 1, 18);
  AbrirColumna(5, 0, 10);
  Poner(80, 160, 0, 0);
  Paso({Ab});  // row 11 below is walls
  EXPECT_EQ(zampi.y, 160);
  EXPECT_EQ(zampi.vy, 0);
  Poner(80, 158, 0, 2);
  Paso({Ab});
  EXPECT_EQ(zampi.y, 160);
  Paso({Ab});
  EXPECT_EQ(zampi.y, 2);
}

TEST_F(Zampi, FlatIndexAtTheEdges) {
  // A left turn in column 0 looks at the last cell of the row above.
  AbrirFila(5, 0, 19);
  Poner(0, 80, 0, 0);
  Paso({I});
  EXPECT_EQ(zampi.vx, 0);
  EXPECT_EQ(zampi.x, 0);
  Abrir(19, 4);
  Paso({I});
  EXPECT_EQ(zampi.vx, -2);
  EXPECT_EQ(zampi.x, 302);
  // A right turn in column 19 looks at the first cell of the row below.
  Poner(304, 80, 0, 0);
  Paso({D});
  EXPECT_EQ(zampi.vx, 0);
  EXPECT_EQ(zampi.x, 304);
  Abrir(0, 6);
  Paso({D});
  EXPECT_EQ(zampi.x, 2);
}

TEST_F(Zampi, SpeedAdjustment) {
  // The frame pass rescales the velocity to the speed after each move.
  AbrirFila(5, 1, 18);
  auto pase = [] {
    MoverZampi();
    zampi.vx = static_cast<int16_t>(Signo(zampi.vx) * zampi.s);
    zampi.vy = static_cast<int16_t>(Signo(zampi.vy) * zampi.s);
  };
  // Speed 2 -> 4 at x = 34 moving right.
  Poner(34, 80, 4, 0);
  zampi.s = 4;
  V xs;
  for (int k = 0; k < 3; ++k) pase(), xs.push_back(zampi.x);
  EXPECT_EQ(xs, (V{36, 40, 44}));
  // Speed 1 -> 2 at x = 33 moving left: 31 snaps to 30, the line x = 32 is
  // never tested and column 1 is entered although it is a wall.
  std::memset(laberinto, '1', sizeof laberinto);
  AbrirFila(5, 2, 6);
  Poner(33, 80, -2, 0);
  zampi.s = 2;
  xs.clear();
  for (int k = 0; k < 10; ++k) pase(), xs.push_back(zampi.x);
  EXPECT_EQ(xs, (V{30, 28, 26, 24, 22, 20, 18, 16, 16, 16}));
}

TEST(Signo, SignOfNegativeZeroAndPositive) {
  EXPECT_EQ(Signo(-5), -1);
  EXPECT_EQ(Signo(0), 0);
  EXPECT_EQ(Signo(7), 1);
  EXPECT_EQ(Signo(-32768), -1);
  EXPECT_EQ(Signo(1), 1);
}

TEST(Choque, OverlapIsCloserThanACellOnBothAxes) {
  struct Caso {
    int x1, y1, x2, y2, esperado;
  } casos[] = {
      {0, 0, 15, 15, 1}, {0, 0, 16, 0, 0},    {0, 0, 15, 16, 0},
      {15, 15, 0, 0, 1}, {16, 0, 0, 0, 0},    {0, 0, -15, -15, 1},
      {0, 0, 0, -16, 0}, {302, 80, 0, 80, 0}, {144, 64, 144, 64, 1},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(choque(c.x1, c.y1, c.x2, c.y2), c.esperado)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

}  // namespace
