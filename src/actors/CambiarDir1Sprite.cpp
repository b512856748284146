// The enemies' choice of direction, made each time one stands exactly on a cell.
#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/signo.h"
#include "maze/laberinto.h"

namespace {

// Open for an enemy: inside the grid and not a wall. The callers' own bounds
// keep every test inside; this only makes sure nothing else is ever read.
bool Libre(int fila, int col) {
  return fila >= 0 && fila < 13 && col >= 0 && col < 20 && laberinto[fila][col] != '1';
}

}  // namespace

int CambiarDir1Sprite(sprite* S, int comer) {
  const int sitx = S->x / 16;
  const int sity = S->y / 16;
  const int sitzampix = zampi.x / 16;
  const int sitzampiy = zampi.y / 16;
  int modo = S->modo;
  const int s = S->s;

  // The open ways out, always in this order: down, up, right, left. Enemies
  // never leave rows 0..10 or columns 0..19, whatever the border holds.
  int cx[4], cy[4];
  int np = 0;
  if (sity < 10 && Libre(sity + 1, sitx)) cx[np] = 0, cy[np++] = s;
  if (sity > 0 && Libre(sity - 1, sitx)) cx[np] = 0, cy[np++] = -s;
  if (sitx < 19 && Libre(sity, sitx + 1)) cx[np] = s, cy[np++] = 0;
  if (sitx > 0 && Libre(sity, sitx - 1)) cx[np] = -s, cy[np++] = 0;

  // Both draws every time, so the sequence does not depend on the mode.
  const int b = AzarMenor(3);
  int a = AzarMenor(np);

  if (b == 0 && (modo == 1 || modo == 2 || modo == 5 || modo == 6)) modo = 0;

  if (comer == 1) {
    // Fleeing: the way that leads least toward the Zampi.
    modo = 10;
    int mejor = 1000;
    for (int i = 0; i < np; ++i) {
      int v = cx[i] * (sitzampix - sitx) + cy[i] * (sitzampiy - sity);
      if (v < mejor) a = i, mejor = v;
    }
  } else if (modo == 2 || modo == 4 || modo == 6 || modo == 8) {
    // Pursuit: greedy, the way along which the Zampi lies furthest ahead.
    int mejor = -1000;
    for (int i = 0; i < np; ++i) {
      int v = cx[i] * (sitzampix - sitx) + cy[i] * (sitzampiy - sity);
      if (v > mejor) a = i, mejor = v;
    }
  } else if (modo == 1 || modo == 3 || modo == 5 || modo == 7) {
    // Sight: look down each way from the own cell up to the first wall. Row 0
    // is outside the view.
    for (int i = 0; i < np; ++i) {
      const int dx = Signo(cx[i]);
      const int dy = Signo(cy[i]);
      int xa = sitx, ya = sity;
      while (xa >= 0 && xa <= 19 && ya >= 1 && ya <= 10 && laberinto[ya][xa] != '1') {
        if (xa == sitzampix && ya == sitzampiy) a = i;
        if (dx == 0 && dy == 0) break;  // a ray that goes nowhere sees its own cell only
        xa += dx;
        ya += dy;
      }
    }
  }

  if (np == 0) {
    // Walled in on every side: stand still rather than step into a wall.
    S->vx = 0;
    S->vy = 0;
  } else {
    // No turning back in corridors, nor at junctions for the gentler modes:
    // take the next way in the list instead.
    if (modo < 5 || np < 3) {
      if (-cx[a] == S->vx && -cy[a] == S->vy) ++a;
    }
    if (a >= np) a = 0;
    S->vx = static_cast<int16_t>(cx[a]);
    S->vy = static_cast<int16_t>(cy[a]);
  }

  S->nsp = S->sp1;
  if (S->vx < 0) S->nsp = static_cast<uint16_t>(S->sp1 + S->f);
  if (S->vy > 0) S->nsp = static_cast<uint16_t>(S->sp1 + 2 * S->f);
  if (S->vy < 0) S->nsp = static_cast<uint16_t>(S->sp1 + 3 * S->f);
  return 1;
}
