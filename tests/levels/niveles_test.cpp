#include <gtest/gtest.h>

#include <set>
#include <string>

#include "levels/niveles.h"

namespace {

class Niveles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { IniciarNiveles(); }
};

bool Iguales(const sprite& a, const sprite& b) {
  return a.x == b.x && a.y == b.y && a.x1 == b.x1 && a.y1 == b.y1 && a.vx == b.vx &&
         a.vy == b.vy && a.s == b.s && a.sp1 == b.sp1 && a.f == b.f && a.nsp == b.nsp &&
         a.modo == b.modo && a.morir == b.morir && a.tiempo == b.tiempo;
}

bool Cero(const sprite& a) {
  sprite z{};
  return Iguales(a, z);
}

TEST_F(Niveles, TablasFijas) {
  const char* fondos[6] = {"selva.raw", "desierto.raw", "selva.raw", "polo.raw", "mar.raw",
                           "ciudad.raw"};
  const int ypunt[6] = {100, 120, 100, 140, 160, 80};
  for (int k = 0; k < 6; ++k) {
    EXPECT_STREQ(Sec[k].fondo, fondos[k]);
    EXPECT_EQ(Sec[k].ypunt, ypunt[k]);
  }
  const int xs[7] = {8, 1, 4, 3, 0, 6, 9};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(xsorpresa[k], xs[k]);
  EXPECT_EQ(maxnivel, 20);
}

TEST_F(Niveles, MundoDeCadaNivel) {
  const char* mapas[6] = {"", "desierto.dat", "selva.dat", "polo.dat", "mar.dat", "ciudad.dat"};
  const int zampiy[6] = {0, 16, 48, 32, 16, 16};
  const int maloy[6] = {0, 64, 80, 64, 96, 112};
  const int dura[6] = {0, 4, 4, 3, 3, 2};
  const int sectores[20] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    const struct nivel& n = N[i];
    ASSERT_EQ(n.sector, sectores[i]);
    EXPECT_STREQ(n.mapa, mapas[n.sector]);
    EXPECT_EQ(n.nummalos, 4);
    EXPECT_EQ(n.duracomer, dura[n.sector]);
    sprite z{};
    z.x = z.x1 = 144;
    z.y = z.y1 = static_cast<int16_t>(zampiy[n.sector]);
    z.s = 2;
    z.f = 4;
    EXPECT_TRUE(Iguales(n.zampi, z));
    const int x[4] = {160, 160, 144, 144};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("enemy " + std::to_string(k));
      const sprite& m = n.malos[k];
      EXPECT_EQ(m.x, x[k]);
      EXPECT_EQ(m.x1, x[k]);
      EXPECT_EQ(m.y, maloy[n.sector]);
      EXPECT_EQ(m.y1, n.sector == 4 ? 80 : maloy[n.sector]);
      EXPECT_EQ(m.vx, 0);
      EXPECT_EQ(m.vy, (i == 9 && k == 1) ? 2 : 1);
      EXPECT_EQ(m.f, 2);
      EXPECT_EQ(m.nsp, m.sp1 + 4);
      EXPECT_EQ(m.morir, 0);
      EXPECT_EQ(m.tiempo, 0);
    }
    for (int k = 4; k < 8; ++k) EXPECT_TRUE(Cero(n.malos[k])) << "enemy " << k;
  }
}

TEST_F(Niveles, EnemigosDeCadaNivel) {
  // s / sp1 / modo of the four enemies.
  const int t[20][4][3] = {
      {{1, 40, 0}, {1, 40, 0}, {1, 80, 0}, {1, 80, 0}},
      {{1, 40, 0}, {1, 40, 0}, {1, 80, 2}, {1, 80, 2}},
      {{1, 48, 0}, {1, 60, 1}, {1, 60, 1}, {1, 48, 0}},
      {{1, 48, 2}, {1, 48, 2}, {1, 60, 1}, {1, 60, 1}},
      {{1, 68, 3}, {1, 68, 3}, {2, 180, 0}, {1, 180, 0}},
      {{1, 68, 3}, {1, 68, 3}, {1, 180, 2}, {2, 180, 0}},
      {{2, 100, 0}, {1, 100, 1}, {1, 120, 3}, {1, 120, 3}},
      {{2, 100, 0}, {1, 100, 4}, {1, 120, 3}, {1, 120, 3}},
      {{2, 140, 0}, {1, 140, 0}, {1, 160, 4}, {1, 160, 3}},
      {{2, 140, 1}, {2, 140, 2}, {1, 160, 3}, {1, 160, 4}},
      {{1, 40, 1}, {1, 40, 1}, {1, 80, 3}, {1, 148, 7}},
      {{1, 40, 2}, {1, 40, 2}, {1, 80, 3}, {1, 148, 8}},
      {{1, 48, 1}, {1, 60, 3}, {1, 60, 3}, {1, 88, 6}},
      {{1, 48, 2}, {1, 48, 2}, {1, 60, 4}, {1, 88, 6}},
      {{1, 68, 3}, {1, 68, 3}, {2, 180, 0}, {2, 168, 0}},
      {{1, 68, 3}, {1, 68, 3}, {2, 180, 2}, {2, 168, 2}},
      {{1, 100, 4}, {2, 108, 1}, {1, 120, 3}, {2, 128, 1}},
      {{1, 100, 1}, {2, 108, 6}, {1, 120, 3}, {2, 128, 6}},
      {{2, 140, 5}, {1, 188, 8}, {1, 160, 4}, {1, 160, 3}},
      {{2, 140, 5}, {1, 188, 8}, {1, 160, 3}, {1, 160, 4}},
  };
  // Each world's own enemy pictures, by sector.
  const std::set<int> dibujos[6] = {
      {}, {40, 80, 148}, {48, 60, 88}, {68, 168, 180}, {100, 108, 120, 128}, {140, 160, 188}};
  for (int i = 0; i < 20; ++i)
    for (int k = 0; k < 4; ++k) {
      const sprite& m = N[i].malos[k];
      EXPECT_EQ(m.s, t[i][k][0]) << i << "/" << k;
      EXPECT_EQ(m.sp1, t[i][k][1]) << i << "/" << k;
      EXPECT_EQ(m.modo, t[i][k][2]) << i << "/" << k;
      EXPECT_EQ(dibujos[N[i].sector].count(m.sp1), 1u) << i << "/" << k;
      // Start speeds must divide 16 to meet the cell lines exactly.
      EXPECT_EQ(16 % m.s, 0);
      EXPECT_EQ(16 % m.vy, 0);
    }
}

TEST_F(Niveles, NivelYNivelMasDiezCompartenMundo) {
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(N[i].sector, N[i + 10].sector);
    EXPECT_STREQ(N[i].mapa, N[i + 10].mapa);
    EXPECT_TRUE(Iguales(N[i].zampi, N[i + 10].zampi)) << i;
    EXPECT_EQ(N[i].duracomer, N[i + 10].duracomer);
  }
}

}  // namespace
