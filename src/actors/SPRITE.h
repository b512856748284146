// SPRITE: the actor record of the Zampi and the enemies, its motion, and the
// enemies' steering at cell corners.
#pragma once

#include <cstdint>

struct sprite {
  int16_t x, y;    // position in maze pixels (left, top edge)
  int16_t x1, y1;  // position before the last move
  int16_t vx, vy;  // velocity, pixels per frame
  int16_t s;       // speed a new direction gets
  uint16_t sp1;    // first sheet cell of the animation block
  uint16_t f;      // frames per direction group
  uint16_t nsp;    // first cell of the group shown (or the fixed dying cell)
  int16_t modo;    // steering mode, 0..8
  int16_t morir;   // 1 while dying or eaten
  int32_t tiempo;  // tick when morir became 1
};

extern sprite zampi;
extern sprite fan[10];

int MoverSprite(sprite* S);
// 1 when two actors at these positions overlap (closer than a cell on both axes).
int choque(int x1, int y1, int x2, int y2);
void CopiarSprite(const sprite* s1, sprite* s2);
void ResetSprite(const sprite* s1, sprite* s2);
void LlenarSprite(sprite* s1, int x, int y, int x1, int y1, int vx, int vy, int s, int sp1, int f,
                  int nsp, int modo);

int CambiarDir1Sprite(sprite* S, int comer);

// Separate 16x16 images (256 bytes, pitch 16): SPRITE's own format beside the
// sheets, kept although the actors are all drawn from the sheets.
int LeerS1616(const char* nombre, uint8_t* buffer);
int DibujarS1616(int posx, int posy, const uint8_t* sprite);
int DibujarS1616B(uint8_t* B, int posx, int posy, const uint8_t* sprite);
