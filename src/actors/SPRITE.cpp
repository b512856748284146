// SPRITE: the actor record and its straight-line motion, and the separate
// 16x16 images.
#include "actors/SPRITE.h"

#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"
#include "video/HARD.h"

sprite zampi;
sprite fan[10];

int MoverSprite(sprite* S) {
  S->x1 = S->x;
  S->y1 = S->y;
  S->x = static_cast<int16_t>(S->x + S->vx);
  S->y = static_cast<int16_t>(S->y + S->vy);
  return 0;
}

int choque(int x1, int y1, int x2, int y2) {
  return (std::abs(x1 - x2) < 16 && std::abs(y1 - y2) < 16) ? 1 : 0;
}

void CopiarSprite(const sprite* s1, sprite* s2) {
  s2->x = s1->x;
  s2->y = s1->y;
  s2->x1 = s1->x1;
  s2->y1 = s1->y1;
  s2->vx = s1->vx;
  s2->vy = s1->vy;
  s2->s = s1->s;
  s2->sp1 = s1->sp1;
  s2->f = s1->f;
  s2->nsp = s1->nsp;
  s2->modo = s1->modo;
  // A fresh life: whatever the source held, the copy is in play.
  s2->morir = 0;
  s2->tiempo = 0;
}

void ResetSprite(const sprite* s1, sprite* s2) {
  // Save the old place first so the frame drawing repaints where it was.
  s2->x1 = s2->x;
  s2->y1 = s2->y;
  s2->x = s1->x;
  s2->y = s1->y;
  s2->vx = s1->vx;
  s2->vy = s1->vy;
  s2->nsp = s1->sp1;
}

void LlenarSprite(sprite* s1, int x, int y, int x1, int y1, int vx, int vy, int s, int sp1, int f,
                  int nsp, int modo) {
  s1->x = static_cast<int16_t>(x);
  s1->y = static_cast<int16_t>(y);
  s1->x1 = static_cast<int16_t>(x1);
  s1->y1 = static_cast<int16_t>(y1);
  s1->vx = static_cast<int16_t>(vx);
  s1->vy = static_cast<int16_t>(vy);
  s1->s = static_cast<int16_t>(s);
  s1->sp1 = static_cast<uint16_t>(sp1);
  s1->f = static_cast<uint16_t>(f);
  s1->nsp = static_cast<uint16_t>(nsp);
  s1->modo = static_cast<int16_t>(modo);
}

int LeerS1616(const char* nombre, uint8_t* buffer) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  // A short file fills only the first bytes.
  [[maybe_unused]] const size_t leidos = std::fread(buffer, 1, 256, f);
  std::fclose(f);
  return 0;
}

int DibujarS1616B(uint8_t* B, int posx, int posy, const uint8_t* sprite) {
  uint8_t* d = B + posy * 320 + posx;
  pc::DisplayWritten(d, 16, 16);
  Vigilar(B, posx, posy, 16, 16);
  for (int y = 0; y < 16; ++y, d += 320, sprite += 16)
    for (int x = 0; x < 16; ++x)
      if (sprite[x] != 0) d[x] = sprite[x];
  return 0;
}

int DibujarS1616(int posx, int posy, const uint8_t* sprite) {
  return DibujarS1616B(VGA, posx, posy, sprite);
}
