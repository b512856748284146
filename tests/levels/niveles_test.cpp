// The level table by the rules it keeps, and a few entries worked out by hand.
#include "levels/niveles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class Niveles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { IniciarNiveles(); }
};

bool Iguales(const sprite& a, const sprite& b) {
  return a.x == b.x && a.y == b.y && a.x1 == b.x1 && a.y1 == b.y1 && a.vx == b.vx && a.vy == b.vy &&
         a.s == b.s && a.sp1 == b.sp1 && a.f == b.f && a.nsp == b.nsp && a.modo == b.modo &&
         a.morir == b.morir && a.tiempo == b.tiempo;
}

const char* const kMundos[6] = {"", "desierto", "selva", "polo", "mar", "ciudad"};

TEST_F(Niveles, TwoLevelsAWorldInTheOrderOfTheWorldsTwice) {
  EXPECT_EQ(maxnivel, 20);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    const nivel& n = N[i];
    ASSERT_EQ(n.sector, (i / 2) % 5 + 1);
    EXPECT_EQ(std::string(n.mapa), std::string(kMundos[n.sector]) + ".dat");
    EXPECT_EQ(std::string(Sec[n.sector].fondo), std::string(kMundos[n.sector]) + ".raw");
    // Levels 10 to 19 play the worlds again with other enemies.
    if (i < 10) {
      EXPECT_EQ(N[i + 10].sector, n.sector);
      EXPECT_TRUE(Iguales(N[i + 10].zampi, n.zampi));
    }
  }
  // A world's three rubbish pictures are a row of the sheet; entry 0 is no
  // level's and repeats the jungle.
  std::set<int> filas;
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(Sec[k].ypunt % 20, 0);
    filas.insert(Sec[k].ypunt);
  }
  EXPECT_EQ(filas.size(), 5u);
  EXPECT_STREQ(Sec[0].fondo, Sec[2].fondo);
  EXPECT_EQ(Sec[0].ypunt, Sec[2].ypunt);
}

TEST_F(Niveles, StartRecordsKeepTheRulesOfMotion) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    const nivel& n = N[i];
    // The Zampi stands still in column 9, on a row line, at speed 2.
    EXPECT_EQ(n.zampi.x, 144);
    EXPECT_EQ(n.zampi.x1, n.zampi.x);
    EXPECT_EQ(n.zampi.y1, n.zampi.y);
    EXPECT_EQ(n.zampi.y % 16, 0);
    EXPECT_EQ(n.zampi.vx | n.zampi.vy | n.zampi.sp1 | n.zampi.nsp | n.zampi.modo, 0);
    EXPECT_EQ(n.zampi.s, 2);
    EXPECT_EQ(n.zampi.f, 4);
    ASSERT_EQ(n.nummalos, 4);
    std::set<int> dibujos;
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("enemy " + std::to_string(k));
      const sprite& m = n.malos[k];
      // Two columns beside each other, on a row line, going down.
      EXPECT_EQ(m.x, k < 2 ? 160 : 144);
      EXPECT_EQ(m.x1, m.x);
      EXPECT_EQ(m.y % 16, 0);
      EXPECT_EQ(m.y, n.malos[0].y);
      EXPECT_EQ(m.vx, 0);
      EXPECT_GT(m.vy, 0);
      // Speeds divide a cell, so every move meets the cell lines exactly.
      EXPECT_EQ(16 % m.s, 0);
      EXPECT_EQ(16 % m.vy, 0);
      EXPECT_GE(m.modo, 0);
      EXPECT_LE(m.modo, 8);
      EXPECT_EQ(m.f, 2);
      EXPECT_EQ(m.nsp, m.sp1 + 4);  // the down group, for the downward start
      EXPECT_EQ(m.morir | m.tiempo, 0);
      dibujos.insert(m.sp1);
    }
    for (int k = 4; k < 8; ++k) EXPECT_TRUE(Iguales(n.malos[k], sprite{})) << "enemy " << k;
    // Every world has pictures of its own: no enemy picture serves two worlds.
    for (int j = 0; j < 20; ++j) {
      if (N[j].sector == n.sector) continue;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(dibujos.count(N[j].malos[k].sp1), 0u) << "level " << j;
    }
  }
}

// Entries worked out by hand from the levels as they play.
TEST_F(Niveles, TheEntriesThatAreTheirOwn) {
  // The first level: two of each desert animal, wandering at random.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(N[0].malos[k].s, 1);
    EXPECT_EQ(N[0].malos[k].modo, 0);
    EXPECT_EQ(N[0].malos[k].sp1, k < 2 ? 40 : 80);
  }
  // Enemy 1 of level 9 starts at its full speed.
  EXPECT_EQ(N[9].malos[1].vy, 2);
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (i == 9 && k == 1) continue;
      EXPECT_EQ(N[i].malos[k].vy, 1) << i << "/" << k;
    }
  }
  // In the sea the enemies' previous position is a row above their start.
  for (int i : {6, 7, 16, 17}) {
    EXPECT_EQ(N[i].malos[0].y, 96);
    EXPECT_EQ(N[i].malos[0].y1, 80);
  }
  EXPECT_EQ(N[0].malos[0].y1, N[0].malos[0].y);
  // The last city levels end with a pursuer of its own picture.
  EXPECT_EQ(N[19].malos[1].sp1, 188);
  EXPECT_EQ(N[19].malos[1].modo, 8);
  // The item pictures: the capsule at 128, the mystery item at 144.
  EXPECT_EQ(16 * xsorpresa['2' - '2'], 128);
  EXPECT_EQ(16 * xsorpresa['8' - '2'], 144);
  std::set<int> columnas(xsorpresa, xsorpresa + 7);
  EXPECT_EQ(columnas.size(), 7u);
}

}  // namespace
