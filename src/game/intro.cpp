// The world introduction and the carrier's arrival. Both are timed by the
// retrace alone and read no keys: nothing cuts them short.
#include "game/intro.h"

#include "actors/SPRITE.h"
#include "common/globales.h"
#include "game/partida.h"
#include "video/HARD.h"

namespace {

struct Recuadro {
  int x, y, ancho, alto;
};

// The area of each world on the introduction picture.
const Recuadro kMundos[5] = {
    {102, 35, 114, 74},  // desierto
    {7, 12, 88, 85},     // selva
    {219, 10, 95, 89},   // polo
    {5, 106, 92, 81},    // mar
    {221, 105, 92, 82},  // ciudad
};

void Esperar(int frames) {
  for (int i = 0; i < frames; ++i) WaitRetrace();
}

void Restaurar(int x, int y, int ancho, int alto) {
  Dibujar320200(Fondo, x, y, VGA, x, y, ancho, alto);
}

// The carrier's 32x20 frames lie in row 40 of the second sheet.
void Nave(int sx, int x, int y) { DibujarMaskRaw(Sprites2, sx, 40, 320, VGA, x, y, 32, 20); }

// Flight frame at position p: a new one every 8 pixels of travel.
void NaveVolando(int p, int y) { Nave(32 * ((p % 32) / 8), p, y); }

}  // namespace

void VerNivel(int nv) {
  LeerRaw("nave1.raw", Fondo, 320, 200);
  LeerRaw("nave2.raw", Fondo2, 320, 200);
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  LoadPal(PalMorir, "nave.PAL", 256);
  FadePal(PalNegra, PalMorir, 64);

  const Recuadro& r = kMundos[(nv % 10) / 2];
  for (int i = 0; i < 9; ++i) {
    Esperar(25);
    Dibujar320200(Fondo, r.x, r.y, VGA, r.x, r.y, r.ancho, r.alto);
    Esperar(10);
    Dibujar320200(Fondo2, r.x, r.y, VGA, r.x, r.y, r.ancho, r.alto);
  }
  Esperar(30);
  FadeOutPal();
}

// The carrier flies at the Zampi's board y without the board offset; only
// the landed Zampi is drawn at its board position.
void Planear() {
  const int X = zampi.x, Y = zampi.y;

  for (int p = 2; p < X - 16; ++p) {
    WaitRetrace();
    Restaurar(p - 2, Y, 32, 20);
    NaveVolando(p, Y);
  }

  for (int vez = 0; vez < 3; ++vez) {
    for (int k = 0; k < 3; ++k) {
      Esperar(10);
      Restaurar(X - 16, Y, 32, 20);
      Nave(128 + 32 * k, X - 16, Y);
    }
    Esperar(10);
    Restaurar(X - 16, Y, 32, 20);
    Nave(160, X - 16, Y);
  }

  // The Zampi hangs under the carrier, drawn first so the carrier covers it.
  for (int p = X - 14; p <= 287; ++p) {
    WaitRetrace();
    Restaurar(p - 2, Y, 32, 20);
    PutSprite(X, Y, Sprites2 + 40 * 320 + 224, VGA);
    NaveVolando(p, Y);
  }

  WaitRetrace();
  Restaurar(288, Y, 32, 20);
  PutSprite(X, iniy + Y, CeldaSprite(Sprites, 3), VGA);
}
