// A small test bench for single passes of the frame loop: a headless PC in
// the 256-colour mode, sheets whose cells can be told apart by colour, an
// open maze, and one game record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/globales.h"
#include "game/partida.h"
#include "game/pasada.h"
#include "input/TECLADO.h"
#include "levels/niveles.h"
#include "maze/laberinto.h"
#include "pc/machine.h"
#include "video/HARD.h"

namespace mesa {

constexpr uint8_t kColorFondo2 = 252;

// Every pixel of sheet cell c of Sprites has the colour 2 + c; of Sprites2,
// 202 + c mod 50. So a pixel on the screen tells which cell was drawn there.
inline uint8_t ColorCelda(int c) { return static_cast<uint8_t>(2 + c); }
inline uint8_t ColorCelda2(int c) { return static_cast<uint8_t>(202 + c % 50); }

inline void LlenarHoja(uint8_t* hoja, int filas, uint8_t (*color)(int)) {
  for (int y = 0; y < filas * 20; ++y)
    for (int x = 0; x < 320; ++x) hoja[y * 320 + x] = color(20 * (y / 20) + x / 16);
}

// The timer chip's frequency for a tone of hz.
inline double Real(unsigned hz) { return 1193182.0 / (1193182u / hz); }

class Mesa : public ::testing::Test {
 protected:
  std::vector<uint8_t> fondo = std::vector<uint8_t>(64000), fondo2 = std::vector<uint8_t>(64000),
                       sprites = std::vector<uint8_t>(64000),
                       sprites2 = std::vector<uint8_t>(19200);
  Partida p{};

  void SetUp() override {
    pc::Reset();
    pc::KeepSpeakerLog(true);
    PonerMCGA();
    VGA = pc::FrameBuffer();
    Fondo = fondo.data();
    Fondo2 = fondo2.data();
    Sprites = sprites.data();
    Sprites2 = sprites2.data();
    std::memset(Fondo2, kColorFondo2, 64000);
    LlenarHoja(Sprites, 10, ColorCelda);
    LlenarHoja(Sprites2, 3, ColorCelda2);
    InstalarRutinaTeclado();
    IniciarNiveles();
    AzarFijarEstado(1);
    cheat = 0;

    EmpezarPartida(&p);
    Laberinto({
        "11111111111111111111",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "1                  1",
        "11111111111111111111",
    });
    CopiarActores();
    MAXFAN = 0;
    ComponerTablero(&p);
    Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
    EmpezarBucle(&p);
    p.puntos = 50;  // the level must not end by itself
  }

  void TearDown() override {
    pc::Reset();
    Fondo = Fondo2 = Sprites = Sprites2 = nullptr;
    VGA = nullptr;
  }

  static void Laberinto(std::vector<const char*> filas) {
    for (int y = 0; y < 11; ++y) std::memcpy(laberinto[y], filas[y], 20);
  }

  // The cell under the Zampi's centre.
  static unsigned char& BajoZampi() { return laberinto[(zampi.y + 8) / 16][(zampi.x + 8) / 16]; }

  // An enemy standing on the given cell.
  static void Enemigo(int k, int x, int y) {
    fan[k] = N[0].malos[k];
    fan[k].x = fan[k].x1 = static_cast<int16_t>(x);
    fan[k].y = fan[k].y1 = static_cast<int16_t>(y);
    fan[k].vx = fan[k].vy = 0;
    fan[k].morir = 0;
    fan[k].tiempo = 0;
    if (MAXFAN <= k) MAXFAN = static_cast<int16_t>(k + 1);
  }

  void Pasadas(int n) {
    for (int i = 0; i < n; ++i) Pasada(&p);
  }

  static uint8_t Pixel(int x, int y) { return VGA[y * 320 + x]; }
};

}  // namespace mesa
