#include "levels/niveles.h"

#include <cstring>

// Entry 0 is not a world of any level; it only keeps the indices 1..5.
Tsector Sec[6] = {
    {"selva.raw", 100}, {"desierto.raw", 120}, {"selva.raw", 100},
    {"polo.raw", 140},  {"mar.raw", 160},      {"ciudad.raw", 80},
};

// Column (x / 16) in row 20 of Sprites2 of each item picture, by code - '2'.
int16_t xsorpresa[7] = {8, 1, 4, 3, 0, 6, 9};

int16_t maxnivel = 20;

struct nivel N[20];

namespace {

struct Mundo {
  const char* mapa;
  int16_t zampiy;  // the Zampi's start row, in pixels
  int16_t maloy;   // the enemies' start row, in pixels
  int16_t duracomer;
};

// Indexed by sector; entry 0 unused.
const Mundo kMundos[6] = {
    {"", 0, 0, 0},
    {"desierto.dat", 16, 64, 4},
    {"selva.dat", 48, 80, 4},
    {"polo.dat", 32, 64, 3},
    {"mar.dat", 16, 96, 3},
    {"ciudad.dat", 16, 112, 2},
};

struct Malo {
  int16_t s, sp1, modo;
};

// Speed, first sheet cell and steering mode of the four enemies of each level.
const Malo kMalos[20][4] = {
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

const int16_t kMaloX[4] = {160, 160, 144, 144};

}  // namespace

void IniciarNiveles() {
  for (int i = 0; i < 20; ++i) {
    struct nivel& n = N[i];
    n.sector = static_cast<int16_t>((i / 2) % 5 + 1);
    const Mundo& m = kMundos[n.sector];
    std::strcpy(n.mapa, m.mapa);
    LlenarSprite(&n.zampi, 144, m.zampiy, 144, m.zampiy, 0, 0, 2, 0, 4, 0, 0);
    n.nummalos = 4;
    n.duracomer = m.duracomer;
    for (int k = 0; k < 4; ++k) {
      const Malo& e = kMalos[i][k];
      // The sea levels keep a y1 one row above the start; enemy 1 of level 9
      // sets off at its full speed.
      int y1 = n.sector == 4 ? 80 : m.maloy;
      int vy = (i == 9 && k == 1) ? 2 : 1;
      LlenarSprite(&n.malos[k], kMaloX[k], m.maloy, kMaloX[k], y1, 0, vy, e.s, e.sp1, 2, e.sp1 + 4,
                   e.modo);
    }
  }
}
