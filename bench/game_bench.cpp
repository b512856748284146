// Passes per second of the frame loop, headless: the pass without its
// drawing (no picture due) and with it, each without the trace, with it to
// /dev/null and to a file; and the blits of a pass alone, the floor of its
// drawing.
//
//   game_bench [--data DIR] [--passes N]
//
// The Zampi runs in cheat mode, immune (bar key held), turning now and then;
// a cleared level or a lost life starts the next one without the fades and
// introductions, which are not part of the frame loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/globales.h"
#include "game/partida.h"
#include "game/pasada.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "levels/niveles.h"
#include "maze/laberinto.h"
#include "pc/machine.h"
#include "video/HARD.h"

#ifndef BASURIX_DATA_DIR
#define BASURIX_DATA_DIR "data"
#endif

namespace {

std::vector<uint8_t> fondo(64000), fondo2(64000), sprites(64000), sprites2(19200);
unsigned char laberinto_inicial[13][20];  // for a maze file that is missing

void Preparar(const std::string& data) {
  static bool primera = true;
  if (primera) std::memcpy(laberinto_inicial, laberinto, sizeof laberinto);
  primera = false;
  std::memcpy(laberinto, laberinto_inicial, sizeof laberinto);
  pc::Reset();
  pc::SetDataDir(data);
  VGA = pc::FrameBuffer();
  Fondo = fondo.data();
  Fondo2 = fondo2.data();
  Sprites = sprites.data();
  Sprites2 = sprites2.data();
  LeerRaw("sprite.raw", Sprites, 320, 200);
  LeerRaw("sprite2.raw", Sprites2, 320, 60);
  PonerMCGA();
  LoadPal(PalNivel, "NIVEL.PAL", 256);
  VerPal(PalNivel);
  InstalarRutinaTeclado();
  IniciarNiveles();
  AzarFijarEstado(1);
  cheat = 1;
}

struct Resultado {
  long pasadas;
  double segundos;
  long vidas, niveles;
};

Resultado Correr(long pasadas) {
  Partida p;
  EmpezarPartida(&p);
  CargarNivel();
  std::mt19937 rng(12345);
  const uint16_t direcciones[4] = {TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba};
  Resultado r{pasadas, 0, 0, 0};

  auto empezar_vida = [&]() {
    CopiarActores();
    p.fin = 0;
    ComponerTablero(&p);
    Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
    PonerMarcador(&p);
    EmpezarBucle(&p);
    ++r.vidas;
  };
  empezar_vida();

  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < pasadas; ++i) {
    if (i % 37 == 0) {
      for (uint16_t d : direcciones) teclas[d] = 0;
      teclas[direcciones[rng() % 4]] = 1;
    }
    teclas[kTeclaBarra] = 1;
    teclas[kTecla4] = (i % 3000 == 2999) ? 1 : 0;  // a level now and then
    Pasada(&p);
    if (p.fin != 0) {
      if (p.fin == 3) {
        CargarNivel();
        ++r.niveles;
      }
      if (vidas <= 0) vidas = 3;
      empezar_vida();
    }
  }
  r.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

void Informe(const char* nombre, const Resultado& r) {
  std::printf(
      "%-28s %9ld passes in %.3f s: %11.0f passes/s (%.3f us/pass; %ld lives, %ld levels)\n",
      nombre, r.pasadas, r.segundos, r.pasadas / r.segundos, 1e6 * r.segundos / r.pasadas, r.vidas,
      r.niveles);
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = BASURIX_DATA_DIR;
  long pasadas = 2000000;
  std::string solo;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
      data = argv[++i];
    } else if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) {
      pasadas = std::atol(argv[++i]);
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
      solo = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: game_bench [--data DIR] [--passes N] [--only blits|(blind|drawn)[-null|-file]]\n");
      return 2;
    }
  }
  auto quiero = [&](const std::string& que) { return solo.empty() || solo == que; };

  // The floor of a pass's drawing: its blits alone, as many and as large
  // (five 16x20 repairs and five cells, a 17x17 copy and a digit: about 220
  // rows of 16 bytes), moving a pixel a pass, with no game around them.
  if (quiero("blits")) {
    Preparar(data);
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < pasadas; ++i) {
      for (int k = 0; k < 5; ++k) {
        const int x = static_cast<int>((i + 61 * k) % 288), y = 3 + 32 * k;
        PutFondo(Fondo, x, y, x, y, VGA);
      }
      for (int k = 0; k < 5; ++k)
        PutSprite(static_cast<uint16_t>((i + 1 + 61 * k) % 288), static_cast<uint16_t>(3 + 32 * k),
                  CeldaSprite(Sprites, static_cast<int>(k + (i / 6) % 4)), VGA);
      CopiarBloque<17, 17>(Fondo, 178, 180, VGA, 178, 180);
      PutSprite(178, 180, Sprites2 + 16 * (i % 10), VGA);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Informe("blits alone", Resultado{pasadas, s, 0, 0});
  }

  // Each with the drawing left undone (no picture due) and done, and with no
  // trace, the trace to /dev/null (its formatting) and to a file (in blocks,
  // as a headless run writes it).
  double solo_dibujo[2] = {0, 0};
  for (int dibujo = 0; dibujo < 2; ++dibujo) {
    for (const char* traza : {"", "-null", "-file"}) {
      const std::string modo = std::string(dibujo ? "drawn" : "blind") + traza;
      if (!quiero(modo)) continue;
      Preparar(data);
      if (!dibujo) pc::NoPictureDue();
      FILE* f = !*traza ? nullptr : traza[1] == 'n' ? std::fopen("/dev/null", "w") : std::tmpfile();
      if (f) pc::SetTrace(f, true);
      const Resultado r = Correr(pasadas);
      long bytes = 0;
      if (f) {
        pc::SetTrace(nullptr);
        std::fflush(f);
        bytes = std::ftell(f);
        std::fclose(f);
      }
      Informe(modo.c_str(), r);
      if (!f) solo_dibujo[dibujo] = r.segundos / r.pasadas;
      if (f && solo_dibujo[dibujo] > 0)
        std::printf("  the trace: %.0f ns more per pass%s\n",
                    1e9 * (r.segundos / r.pasadas - solo_dibujo[dibujo]),
                    bytes > 0 ? (" (" + std::to_string(bytes / r.pasadas) + " bytes a pass)").c_str() : "");
    }
  }
  return 0;
}
