// The 20 levels and the five worlds.
#pragma once

#include <cstdint>

#include "actors/SPRITE.h"

struct Tsector {
  char fondo[15];  // world picture
  int16_t ypunt;   // sheet row of the world's three rubbish pictures
};

struct nivel {
  int16_t sector;
  char mapa[15];
  sprite zampi;
  sprite malos[8];
  int16_t nummalos;
  int16_t duracomer;
};

extern Tsector Sec[6];
extern struct nivel N[20];
extern int16_t xsorpresa[7];
extern int16_t maxnivel;

void IniciarNiveles();
