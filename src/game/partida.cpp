// One game: start values, the life loop with its board and status line,
// the move from level to level and the game over.
#include "game/partida.h"

#include <cstdio>
#include <cstring>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/globales.h"
#include "game/dibujo.h"
#include "game/intro.h"
#include "game/pasada.h"
#include "game/trace.h"
#include "levels/niveles.h"
#include "maze/laberinto.h"
#include "pc/pc.h"
#include "scores/puntuaciones.h"
#include "video/HARD.h"

int16_t vidas;
int16_t nivel;
int16_t iniy;
int16_t MAXFAN;
char scoreascii[10];
int32_t tickcomer;
int32_t tickveloz;
int16_t duracomer = 3;

void EmpezarPartida(Partida* p) {
  std::memset(scoreascii, 0, sizeof scoreascii);
  std::memset(p, 0, sizeof *p);
  p->fin = 0;
  p->puntos = 0;
  p->comer = 0;
  vidas = 3;
  nivel = 0;
  iniy = 3;
  p->score = 0;
  p->melodia = 0;
  p->nota = 10;
  p->sonido = 0;
  p->mudo = 0;
  p->digitscore = 0;
}

void CargarNivel() {
  LeerRaw(Sec[N[nivel].sector].fondo, Fondo2, 320, 200);
  LeerLaberinto(N[nivel].mapa);
}

void CopiarActores() {
  CopiarSprite(&N[nivel].zampi, &zampi);
  MAXFAN = N[nivel].nummalos;
  for (int k = 0; k < MAXFAN; ++k) CopiarSprite(&N[nivel].malos[k], &fan[k]);
}

void ComponerTablero(Partida* p) {
  Dibujar320200(Fondo2, 0, 0, Fondo, 0, 0, 320, 200);
  p->puntos = 0;
  const int ypunt = Sec[N[nivel].sector].ypunt;
  // The border and the walls are part of the world picture.
  for (int x = 1; x <= 18; ++x) {
    for (int y = 1; y <= 9; ++y) {
      const unsigned char c = laberinto[y][x];
      if (c == '0') {
        const int v = AzarMenor(10);
        const int variante = v < 7 ? 0 : v < 9 ? 1 : 2;
        DibujarMaskRaw(Sprites, 256 + 16 * variante, ypunt, 320, Fondo, 16 * x, iniy + 16 * y, 16,
                       20);
        ++p->puntos;
      } else if (c >= '2' && c <= '8') {
        DibujarMaskRaw(Sprites2, 16 * xsorpresa[c - '2'], 20, 320, Fondo, 16 * x, iniy + 16 * y, 16,
                       20);
        ++p->puntos;
      }
    }
  }
}

// The score as text, as "%08ld" writes it: a minus sign for a negative
// score, zeros in front up to eight characters in all. A score of ten digits
// would not fit the record's field, so it is cut rather than written past the
// end. Written by hand: the pass does this every frame, and for the scores
// a game reaches, two digits at a time from a table.
void FormatearScore(int32_t score) {
  static const char pares[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (score >= 0 && score < 100000000) {
    const uint32_t alto = static_cast<uint32_t>(score) / 10000, bajo = static_cast<uint32_t>(score) % 10000;
    std::memcpy(scoreascii, pares + 2 * (alto / 100), 2);
    std::memcpy(scoreascii + 2, pares + 2 * (alto % 100), 2);
    std::memcpy(scoreascii + 4, pares + 2 * (bajo / 100), 2);
    std::memcpy(scoreascii + 6, pares + 2 * (bajo % 100), 2);
    scoreascii[8] = scoreascii[9] = 0;
    return;
  }
  char texto[12];
  uint32_t u = score < 0 ? 0u - static_cast<uint32_t>(score) : static_cast<uint32_t>(score);
  char cifras[10];
  int n = 0;
  do {
    cifras[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  int k = 0;
  if (score < 0) texto[k++] = '-';
  while (k + n < 8) texto[k++] = '0';
  while (n) texto[k++] = cifras[--n];
  texto[k] = 0;
  std::memcpy(scoreascii, texto, sizeof scoreascii - 1);
  scoreascii[sizeof scoreascii - 1] = 0;
}

void PonerMarcador(Partida* p) {
  for (int k = 0; k < vidas; ++k)
    PutSprite(XVida(k), kMarcadorY, CeldaSprite(Sprites, zampi.sp1), VGA);
  FormatearScore(p->score);
  for (int k = 0; k < 8; ++k) {
    const char c = scoreascii[k];
    if (c >= '0' && c <= '9') PutSprite(XDigito(k), kMarcadorY, Sprites2 + 16 * (c - '0'), VGA);
  }
}

void EmpezarBucle(Partida* p) {
  OlvidarMarcador();
  tick = 0;
  tickcomer = 0;
  tickveloz = 0;
  p->comer = 0;
}

void FinPartida(Partida* p) {
  const int pic = AzarMenor(4) + 1;
  if (pc::Trace()) TraceFin(pic, p->score);
  char nombre[32];
  std::snprintf(nombre, sizeof nombre, "muerte%d.raw", pic);
  LeerRaw(nombre, VGA, 320, 200);
  std::snprintf(nombre, sizeof nombre, "muerte%d.PAL", pic);
  LoadPal(PalMorir, nombre, 256);
  FadePal(PalNegra, PalMorir, 64);
  for (int i = 0; i < 200; ++i) WaitRetrace();
  FadeOutPal();
  NuevoScore(p->score);
}

void MainGame() {
  Partida p;
  EmpezarPartida(&p);
  VerNivel(0);
  CargarNivel();

  while (vidas > 0 && p.fin != 1) {
    pc::NoSound();
    CopiarActores();
    p.fin = 0;
    ComponerTablero(&p);
    if (pc::Trace()) TraceVida(&p);
    Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
    PonerMarcador(&p);
    FadePal(PalNegra, PalNivel, 64);
    if (cheat == 0) Planear();
    Dibujar320200(Fondo, 100, 100, VGA, 100, 100, 220, 20);
    EmpezarBucle(&p);
    do {
      Pasada(&p);
    } while (p.fin == 0);
    pc::NoSound();
    FadeOutPal();
    // A lost life plays on the same grid; a cleared level brings the next one
    // (the pass has already moved nivel on).
    if (p.fin == 3) {
      if (nivel % 2 == 0) VerNivel(nivel);
      CargarNivel();
    }
  }
  FinPartida(&p);
}
