// One pass of the frame loop: the Zampi, what it picks up, the enemies, the
// timers and cheat keys, the contacts, the drawing, the bonus item, the score
// digit and the sound, the level end and ESC, in this order.
#include "game/pasada.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/globales.h"
#include "common/signo.h"
#include "game/dibujo.h"
#include "game/partida.h"
#include "game/trace.h"
#include "game/zampi.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "levels/niveles.h"
#include "maze/laberinto.h"
#include "pc/pc.h"
#include "video/HARD.h"

// Applies the game's rules for one frame, with Pasada calling the helpers in a fixed order. They
// hand results on through shared state, not return values: the Partida and globals such as zampi,
// fan, laberinto and tick. Timed effects are stored ticks that later passes compare with the
// current one. The outcome is left in p->fin: 1 for ESC, 2 for a lost life, 3 for a cleared level.
void EmpezarMelodia(Partida* p, int k) {
  p->melodia = static_cast<int16_t>(k);
  p->nota = 0;
}

namespace {

// The latest stage is tested first, because an old death passes the earlier tests too. After a
// death at tick 1000, cell 37 shows from 1021, 38 from 1041, 39 from 1061, and the life goes at
// 1151.
void AvanzarMuerte(Partida* p) {
  if (tick > zampi.tiempo + 150) {
    --vidas;
    p->fin = 2;
  } else if (tick > zampi.tiempo + 60) {
    zampi.nsp = 39;
  } else if (tick > zampi.tiempo + 40) {
    zampi.nsp = 38;
  } else if (tick > zampi.tiempo + 20) {
    zampi.nsp = 37;
  }
}

void Comido(Partida* p, sprite* m) {
  p->score += 100;
  m->morir = 1;
  m->tiempo = tick;
  m->nsp = 56;
  EmpezarMelodia(p, 2);
}

void Recoger(Partida* p) {
  unsigned char& celda = laberinto[p->ym][p->xm];
  if (celda == '8') celda = static_cast<unsigned char>('2' + AzarMenor(6));
  const unsigned char c = celda;
  if (c != '0' && (c < '2' || c > '7')) return;

  celda = ' ';
  --p->puntos;
  const int x = 16 * p->xm, y = iniy + 16 * p->ym + 4;
  PutFondo(Fondo2, x, y, x, y, Fondo);
  p->borrarsuelo = 1;

  switch (c) {
    case '0':
      p->score += 10;
      EmpezarMelodia(p, 0);
      break;
    case '2':
      p->score += 50;
      p->comer = 1;
      tickcomer = tick + duracomer * 60;
      EmpezarMelodia(p, 1);
      break;
    case '3':
      zampi.s = 4;
      tickveloz = tick + 300;
      break;
    case '4':
      zampi.s = 1;
      tickveloz = tick + 300;
      break;
    case '5':
      if (vidas < 7) {
        if (pc::PictureDue()) PutSprite(XVida(vidas), kMarcadorY, CeldaSprite(Sprites, 0), VGA);
        ++vidas;
      } else {
        p->score += 1000;
      }
      break;
    case '6':
      p->score += 200;
      break;
    case '7':
      // Enemies already eaten are included: they score another 100 and their timer starts over.
      for (int k = 0; k < MAXFAN; ++k) Comido(p, &fan[k]);
      break;
  }
}

void MoverEnemigos(Partida* p) {
  for (int k = 0; k < MAXFAN; ++k) {
    sprite* m = &fan[k];
    if (m->morir == 0) {
      MoverSprite(m);
      if (m->x % 16 == 0 && m->y % 16 == 0) CambiarDir1Sprite(m, p->comer);
    } else if (tick > m->tiempo + 180) {
      m->morir = 0;
    } else if (tick > m->tiempo + 60) {
      // Eaten at tick T, an enemy is reset on each pass from T+61 to T+180, which holds it until
      // morir clears at T+181.
      ResetSprite(&N[nivel].malos[k], m);
      m->nsp = m->sp1;
    } else if (tick > m->tiempo + 40) {
      m->nsp = 58;
    } else if (tick > m->tiempo + 20) {
      m->nsp = 57;
    }
  }
}

void TeclasTrampa(Partida* p) {
  if (teclas[kTecla1]) zampi.s = 1;
  if (teclas[kTecla2]) zampi.s = 2;
  if (teclas[kTecla3]) zampi.s = 4;
  if (teclas[kTecla4]) p->puntos = 0;
  if (teclas[kTecla0]) {
    p->comer = 1;
    tickcomer = tick + duracomer * 64;
  }
}

void Pausa() {
  pc::NoSound();
  while (teclas[kTeclaF1]) pc::PollKeys();
  // Returns with the new key still marked in teclas, so an ESC that ends the pause can also set
  // fin later in this pass.
  EsperarTecla();
}

void Contactos(Partida* p) {
  for (int k = 0; k < MAXFAN; ++k) {
    sprite* m = &fan[k];
    if (choque(zampi.x, zampi.y, m->x, m->y) != 1 || m->morir != 0) continue;
    if (p->comer == 1) {
      Comido(p, m);
    } else if (!(cheat == 1 && teclas[kTeclaBarra]) && zampi.morir == 0) {
      zampi.morir = 1;
      zampi.nsp = 36;
      zampi.tiempo = tick;
    }
  }
}

}  // namespace

// A grid whose interior holds no open cell would keep the search below going
// for ever; such a grid gets no bonus item.
void ColocarBonus(Partida* p) {
  if (tick % 1200 != 1000) return;
  bool abierta = false;
  for (int y = 1; y <= 9 && !abierta; ++y)
    for (int x = 1; x <= 18 && !abierta; ++x) abierta = laberinto[y][x] != '1';
  // The search below starts at cell (0,0), so an open corner ends it at once even when the
  // interior is all wall.
  if (!abierta && laberinto[0][0] == '1') return;

  int x = 0, y = 0;
  for (int intentos = 0; laberinto[y][x] == '1'; ++intentos) {
    if (intentos == 1 << 16) return;
    x = 1 + AzarMenor(18);
    y = 1 + AzarMenor(9);
  }
  // Cells that were never counted (empty or other path bytes) count now, so
  // that collecting the item cannot take puntos below what is left.
  const unsigned char antes = laberinto[y][x];
  if (antes != '0' && (antes < '2' || antes > '8')) ++p->puntos;
  const int codigo = '2' + AzarMenor(7);
  laberinto[y][x] = static_cast<unsigned char>(codigo);
  // Code '4' gives index 2, column 4, so sx is 64.
  const int sx = 16 * xsorpresa[codigo - '2'];
  DibujarMaskRaw(Sprites2, sx, 20, 320, Fondo, 16 * x, iniy + 16 * y, 16, 20);
  if (pc::PictureDue()) DibujarMaskRaw(Sprites2, sx, 20, 320, VGA, 16 * x, iniy + 16 * y, 16, 20);
}

void Pasada(Partida* p) {
  FILE* const traza = pc::Trace();
  uint8_t pulsadas[128];
  int npulsadas = 0;
  // The held keys are copied now because Pausa clears the table before the trace line is written.
  if (traza) {
    // Eight keys at a time: mostly none or one is held.
    for (int k = 0; k < 128; k += 8) {
      uint64_t ocho;
      std::memcpy(&ocho, teclas + k, 8);
      if (ocho == 0) continue;
      for (int j = k; j < k + 8; ++j)
        if (teclas[j]) pulsadas[npulsadas++] = static_cast<uint8_t>(j);
    }
  }

  p->borrarsuelo = 0;
  if (zampi.morir == 0)
    MoverZampi();
  else
    AvanzarMuerte(p);
  // Adding 8 picks the cell under the sprite's middle: x = 23 gives column 1, x = 24 column 2.
  p->xm = static_cast<int16_t>((zampi.x + 8) / 16);
  p->ym = static_cast<int16_t>((zampi.y + 8) / 16);
  Recoger(p);
  MoverEnemigos(p);
  // Equality restores the speed only on the deadline, so one set later by a cheat key stays.
  if (tick == tickveloz) zampi.s = 2;
  if (cheat == 1) TeclasTrampa(p);
  if (teclas[kTeclaF1]) Pausa();

  zampi.vx = static_cast<int16_t>(Signo(zampi.vx) * zampi.s);
  zampi.vy = static_cast<int16_t>(Signo(zampi.vy) * zampi.s);
  // A dying Zampi keeps the cell AvanzarMuerte chose.
  if (zampi.morir == 0) {
    zampi.nsp = zampi.sp1;
    if (zampi.vx < 0) zampi.nsp = zampi.sp1 + zampi.f;
    if (zampi.vy > 0) zampi.nsp = zampi.sp1 + 2 * zampi.f;
    if (zampi.vy < 0) zampi.nsp = zampi.sp1 + 3 * zampi.f;
  }
  // Expiry comes before Contactos, so a contact on the first pass after tickcomer is already
  // deadly.
  if (tickcomer < tick) p->comer = 0;
  Contactos(p);

  DibujarPasada(p);
  ColocarBonus(p);
  DigitoYSonido(p);

  if (p->puntos == 0) {
    p->fin = 3;
    // With maxnivel at 20, clearing level 19 leads back to 10, which keeps nivel inside N.
    if (++nivel >= maxnivel) nivel = 10;
  }
  // Tested last, so ESC overrides a lost life or a cleared level.
  if (teclas[kTeclaEsc]) p->fin = 1;

  if (traza) TracePasada(p, pulsadas, npulsadas);
}
