// One game: levels, lives, the frame loop and the game over.
#pragma once

#include <cstdint>

extern int16_t vidas;
extern int16_t nivel;  // index of the current level in N
extern int16_t iniy;   // screen row of the board's top
extern int16_t MAXFAN;
extern char scoreascii[10];
extern int32_t tickcomer;
extern int32_t tickveloz;
extern int16_t duracomer;

void MainGame();
