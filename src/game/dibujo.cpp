// The output half of a pass: the frame count and retrace wait, the repair of
// the screen from the composed board, the actors with their animation cells,
// one score digit, the mute key and one note of the current tune.
#include "game/dibujo.h"

#include "actors/SPRITE.h"
#include "common/globales.h"
#include "game/partida.h"
#include "game/pasada.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "pc/pc.h"
#include "video/HARD.h"

const int16_t music[5][10] = {
    {200, 300, 400, 500, 600, 700, 800, 900, 1000, 0},   // rubbish
    {1000, 200, 900, 300, 800, 400, 700, 500, 600, 0},   // capsule
    {100, 200, 310, 430, 560, 700, 850, 1000, 1200, 0},  // enemy eaten
    {1000, 100, 800, 100, 1000, 500, 700, 500, 800, 0},  // started by nothing
    {1000, 1000, 1000, 1000, 0, 900, 900, 900, 900, 0},  // capsule in force
};

namespace {

// The score digits as the screen shows them: the character each place last
// got and whether nothing has been drawn over it since (the bottom rows are
// watched for that). A digit due again that is still there as it was drawn
// would be drawn over itself, to the same bytes (its picture is taller than
// the part cleared under it, and goes over what it left there before): it is
// left as it is.
char en_pantalla[8];
bool al_dia[8];

}  // namespace

void OlvidarMarcador() {
  VigilarDesde(kMarcadorY);
  for (bool& b : al_dia) b = false;
}

void DibujarPasada(Partida* p) {
  if (p->nota >= 10 && p->comer != 0) EmpezarMelodia(p, 4);
  ++tick;
  p->anim = static_cast<uint16_t>(tick / 6);
  WaitRetrace();
  if (!pc::PictureDue()) return;

  // Repairs first, all of them, so that no actor is cut by another's repair.
  PutFondo(Fondo, zampi.x1, iniy + zampi.y1, zampi.x1, iniy + zampi.y1, VGA);
  if (p->borrarsuelo == 1) {
    const int x = 16 * p->xm, y = iniy + 16 * p->ym + 4;
    PutFondo(Fondo, x, y, x, y, VGA);
  }
  for (int k = 0; k < MAXFAN; ++k)
    PutFondo(Fondo, fan[k].x1, iniy + fan[k].y1, fan[k].x1, iniy + fan[k].y1, VGA);

  const unsigned celdaz =
      zampi.morir == 1 ? zampi.nsp : zampi.nsp + p->anim % zampi.f + 20 * p->comer;
  PutSprite(zampi.x, iniy + zampi.y, CeldaSprite(Sprites, celdaz), VGA);

  // While a capsule is in force the active enemies vanish 6 frames in 18.
  const bool parpadeo = tick <= tickcomer && static_cast<int16_t>(p->anim) % 3 == 2;
  for (int k = 0; k < MAXFAN; ++k) {
    const sprite& m = fan[k];
    if (m.morir == 1)
      PutSprite(m.x, iniy + m.y, CeldaSprite(Sprites, m.nsp), VGA);
    else if (!parpadeo)
      PutSprite(m.x, iniy + m.y, CeldaSprite(Sprites, m.nsp + p->anim % m.f), VGA);
  }
}

void DigitoYSonido(Partida* p) {
  const int d = p->digitscore;
  if (pc::PictureDue()) {
    FormatearScore(p->score);
    const char digit = scoreascii[d];
    if (vigilada_desde != kMarcadorY) OlvidarMarcador();
    int x0, x1;
    if (TomarVigilado(&x0, &x1))  // drawn over since: drawn again at their turn
      for (int k = 0; k < 8; ++k)
        if (x0 < XDigito(k) + 17 && x1 >= XDigito(k)) al_dia[k] = false;
    if (!al_dia[d] || en_pantalla[d] != digit) {
      const int x = XDigito(d);
      CopiarBloque<17, 17>(Fondo, x, kMarcadorY, VGA, x, kMarcadorY);
      // Only the ten digit pictures are on the sheet's digit row.
      if (digit >= '0' && digit <= '9')
        PutSprite(x, kMarcadorY, Sprites2 + 16 * (digit - '0'), VGA);
      TomarVigilado(&x0, &x1);  // the digit's own
      en_pantalla[d] = digit;
      al_dia[d] = true;
    }
  }
  p->digitscore = d >= 7 ? 0 : d + 1;

  if (teclas[kTeclaF5]) {
    p->mudo = p->mudo ? 0 : 1;
    while (teclas[kTeclaF5]) pc::PollKeys();
  }

  if (p->nota < 10) {
    p->sonido = music[p->melodia][p->nota];
    ++p->nota;
    if (p->sonido != 0 && p->mudo == 0)
      pc::Sound(static_cast<unsigned>(p->sonido));
    else
      pc::NoSound();
  } else {
    pc::NoSound();
  }
}
