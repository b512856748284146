// The game data made by tools/assetgen: every file there in its exact size,
// every block the game draws filled, the world pictures agreeing with their
// mazes, the mazes keeping the rules the game relies on, the same bytes on
// every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/globales.h"
#include "input/redefinir.h"
#include "scores/puntuaciones.h"
#include "shell/paginas.h"
#include "text/TEXTO.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs the generator into a fresh directory.
fs::path Generate(const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("basurix_assets_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string cmd = std::string("\"") + BASURIX_ASSETGEN + "\" --assets \"" + BASURIX_SOURCE_DIR +
                    "/assets\" --out \"" + dir.string() + "\"";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd;
  return dir;
}

class Assets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new fs::path(Generate("a")); }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  static Bytes File(const std::string& name) { return Read(*dir_ / name); }
  static fs::path* dir_;
};
fs::path* Assets::dir_ = nullptr;

struct World {
  const char* name;
  int zampiRow, enemyRow, ypunt;
};
// The level table's starts and rubbish rows, world by world.
const World kWorlds[5] = {
    {"desierto", 1, 4, 120}, {"selva", 3, 5, 100}, {"polo", 2, 4, 140}, {"mar", 1, 6, 160}, {"ciudad", 1, 7, 80}};

// The pictures that show words, and the name of each one's English twin.
const char* const kConPalabras[] = {"Present.RAW", "nave1.raw", "nave2.raw", "muerte1.raw",
                                    "muerte2.raw", "muerte3.raw", "muerte4.raw"};
std::string Ingles(const std::string& nombre) {
  return nombre.substr(0, nombre.rfind('.')) + ".en" + nombre.substr(nombre.rfind('.'));
}

// ---- Files and sizes ------------------------------------------------------------

TEST_F(Assets, EveryFileIsThereInItsSize) {
  std::map<std::string, size_t> want = {
      {"present.PAL", 768}, {"NIVEL.PAL", 768},   {"ciclo.PAL", 768},    {"nave.PAL", 768},
      {"muerte1.PAL", 768}, {"muerte2.PAL", 768}, {"muerte3.PAL", 768},  {"muerte4.PAL", 768},
      {"letras.raw", 20480}, {"sprite.raw", 64000}, {"sprite2.raw", 19200}, {"Present.RAW", 64000},
      {"fondo.RAW", 64000}, {"nave1.raw", 64000}, {"nave2.raw", 64000},  {"muerte1.raw", 64000},
      {"muerte2.raw", 64000}, {"muerte3.raw", 64000}, {"muerte4.raw", 64000}, {"desierto.raw", 64000},
      {"selva.raw", 64000}, {"polo.raw", 64000},   {"mar.raw", 64000},    {"ciudad.raw", 64000},
      {"desierto.dat", 231}, {"selva.dat", 231},   {"polo.dat", 231},     {"mar.dat", 231},
      {"ciudad.dat", 231}, {"icon.rgba", 64 * 64 * 4}};
  // the pictures with words have an English twin
  for (const char* n : kConPalabras) want[Ingles(n)] = 64000;
  for (auto& [name, size] : want) {
    ASSERT_TRUE(fs::exists(*dir_ / name)) << name;  // exact case, for case-sensitive systems
    EXPECT_EQ(fs::file_size(*dir_ / name), size) << name;
  }
  for (auto& e : fs::directory_iterator(*dir_)) EXPECT_TRUE(want.count(e.path().filename().string())) << e.path();
}

TEST_F(Assets, PalettesHoldSixBitValues) {
  for (const char* n : {"present", "NIVEL", "ciclo", "nave", "muerte1", "muerte2", "muerte3", "muerte4"}) {
    Bytes p = File(std::string(n) + ".PAL");
    for (size_t i = 0; i < p.size(); ++i) ASSERT_LE(p[i], 63) << n << " byte " << i;
  }
}

// ---- The font ---------------------------------------------------------------------

TEST_F(Assets, FontUsesOnlyTransparencyAndTheTextRamp) {
  Bytes f = File("letras.raw");
  for (size_t i = 0; i < f.size(); ++i) ASSERT_TRUE(f[i] <= 1 || f[i] >= 224) << "pixel " << i << " is " << int(f[i]);
  auto drawn = [&](int x0, int y0) {  // pixels the masked copy draws
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += f[(y0 + y) * 160 + x0 + x] > 1;
    return n;
  };
  for (int i = 0; i < 26; ++i) EXPECT_GT(drawn(16 * (i % 10), 16 * (i / 10)), 40) << char('A' + i);
  for (int d = 0; d < 10; ++d) EXPECT_GT(drawn(16 * d, 48), 40) << char('0' + d);
  EXPECT_EQ(drawn(144, 32), 0) << "the blank";
  // Bright ink and dark edges: the top of the ramp for the letters, its dark end around them.
  int bright = 0, dark = 0;
  for (auto v : f) bright += v >= 245, dark += v >= 224 && v < 232;
  EXPECT_GT(bright, 2000);
  EXPECT_GT(dark, 2000);
}

// The N with a tilde (0xA5, a key name of its own) stands as tall as the
// capitals: below its tilde and the gap under it, its body is at most a row
// shorter than the N's, and the tilde rises above the capitals' top.
TEST_F(Assets, TheNWithATildeIsAsTallAsTheCapitals) {
  Bytes f = File("letras.raw");
  auto rows = [&](int x0, int y0) {  // which rows of a glyph cell hold ink (the text ramp's top)
    std::vector<bool> r(16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) r[y] = r[y] || f[(y0 + y) * 160 + x0 + x] >= 240;
    return r;
  };
  const std::vector<bool> n = rows(16 * 3, 16), enye = rows(16 * 4, 64);  // N; the fifth sign
  auto first = [](const std::vector<bool>& r, int from) {
    while (from < 16 && !r[from]) ++from;
    return from;
  };
  auto last = [](const std::vector<bool>& r) {
    int y = 15;
    while (y > 0 && !r[y]) --y;
    return y;
  };
  const int nTop = first(n, 0), nHeight = last(n) - nTop + 1;
  const int tilde = first(enye, 0);
  int gap = tilde;
  while (gap < 16 && enye[gap]) ++gap;
  const int body = first(enye, gap);
  EXPECT_LT(tilde, nTop) << "the tilde rises above the capitals";
  EXPECT_EQ(last(enye), last(n)) << "on the same baseline";
  EXPECT_GE(last(enye) - body + 1, nHeight - 1) << "its body, from row " << body << ", against the N's " << nHeight << " rows";
}

// ---- The sheets -------------------------------------------------------------------

// Pixels a block draws: PutSprite draws every value but 0, the masked copy every value above 1.
int Drawn(const Bytes& sheet, int x0, int y0, int w, int h, bool masked) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += masked ? sheet[y * 320 + x] > 1 : sheet[y * 320 + x] != 0;
  return n;
}
int CellX(int c) { return 16 * (c % 20); }
int CellY(int c) { return 20 * (c / 20); }

TEST_F(Assets, EveryActorCellIsDrawn) {
  Bytes s = File("sprite.raw");
  std::vector<int> cells;
  for (int c = 0; c < 40; ++c)
    if (c < 16 || c >= 20) cells.push_back(c);  // Zampi, with capsule, death
  for (int c : {56, 57, 58}) cells.push_back(c);     // eaten enemy
  for (int b : {40, 48, 60, 68, 80, 88, 100, 108, 120, 128, 140, 148, 160, 168, 180, 188})
    for (int k = 0; k < 8; ++k) cells.push_back(b + k);
  std::set<int> seen;
  for (int c : cells) {
    EXPECT_TRUE(seen.insert(c).second) << "cell " << c << " belongs to two blocks";
    EXPECT_GT(Drawn(s, CellX(c), CellY(c), 16, 20, false), 30) << "cell " << c;
    // actors stand in their maze cell: the last 4 rows cover the cell below
    EXPECT_EQ(Drawn(s, CellX(c), CellY(c) + 16, 16, 4, false), 0) << "cell " << c << " reaches below its 16 rows";
  }
  // With a capsule in force the Zampi looks different.
  for (int c = 0; c < 16; ++c) {
    int diff = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        diff += s[(CellY(c) + y) * 320 + CellX(c) + x] != s[(CellY(c + 20) + y) * 320 + CellX(c + 20) + x];
    EXPECT_GT(diff, 40) << "cells " << c << " and " << c + 20;
  }
}

// Going up or down an actor shows its own pictures, not its side frames again
// (nor their mirror images). The jellyfish has no facing and is left out.
TEST_F(Assets, ActorsHaveTheirOwnPicturesGoingUpAndDown) {
  Bytes s = File("sprite.raw");
  auto differ = [&](int a, int b, bool mirror) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        n += s[(CellY(a) + y) * 320 + CellX(a) + x] != s[(CellY(b) + y) * 320 + CellX(b) + (mirror ? 15 - x : x)];
    return n;
  };
  std::vector<std::pair<int, int>> blocks = {{0, 4}};  // first cell, frames a direction
  for (int b : {40, 48, 60, 68, 80, 88, 100, 108, 120, 140, 148, 160, 168, 180, 188}) blocks.push_back({b, 2});
  for (auto [first, f] : blocks)
    for (int v = first + 2 * f; v < first + 4 * f; ++v)  // the down and up groups
      for (int h = first; h < first + 2 * f; ++h)     // the right and left groups
        for (bool mirror : {false, true}) {
          // a few pixels are enough for a face that looks down instead of aside
          EXPECT_GT(differ(v, h, mirror), 4) << "cell " << v << " repeats cell " << h;
        }
}

// Walking to the right an animal shows its profile. A side frame that is
// nearly its own mirror image is a face turned to the player with only the
// eyes moved. The crab walks sideways, the octopus and the jellyfish have no
// side to show: they are left out.
TEST_F(Assets, SideFramesShowAProfile) {
  Bytes s = File("sprite.raw");
  for (int b : {0, 40, 48, 60, 68, 80, 88, 108, 140, 148, 160, 168, 180, 188})
    for (int c = b; c < b + (b == 0 ? 4 : 2); ++c) {
      int n = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) n += s[(CellY(c) + y) * 320 + CellX(c) + x] != s[(CellY(c) + y) * 320 + CellX(c) + 15 - x];
      EXPECT_GT(n, 40) << "cell " << c << " looks the same both ways";
    }
}

TEST_F(Assets, RubbishAndItemsFitTheRepaintOfACollectedCell) {
  // Collecting a cell repaints the 16x20 block from 4 rows below its top:
  // rows 0..3 of its own picture would stay on the board, and rows 0..7 of
  // the picture of the cell below (16 rows further down) would be wiped
  // until the next life. Only rows 8..19 are safe either way (and rows
  // 16..19 lie on the cell below: see NoPickUpCoversAWall).
  Bytes s = File("sprite.raw"), s2 = File("sprite2.raw");
  for (const World& w : kWorlds)
    for (int x : {256, 272, 288}) {
      EXPECT_GT(Drawn(s, x, w.ypunt, 16, 20, true), 20) << w.name << " rubbish at x " << x;
      EXPECT_EQ(Drawn(s, x, w.ypunt, 16, 8, true), 0) << w.name << " rubbish at x " << x;
    }
  for (int col : {8, 1, 4, 3, 0, 6, 9}) {  // xsorpresa
    EXPECT_GT(Drawn(s2, 16 * col, 20, 16, 20, true), 20) << "item column " << col;
    EXPECT_EQ(Drawn(s2, 16 * col, 20, 16, 8, true), 0) << "item column " << col;
  }
}

TEST_F(Assets, DigitsAndCarrierAreDrawnWhereTheGameLooks) {
  Bytes s2 = File("sprite2.raw");
  for (int d = 0; d < 10; ++d) {
    EXPECT_GT(Drawn(s2, 16 * d, 0, 16, 20, false), 30) << "digit " << d;
    // the game repaints only 17 rows behind a score digit
    EXPECT_EQ(Drawn(s2, 16 * d, 17, 16, 3, false), 0) << "digit " << d;
  }
  for (int x : {0, 32, 64, 96}) {
    EXPECT_GT(Drawn(s2, x, 40, 32, 20, true), 60) << "flight frame " << x;
    // it moves a pixel a frame and repaints 2 pixels behind: the edge columns stay empty
    EXPECT_EQ(Drawn(s2, x, 40, 1, 20, true) + Drawn(s2, x + 31, 40, 1, 20, true), 0) << "flight frame " << x;
  }
  for (int x : {128, 160, 192}) EXPECT_GT(Drawn(s2, x, 40, 32, 20, true), 60) << "hover frame " << x;
  EXPECT_GT(Drawn(s2, 224, 40, 16, 20, false), 60) << "carried Zampi";
  // The last hover frame (drawn at X - 16) shows the Zampi below the carrier
  // exactly where the carried one is drawn (at X): no jump as it is let go.
  for (int y = 7; y < 20; ++y)  // below the hull
    for (int x = 0; x < 16; ++x) {
      int carried = s2[(40 + y) * 320 + 224 + x];
      if (carried > 1) {
        EXPECT_EQ(int(s2[(40 + y) * 320 + 192 + 16 + x]), carried) << "row " << y << ", column " << x;
      }
    }
  // its top 3 rows would stay on screen above the landed Zampi
  EXPECT_EQ(Drawn(s2, 224, 40, 16, 3, false), 0);
}

// ---- The mazes --------------------------------------------------------------------

std::vector<std::string> Rows(const Bytes& b) {
  std::vector<std::string> rows;
  std::string cur;
  for (unsigned char c : b) {
    if (c == '\n') rows.push_back(cur), cur.clear();
    else cur += char(c);
  }
  EXPECT_TRUE(cur.empty()) << "the last line ends with LF";
  return rows;
}

TEST_F(Assets, MazesKeepTheGameRules) {
  for (const World& w : kWorlds) {
    SCOPED_TRACE(w.name);
    auto g = Rows(File(std::string(w.name) + ".dat"));
    ASSERT_EQ(g.size(), 11u);
    for (auto& r : g) ASSERT_EQ(r.size(), 20u);
    auto wall = [&](int c, int r) { return c < 0 || c > 19 || r < 0 || r > 10 || g[r][c] == '1'; };
    // starts open; enemies move down from theirs without a wall test
    EXPECT_FALSE(wall(9, w.zampiRow));
    for (int c : {9, 10}) {
      EXPECT_FALSE(wall(c, w.enemyRow)) << c;
      EXPECT_FALSE(wall(c, w.enemyRow + 1)) << c;
    }
    int capsules = 0, items = 0, rubbish = 0;
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 20; ++c) {
        char k = g[r][c];
        EXPECT_TRUE(k == ' ' || (k >= '0' && k <= '8')) << c << "," << r;
        bool border = r == 0 || r == 10 || c == 0 || c == 19;
        if (border && k != '1') {
          // a tunnel: nothing to pick up (neither drawn nor counted), its
          // partner on the opposite edge, an open cell inward
          EXPECT_EQ(k, ' ') << c << "," << r;
          bool side = c == 0 || c == 19;
          EXPECT_FALSE(side && (r == 0 || r == 10)) << "open corner " << c << "," << r;
          EXPECT_FALSE(wall(side ? 19 - c : c, side ? r : 10 - r)) << "unpaired tunnel " << c << "," << r;
          EXPECT_FALSE(wall(c == 0 ? 1 : c == 19 ? 18 : c, r == 0 ? 1 : r == 10 ? 9 : r)) << c << "," << r;
        }
        if (!border) capsules += k == '2', items += k >= '3' && k <= '8', rubbish += k == '0';
      }
    EXPECT_EQ(capsules, 4);
    EXPECT_GE(items, 2);
    EXPECT_GE(rubbish, 60);
    // every open cell reachable without the tunnels, which enemies cannot take
    std::set<int> seen{w.zampiRow * 20 + 9};
    std::vector<int> todo{w.zampiRow * 20 + 9};
    while (!todo.empty()) {
      int f = todo.back();
      todo.pop_back();
      int c = f % 20, r = f / 20;
      for (int d : {0, 1, 2, 3}) {
        int nc = c + (d == 0) - (d == 1), nr = r + (d == 2) - (d == 3);
        if (!wall(nc, nr) && seen.insert(nr * 20 + nc).second) todo.push_back(nr * 20 + nc);
      }
    }
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 20; ++c)
        if (!wall(c, r)) {
          EXPECT_TRUE(seen.count(r * 20 + c)) << "unreachable " << c << "," << r;
        }
  }
}

// A pick-up is drawn 16x20 at its cell, its last 4 rows on the cell below.
// Rubbish lies on the rubbish cells of its world's maze, the items on theirs
// and, as bonus items, on any open cell inside the border: none of them
// covers a pixel of a wall cell of the world's picture.
TEST_F(Assets, NoPickUpCoversAWall) {
  Bytes s = File("sprite.raw"), s2 = File("sprite2.raw");
  for (const World& w : kWorlds) {
    SCOPED_TRACE(w.name);
    auto g = Rows(File(std::string(w.name) + ".dat"));
    ASSERT_EQ(g.size(), 11u);
    auto wallAt = [&](int x, int y) { return y >= 3 && y < 3 + 176 && g[(y - 3) / 16][x / 16] == '1'; };
    struct PickUp {
      const Bytes* sheet;
      int x, y;
      bool rubbish;
    };
    std::vector<PickUp> all;
    for (int x : {256, 272, 288}) all.push_back({&s, x, w.ypunt, true});
    for (int col : {8, 1, 4, 3, 0, 6, 9}) all.push_back({&s2, 16 * col, 20, false});  // xsorpresa
    for (int r = 1; r <= 9; ++r)
      for (int c = 1; c <= 18; ++c) {
        if (g[r][c] == '1') continue;
        for (const PickUp& p : all) {
          if (p.rubbish && g[r][c] != '0') continue;
          int covered = 0;
          for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x)
              covered += (*p.sheet)[(p.y + y) * 320 + p.x + x] > 1 && wallAt(16 * c + x, 3 + 16 * r + y);
          EXPECT_EQ(covered, 0) << (p.rubbish ? "rubbish" : "item") << " at " << p.x << "," << p.y << " in cell " << c
                                << "," << r;
        }
      }
  }
}

// ---- The pictures -------------------------------------------------------------------

// World i owns NIVEL.PAL entries 96 + 32i .. 127 + 32i: 16 floor colours, then
// 16 wall colours. A wall cell (c, r) of the maze covers screen (16c, 3 + 16r),
// 16x16: all of it must be wall colours, and every open cell all floor colours.
TEST_F(Assets, WorldPicturesDrawTheirMazesWalls) {
  for (int i = 0; i < 5; ++i) {
    const World& w = kWorlds[i];
    SCOPED_TRACE(w.name);
    auto g = Rows(File(std::string(w.name) + ".dat"));
    Bytes pic = File(std::string(w.name) + ".raw");
    ASSERT_EQ(g.size(), 11u);
    int floorLo = 96 + 32 * i, wallLo = floorLo + 16;
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 20; ++c) {
        bool isWall = g[r][c] == '1';
        int bad = 0;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) {
            int v = pic[(3 + 16 * r + y) * 320 + 16 * c + x];
            bool inWall = v >= wallLo && v < wallLo + 16, inFloor = v >= floorLo && v < floorLo + 16;
            bad += isWall ? !inWall : !inFloor;
          }
        EXPECT_EQ(bad, 0) << (isWall ? "wall" : "path") << " cell " << c << "," << r;
      }
    // The status line is calm behind the lives and the score: few colours.
    std::set<int> colours;
    for (int y = 180; y < 197; ++y)
      for (int x = 178; x < 178 + 17 * 8; ++x) colours.insert(pic[y * 320 + x]);
    EXPECT_LE(colours.size(), 3u);
  }
}

// Relative luminance of a palette entry.
double Luminance(const Bytes& pal, int i) {
  auto lin = [](double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; };
  return 0.2126 * lin(pal[3 * i] / 63.0) + 0.7152 * lin(pal[3 * i + 1] / 63.0) + 0.0722 * lin(pal[3 * i + 2] / 63.0);
}

// The game draws up to seven lives (sheet cell 0) at (20 + 16k, 180) and the
// score at x = 178 on: the picture holds every life whole on one plain face,
// none poking over its bezel, and between the lives and the score shows an
// emblem of its own world.
TEST_F(Assets, StatusLineHoldsTheLivesAndNamesTheWorld) {
  Bytes s = File("sprite.raw");
  std::vector<Bytes> panel;
  for (const World& w : kWorlds) {
    SCOPED_TRACE(w.name);
    Bytes pic = File(std::string(w.name) + ".raw");
    std::set<int> face;
    for (int k = 0; k < 7; ++k)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x)
          if (s[y * 320 + x]) face.insert(pic[(180 + y) * 320 + 20 + 16 * k + x]);
    EXPECT_EQ(face.size(), 1u) << "the lives lie on more than the face of their box";
    Bytes p;
    std::set<int> colours;
    for (int y = 180; y < 198; ++y)
      for (int x = 137; x < 173; ++x) p.push_back(pic[y * 320 + x]), colours.insert(pic[y * 320 + x]);
    EXPECT_GE(colours.size(), 6u) << "the middle panel is plain";
    for (const Bytes& other : panel) {
      int diff = 0;
      for (size_t i = 0; i < p.size(); ++i) diff += p[i] != other[i];
      EXPECT_GT(diff, int(p.size()) / 5) << "two worlds show the same panel";
    }
    panel.push_back(p);
  }
}

// A palette entry as the eye sees it, in CIE L*a*b*.
std::array<double, 3> Lab(const Bytes& pal, int i) {
  double lin[3];
  for (int k = 0; k < 3; ++k) {
    double c = pal[3 * i + k] / 63.0;
    lin[k] = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
  }
  double X = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.9505;
  double Y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  double Z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.089;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return std::array<double, 3>{116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// A player tells walls from floor at a glance: the average colours of the
// two, as the eye sees them (CIE L*a*b*), lie well apart in every world.
TEST_F(Assets, WallsStandApartFromTheFloor) {
  Bytes pal = File("NIVEL.PAL");
  auto lab = [&](int i) { return Lab(pal, i); };
  for (const World& w : kWorlds) {
    SCOPED_TRACE(w.name);
    auto g = Rows(File(std::string(w.name) + ".dat"));
    Bytes pic = File(std::string(w.name) + ".raw");
    ASSERT_EQ(g.size(), 11u);
    std::array<double, 3> sum[2] = {};
    int count[2] = {0, 0};
    for (int y = 3; y < 3 + 176; ++y)
      for (int x = 0; x < 320; ++x) {
        int k = g[(y - 3) / 16][x / 16] == '1';
        auto c = lab(pic[y * 320 + x]);
        for (int j = 0; j < 3; ++j) sum[k][j] += c[j];
        ++count[k];
      }
    double d2 = 0;
    for (int j = 0; j < 3; ++j) d2 += std::pow(sum[1][j] / count[1] - sum[0][j] / count[0], 2);
    EXPECT_GT(std::sqrt(d2), 25.0);
  }
}

// The city's streets carry light grey lane marks down the middle; rubbish in
// the same bright, colourless shades would vanish on them, so next to none
// of what a city rubbish picture draws is light grey or white.
TEST_F(Assets, CityRubbishStandsApartFromTheLaneMarks) {
  Bytes s = File("sprite.raw"), pal = File("NIVEL.PAL");
  const int ypunt = kWorlds[4].ypunt;
  for (int x0 : {256, 272, 288}) {
    int drawn = 0, grey = 0;
    for (int y = ypunt; y < ypunt + 20; ++y)
      for (int x = x0; x < x0 + 16; ++x) {
        int v = s[y * 320 + x];
        if (v <= 1) continue;
        auto c = Lab(pal, v);
        ++drawn;
        grey += c[0] > 45 && std::hypot(c[1], c[2]) < 12;
      }
    EXPECT_LT(grey * 10, drawn) << "city rubbish at x " << x0;
  }
}

double Contraste(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The enemies' first cells, world by world (the level table's).
const std::vector<int> kEnemigos[5] = {{40, 80, 148}, {48, 60, 88}, {68, 168, 180}, {100, 108, 120, 128}, {140, 160, 188}};

// How well a sprite (`w` x `h` at (x0, y0) of its sheet, `masked` as the
// board's masked copy draws it) reads on a floor of mean luminance `suelo`:
// the share of the pixels along the edge of its body (its largest
// 4-connected part: sparks and beams beside it are not its outline) that
// stand 3:1 apart from the floor, and the contrast of the mean of the body's
// pixels inside that edge, its colour.
struct Lectura {
  double borde, color;
};
Lectura Leer(const Bytes& hoja, const Bytes& pal, int x0, int y0, int w, int h, bool masked, double suelo) {
  auto drawn = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    int v = hoja[(y0 + y) * 320 + x0 + x];
    return masked ? v > 1 : v != 0;
  };
  std::vector<int> parte(w * h, -1);
  int mejor = -1, tamMejor = 0, n = 0;
  for (int i = 0; i < w * h; ++i) {
    if (!drawn(i % w, i / w) || parte[i] >= 0) continue;
    std::vector<int> pila{i};
    parte[i] = n;
    int tam = 0;
    while (!pila.empty()) {
      int j = pila.back();
      pila.pop_back();
      ++tam;
      const int x = j % w, y = j / w, d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (auto& v : d)
        if (drawn(x + v[0], y + v[1]) && parte[(y + v[1]) * w + x + v[0]] < 0) {
          parte[(y + v[1]) * w + x + v[0]] = n;
          pila.push_back((y + v[1]) * w + x + v[0]);
        }
    }
    if (tam > tamMejor) tamMejor = tam, mejor = n;
    ++n;
  }
  int borde = 0, bordeBien = 0, dentro = 0;
  double sumaDentro = 0, sumaBorde = 0;
  for (int i = 0; i < w * h; ++i) {
    if (parte[i] != mejor || mejor < 0) continue;
    const int x = i % w, y = i / w;
    const double l = Luminance(pal, hoja[(y0 + y) * 320 + x0 + x]);
    auto mio = [&](int xx, int yy) { return xx >= 0 && yy >= 0 && xx < w && yy < h && parte[yy * w + xx] == mejor; };
    if (!mio(x + 1, y) || !mio(x - 1, y) || !mio(x, y + 1) || !mio(x, y - 1)) {
      ++borde, sumaBorde += l;
      bordeBien += Contraste(l, suelo) >= 3;
    } else {
      ++dentro, sumaDentro += l;
    }
  }
  if (borde == 0) return {0, 1};
  return {double(bordeBien) / borde, Contraste(dentro ? sumaDentro / dentro : sumaBorde / borde, suelo)};
}

// Every sprite stands 3:1 apart from the floor it stands on, by its outline
// (85 % of its edge) or by its colour: the Zampi in every form, the eaten
// enemy, the carrier and the Zampi it carries, and the items on every
// world's floor; each world's enemies and rubbish on their own. The floor is
// the mean luminance of the world picture's open cells.
TEST_F(Assets, EverySpriteStandsApartFromTheFloorItStandsOn) {
  const Bytes s = File("sprite.raw"), s2 = File("sprite2.raw"), pal = File("NIVEL.PAL");
  for (int i = 0; i < 5; ++i) {
    const World& w = kWorlds[i];
    SCOPED_TRACE(w.name);
    auto g = Rows(File(std::string(w.name) + ".dat"));
    const Bytes pic = File(std::string(w.name) + ".raw");
    ASSERT_EQ(g.size(), 11u);
    double suma = 0;
    int n = 0;
    for (int y = 3; y < 3 + 176; ++y)
      for (int x = 0; x < 320; ++x)
        if (g[(y - 3) / 16][x / 16] != '1') suma += Luminance(pal, pic[y * 320 + x]), ++n;
    const double suelo = suma / n;
    struct Sprite {
      std::string que;
      const Bytes* hoja;
      int x, y, w, h;
      bool masked;
    };
    std::vector<Sprite> v;
    auto celda = [&](const std::string& que, int c) { v.push_back({que, &s, CellX(c), CellY(c), 16, 20, false}); };
    for (int c = 0; c < 40; ++c)
      if (c < 16 || c >= 20) celda("Zampi", c);
    for (int c : {56, 57, 58}) celda("eaten enemy", c);
    for (int b : kEnemigos[i])
      for (int c = b; c < b + 8; ++c) celda("enemy", c);
    for (int x : {256, 272, 288}) v.push_back({"rubbish", &s, x, w.ypunt, 16, 20, true});
    for (int col : {8, 1, 4, 3, 0, 6, 9}) v.push_back({"item", &s2, 16 * col, 20, 16, 20, true});
    // the carrier in flight, and its hull as it hovers (the beam below it is light, not a body)
    for (int x = 0; x < 224; x += 32) v.push_back({"carrier", &s2, x, 40, 32, x < 128 ? 20 : 7, true});
    v.push_back({"carried Zampi", &s2, 224, 40, 16, 20, false});
    for (const Sprite& e : v) {
      const Lectura l = Leer(*e.hoja, pal, e.x, e.y, e.w, e.h, e.masked, suelo);
      EXPECT_TRUE(l.borde >= 0.85 || l.color >= 3.0)
          << e.que << " at " << e.x << "," << e.y << ": " << int(l.borde * 100) << " % of its edge at 3:1, its colour at "
          << l.color << ":1 against a floor of luminance " << suelo;
    }
  }
}

TEST_F(Assets, AttractBackgroundLeavesTheTextColoursAlone) {
  Bytes f = File("fondo.RAW");
  for (size_t i = 0; i < f.size(); ++i) ASSERT_LT(f[i], 224) << "pixel " << i;
}

// Every screen that writes over the attract background, drawn as the game
// draws it (its font code, its screens' tables, its key names), in either
// language: the text pages; the score page and the name entry with names and
// scores as long as they get, every letter and digit at every place; the key
// screen with every key name at each of its four rows. `tinta` marks each
// pixel some text covers; `celdas` holds the top-left corner of every glyph
// cell.
struct TextoSobreElFondo {
  std::vector<uint8_t> tinta = std::vector<uint8_t>(64000, 0);
  std::vector<std::pair<int, int>> celdas;
};

TextoSobreElFondo Textos(const Bytes& letras) {
  InitLetras();
  TextoSobreElFondo t;
  std::vector<uint8_t> hoja(64000);
  auto pintar = [&](const char* s, int x, int y) {
    std::fill(hoja.begin(), hoja.end(), 0);
    int ancho = PaintLetras(s, letras.data(), hoja.data(), x, y);
    for (int i = 0; i < 64000; ++i) t.tinta[i] |= hoja[i] != 0;
    for (int cx = x; cx < x + ancho; cx += 16) t.celdas.push_back({cx, y});
  };
  auto lineas = [&](const linea* l) {
    for (; l->texto; ++l) pintar(l->texto, l->x, l->y);
  };
  // `n` characters, any letter or digit, at (x, y)
  auto cualquiera = [&](int n, int x, int y, bool letras_tambien) {
    const std::string juego = letras_tambien ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" : "0123456789";
    for (int k = 0; k < n; ++k)
      for (char c : juego) pintar(std::string(1, c).c_str(), x + 16 * k, y);
  };
  for (int16_t lengua : {ESPANOL, INGLES}) {
    idioma = lengua;
    for (int pagina : {0, 2, 3, 4, 5}) lineas(LineasPagina(pagina));
    // the score page: nine-letter names, and the longest score a 32-bit
    // number gives
    lineas(LineasPuntuaciones());
    for (int i = 0; i < 5; ++i) cualquiera(9, 10, 50 + 20 * i, true), cualquiera(10, 160, 50 + 20 * i, false);
    // the name entry
    lineas(LineasNuevoScore());
    cualquiera(10, 100, 65, false);
    cualquiera(8, 10, 100, true);
    // the key screen
    lineas(LineasRedefinir());
    for (const linea* d = LineasDirecciones(); d->texto; ++d) {
      pintar(d->texto, d->x, d->y);
      for (int k = 0; k < 89; ++k) pintar(NombreTecla(k), 160, d->y);
    }
  }
  idioma = ESPANOL;
  return t;
}

// What the sky of the attract background is made of (ciclo.PAL): its ramp,
// the dim stars and the nebula. The moon, the planet, its rim and junk, the
// bright stars and the frame are the art.
bool Cielo(int v) { return v < 35 || (v >= 88 && v < 104); }
bool Estrella(int v) { return v >= 32 && v < 35; }

// No text touches the art: the moon, the planet and the frame keep three
// pixels of plain sky from every pixel any text screen draws, every key
// name included.
TEST_F(Assets, AttractBackgroundKeepsItsArtClearOfEveryText) {
  const Bytes f = File("fondo.RAW");
  const TextoSobreElFondo t = Textos(File("letras.raw"));
  const int margen = 3;
  int tocados = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (Cielo(f[y * 320 + x])) continue;
      bool cerca = false;
      for (int dy = -margen; dy <= margen && !cerca; ++dy)
        for (int dx = -margen; dx <= margen && !cerca; ++dx) {
          int xx = x + dx, yy = y + dy;
          cerca = xx >= 0 && yy >= 0 && xx < 320 && yy < 200 && t.tinta[yy * 320 + xx];
        }
      if (cerca && ++tocados <= 5) ADD_FAILURE() << "art at " << x << "," << y << " within " << margen << " pixels of text";
    }
  EXPECT_EQ(tocados, 0);
}

// The text's colour at every point of the cycle (its brightest entry, 255,
// 31/32 of the cycle's colour) stands out from the sky under every glyph:
// by 3:1, or, where no background could give that (around pure blue, whose
// brightest is 2.34:1 even on black), within 5 % of what black would give,
// for the average under each glyph and 7 % for each pixel but the dim stars.
TEST_F(Assets, AttractBackgroundIsDarkWhereTextStandsAtEveryPointOfTheCycle) {
  const Bytes f = File("fondo.RAW"), pal = File("ciclo.PAL");
  const TextoSobreElFondo t = Textos(File("letras.raw"));
  double media = 0, peor = 0;  // the brightest average under a glyph, and pixel
  for (auto [x0, y0] : t.celdas) {
    double suma = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x) {
        int v = f[y * 320 + x];
        double l = Luminance(pal, v);
        suma += l;
        if (!Estrella(v)) peor = std::max(peor, l);
      }
    media = std::max(media, suma / 256);
  }
  ASSERT_FALSE(t.celdas.empty());
  auto contraste = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
  for (int tramo = 0; tramo < 7; ++tramo)
    for (int pos = 0; pos < 64; ++pos) {
      Bytes tinta(3);
      const colorciclo& a = Ciclos[tramo];
      const colorciclo& b = Ciclos[tramo + 1];
      tinta[0] = uint8_t(((b.r - a.r) * pos / 63 + a.r) * 31 / 32);
      tinta[1] = uint8_t(((b.g - a.g) * pos / 63 + a.g) * 31 / 32);
      tinta[2] = uint8_t(((b.b - a.b) * pos / 63 + a.b) * 31 / 32);
      const double l = Luminance(tinta, 0), techo = contraste(l, 0);
      EXPECT_GE(contraste(l, media), std::min(3.0, 0.95 * techo)) << "cycle leg " << tramo << ", step " << pos;
      EXPECT_GE(contraste(l, peor), std::min(3.0, 0.93 * techo)) << "cycle leg " << tramo << ", step " << pos;
    }
}

TEST_F(Assets, MapLightsEveryWorldsRectangle) {
  Bytes plain = File("nave1.raw"), lit = File("nave2.raw");
  const int rect[5][4] = {{102, 35, 114, 74}, {7, 12, 88, 85}, {219, 10, 95, 89}, {5, 106, 92, 81}, {221, 105, 92, 82}};
  for (auto& r : rect) {
    int diff = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) diff += plain[y * 320 + x] != lit[y * 320 + x];
    EXPECT_GT(diff, r[2] * r[3] / 2) << "rectangle at " << r[0] << "," << r[1];
  }
  // Each world's name (nave.PAL 252..255, with its outline in 240..251) stands
  // inside its rectangle, clear of the lit frame's two pixels, in either
  // language.
  for (const std::string& nombre : {std::string("nave2.raw"), Ingles("nave2.raw")}) {
    const Bytes p = File(nombre);
    int fuera = 0;
    for (int i = 0; i < 64000; ++i) {
      if (p[i] < 252) continue;
      const int x = i % 320, y = i / 320;
      bool dentro = false;
      for (auto& r : rect) dentro |= x >= r[0] + 3 && x < r[0] + r[2] - 3 && y >= r[1] + 3 && y < r[1] + r[3] - 3;
      fuera += !dentro;
    }
    EXPECT_EQ(fuera, 0) << nombre;
  }
}

// The words of the game-over pictures (muerteN.PAL 96..151: their faces,
// outlines and shadows) keep a margin of 8 pixels from the sides, in either
// language.
TEST_F(Assets, GameOverWordsKeepAMargin) {
  for (int n = 1; n <= 4; ++n)
    for (const std::string& nombre : {"muerte" + std::to_string(n) + ".raw", Ingles("muerte" + std::to_string(n) + ".raw")}) {
      Bytes p = File(nombre);
      int lo = 320, hi = -1;
      for (size_t i = 0; i < p.size(); ++i)
        if (p[i] >= 96 && p[i] < 152) lo = std::min(lo, int(i % 320)), hi = std::max(hi, int(i % 320));
      EXPECT_GE(lo, 8) << nombre;
      EXPECT_LE(hi, 311) << nombre;
    }
}

// An English twin is its Spanish picture with other words: it differs, and
// only in pixels of the words' colours (their faces, outlines and shadows)
// in one or the other; the map's lit worlds keep their rectangles' colours.
TEST_F(Assets, EnglishPicturesDifferOnlyInTheirWords) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<int, int>> palabras;  // palette entries [from, to) of the words
  } casos[] = {
      {"Present.RAW", {{96, 152}}},
      {"nave1.raw", {{112, 128}}},
      {"nave2.raw", {{112, 128}, {240, 256}}},
      {"muerte1.raw", {{96, 152}}},
      {"muerte2.raw", {{96, 152}}},
      {"muerte3.raw", {{96, 152}}},
      {"muerte4.raw", {{96, 152}}},
  };
  for (const Caso& c : casos) {
    const Bytes es = File(c.nombre), en = File(Ingles(c.nombre));
    ASSERT_EQ(es.size(), en.size()) << c.nombre;
    auto palabra = [&](int v) {
      for (auto [a, b] : c.palabras)
        if (v >= a && v < b) return true;
      return false;
    };
    int distintos = 0, fuera = 0;
    for (size_t i = 0; i < es.size(); ++i) {
      if (es[i] == en[i]) continue;
      ++distintos;
      if (!palabra(es[i]) && !palabra(en[i]) && ++fuera <= 3)
        ADD_FAILURE() << c.nombre << ": pixel " << i % 320 << "," << i / 320 << " differs outside the words";
    }
    EXPECT_GT(distintos, 100) << c.nombre;
  }
}

TEST_F(Assets, PicturesAreNotBlank) {
  for (const char* n : {"Present.RAW", "fondo.RAW", "nave1.raw", "muerte1.raw", "muerte2.raw", "muerte3.raw",
                        "muerte4.raw", "desierto.raw", "selva.raw", "polo.raw", "mar.raw", "ciudad.raw",
                        "Present.en.RAW", "nave1.en.raw", "muerte1.en.raw", "muerte4.en.raw"}) {
    Bytes p = File(n);
    std::set<int> colours(p.begin(), p.end());
    EXPECT_GT(colours.size(), 12u) << n;
  }
}

// ---- Determinism ------------------------------------------------------------------

TEST_F(Assets, SameSourcesGiveTheSameBytes) {
  fs::path again = Generate("b");
  for (auto& e : fs::directory_iterator(*dir_)) {
    auto name = e.path().filename();
    EXPECT_TRUE(Read(e.path()) == Read(again / name)) << name;
  }
  fs::remove_all(again);
}

}  // namespace
