/*
 * Sets up the buffers, pictures, palettes and keyboard, then loops through the attract pages until
 * Esc, with 1 starting a game and 2 the definition of keys. `tick` paces the loop: it moves on
 * once a pass, either here or inside CicloColor, and a multiple of 600 brings the next page.
 */
#include "shell/BASURIX.h"

#include <cstdint>
#include <cstdlib>

#include "common/globales.h"
#include "game/partida.h"
#include "input/TECLADO.h"
#include "input/redefinir.h"
#include "input/teclas.h"
#include "levels/niveles.h"
#include "pc/pc.h"
#include "scores/puntuaciones.h"
#include "shell/paginas.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

// Zeroed memory, so that a picture whose file is missing shows black, the same
// on every run.
void* (*AsignarMemoria)(size_t) = [](size_t n) { return std::calloc(1, n); };

namespace {

bool Asignar(uint8_t** buffer, size_t bytes) {
  *buffer = static_cast<uint8_t*>(AsignarMemoria(bytes));
  return *buffer != nullptr;
}

void Presentacion() {
  VerPal(PalNegra);
  LeerRaw("Present.RAW", VGA, 320, 200);
  FadePal(PalNegra, PalPresent, 64);
  for (int i = 0; i < 180; ++i) WaitRetrace();
  LeerRaw("fondo.RAW", Fondo, 320, 200);
  FadePal(PalPresent, PalNegra, 64);
}

}  // namespace

int BasurixMain() {
  VGA = pc::FrameBuffer();
  // The sizes are width by height at a byte a pixel: 320x200 = 64000, 320x60 = 19200, 160x128 =
  // 20480.
  if (!Asignar(&Fondo, 64000) || !Asignar(&Fondo2, 64000) || !Asignar(&Sprites, 64000) ||
      !Asignar(&Sprites2, 19200) || !Asignar(&letras, 20480))
    return 255;  // the -1 of a failed start, as the system reports it

  LeerRaw("letras.raw", letras, 160, 128);
  InitLetras();
  LeerRaw("sprite.raw", Sprites, 320, 200);
  LeerRaw("sprite2.raw", Sprites2, 320, 60);
  PonerMCGA();
  LoadPal(PalPresent, "present.PAL", 256);
  LlenaPal(PalNegra, 0);
  LoadPal(PalNivel, "NIVEL.PAL", 256);
  LoadPal(PalCiclo, "ciclo.PAL", 256);
  for (int i = 0; i < 32; ++i) {
    // A grey ramp, 0 to 62, in the entries 224 to 255 that CicloColor later rewrites.
    uint8_t* e = PalCiclo + 3 * (224 + i);
    e[0] = e[1] = e[2] = static_cast<uint8_t>(2 * i);
  }
  InstalarRutinaTeclado();
  IniciarNiveles();
  Presentacion();

  int16_t fin = 0;
  estado = 0;
  tick = 0;
  while (fin != 1) {
    if (tick % 600 == 0) {
      if (estado == 1)
        PonerScores();
      else
        MostrarPagina(estado);
      // `estado` is now the next page, not the one shown: after page 6 it is 0, which the colour
      // test below relies on.
      if (++estado > 6) estado = 0;
    }
    // The colours stand still only on the presentation page.
    if (estado != 0) {
      CicloColor();
    } else {
      WaitRetrace();
      ++tick;
    }
    if (teclas[kTeclaK] && teclas[kTeclaM] && teclas[kTeclaP]) cheat = 1;
    if (teclas[kTeclaEsc]) fin = 1;
    if (teclas[kTecla1]) {
      FadePal(PalCiclo, PalNegra, 32);
      MainGame();
      LeerRaw("fondo.RAW", Fondo, 320, 200);
      // Zero in both makes the next pass show the menu at once.
      tick = 0;
      estado = 0;
    }
    if (teclas[kTecla2]) {
      FadePal(PalCiclo, PalNegra, 32);
      RedefinirTeclas();
      tick = 0;
      estado = 0;
    }
  }

  FadeOutPal();
  RestaurarRutinaTeclado();
  PonerTexto();
  return 0;
}
