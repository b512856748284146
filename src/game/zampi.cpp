// The player's Zampi: turns where the maze allows, stops before walls, and
// goes through the tunnels at the edges.
#include "game/zampi.h"

#include <cstdlib>

#include "actors/SPRITE.h"
#include "common/signo.h"
#include "input/TECLADO.h"
#include "maze/laberinto.h"

namespace {

// The grid as one row-major run of 260 cells. Above the maze counts as open,
// which is what lets the Zampi leave by the top; below row 10 lie the walls of
// row 11, and anything past the grid is wall as well.
bool Pared(int F) {
  if (F < 0) return false;
  if (F >= 13 * 20) return true;
  return laberinto[F / 20][F % 20] == '1';
}

// Flat index of the cell under the Zampi's top-left corner.
int Celda() { return 20 * (zampi.y / 16) + zampi.x / 16; }

bool Pulsada(uint16_t tecla) { return tecla < 128 && teclas[tecla] != 0; }

}  // namespace

void MoverZampi() {
  sprite& z = zampi;
  z.x1 = z.x;
  z.y1 = z.y;

  // Horizontal keys only on a row line; left is tested last, so it wins.
  if (Pulsada(TeclaDerecha) && z.y % 16 == 0 && !Pared(Celda() + 1)) {
    z.vx = z.s;
    z.vy = 0;
  }
  if (Pulsada(TeclaIzquierda) && z.y % 16 == 0 && !Pared(Celda() - 1)) {
    z.vx = static_cast<int16_t>(-z.s);
    z.vy = 0;
  }
  // No stop at the side edges: that is where the tunnels are.
  if (z.x % 16 == 0 && z.x != 0 && z.x != 304 && Pared(Celda() + Signo(z.vx))) z.vx = 0;
  int x = z.x + z.vx;
  if (x < 0) x += 304;
  if (x > 304) x -= 304;
  z.x = static_cast<int16_t>(x);

  // Vertical keys only on a column line, after this frame's horizontal move.
  if (Pulsada(TeclaAbajo) && z.x % 16 == 0 && !Pared(Celda() + 20)) {
    z.vy = z.s;
    z.vx = 0;
  }
  if (Pulsada(TeclaArriba) && z.x % 16 == 0 && !Pared(Celda() - 20)) {
    z.vy = static_cast<int16_t>(-z.s);
    z.vx = 0;
  }
  int y = z.y + z.vy;
  if (y < 0) y += 160;
  if (y > 160) y -= 160;
  z.y = static_cast<int16_t>(y);
  if (z.y % 16 == 0 && z.y / 16 < 10 && Pared(Celda() + 20 * Signo(z.vy))) z.vy = 0;

  // Keep the moving coordinate on a multiple of the speed, so every grid line
  // is met exactly.
  if (z.vx != 0) z.x = static_cast<int16_t>(z.x - z.x % std::abs(z.vx));
  if (z.vy != 0) z.y = static_cast<int16_t>(z.y - z.y % std::abs(z.vy));
}
