// HARD: display mode, retrace, colour registers, palette and picture files,
// fades, rectangle copies, masked blits and sprite cells.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/globales.h"
#include "pc/pc.h"

extern uint8_t* VGA;  // the screen, 320x200, one palette index per pixel

// The bottom rows of the screen and of the board (Fondo) watched from row
// VigilarDesde(fila) down: the columns anything drew there since they were
// last taken, so that what is drawn there only when it changed (the score
// digits) knows when something else was drawn over it.
void VigilarDesde(int fila);
// The columns x0..x1 drawn in the rows watched since the last call; false
// when nothing was.
bool TomarVigilado(int* x0, int* x1);
extern int vigilada_desde;
extern int vigilado_x0, vigilado_x1;
inline void Vigilar(const uint8_t* D, int posx, int posy, int lx, int ly) {
  if (posy + ly > vigilada_desde && lx > 0 && (D == VGA || D == Fondo)) {
    if (posx < vigilado_x0) vigilado_x0 = posx;
    if (posx + lx - 1 > vigilado_x1) vigilado_x1 = posx + lx - 1;
  }
}

inline void WaitRetrace() { pc::WaitRetrace(); }
void PonerMCGA();
void PonerTexto();
// One colour register read back, the pair of PutPal; kept with it, though the
// fades read all 768 at once and nothing else reads a colour.
inline void GetPal(int ColorNo, uint8_t* R, uint8_t* G, uint8_t* B) {
  pc::GetDac(ColorNo, R, G, B);
}
inline void PutPal(int ColorNo, uint8_t R, uint8_t G, uint8_t B) { pc::SetDac(ColorNo, R, G, B); }
int LoadPal(uint8_t* pal, const char* nombre, int Num);
void VerPal(const uint8_t* pal);
void LlenaPal(uint8_t* pal, uint8_t Num);
// pasos + 1 frames from pal1 to pal2 (one frame of pal2 when pasos <= 0).
void FadePal(const uint8_t* pal1, const uint8_t* pal2, int pasos);
// A component of step x of pasos in a fade from a to b: the difference
// times x / pasos, truncated toward zero.
inline uint8_t TonoFade(uint8_t a, uint8_t b, int x, int pasos) {
  return static_cast<uint8_t>(a + (b - a) * x / pasos);
}
void FadeOutPal();
int LeerRaw(const char* nombre, uint8_t* buffer, int x, int y);
int Dibujar320200(const uint8_t* B, int orx, int ory, uint8_t* D, int posx, int posy, int lx,
                  int ly);
// A picture with its palette in front (768 + 64000 bytes), the palette
// dropped: HARD reads that format too, though none of the game's files is in it.
int LoadCap(const char* nombre, uint8_t* Buffer);

// Masked copy from a source `ancho` pixels wide onto a 320-wide picture; 0 and 1 are transparent.
int DibujarMaskRaw(const uint8_t* B, int orx, int ory, int ancho, uint8_t* D, int posx, int posy,
                   int lx, int ly);

// The frame pass draws and repairs a dozen small blocks every frame: these are
// inline, each row one fixed-size copy or one vector blend.

// An opaque W x H block between two 320-wide pictures (Dibujar320200 of a
// size known here).
template <int W, int H>
inline void CopiarBloque(const uint8_t* B, int orx, int ory, uint8_t* D, int posx, int posy) {
  const uint8_t* s = B + ory * 320 + orx;
  uint8_t* d = D + posy * 320 + posx;
  pc::DisplayWritten(d, W, H);
  Vigilar(D, posx, posy, W, H);
#pragma GCC unroll 20
  for (int fila = 0; fila < H; ++fila, s += 320, d += 320) std::memcpy(d, s, W);
}

// One 16x20 cell of a 320-wide sheet, 0 transparent: a row of 16 pixels is
// one blend that keeps the screen's byte where the cell's is 0 (and where it
// is not, the cell's byte is all there is: no mask needed on that side).
// The actors are 16 pixels tall in their cells: the four rows under them,
// when nothing is there, are not blended, which would leave the screen as
// it is.
template <int Filas>
inline void MezclarFilas(const uint8_t* sprite, uint8_t* d) {
  typedef uint8_t Fila16 __attribute__((vector_size(16)));
#pragma GCC unroll 16
  for (int fila = 0; fila < Filas; ++fila, d += 320, sprite += 320) {
    Fila16 s, o;
    std::memcpy(&s, sprite, 16);
    std::memcpy(&o, d, 16);
    const Fila16 hueco = reinterpret_cast<Fila16>(s == 0);
    o = (o & hueco) | s;
    std::memcpy(d, &o, 16);
  }
}
inline void PutSprite(uint16_t x, uint16_t y, const uint8_t* sprite, uint8_t* screen) {
  uint8_t* d = screen + y * 320 + x;
  pc::DisplayWritten(d, 16, 20);
  Vigilar(screen, x, y, 16, 20);
  MezclarFilas<16>(sprite, d);
  typedef uint64_t Dos __attribute__((vector_size(16)));
  Dos f16, f17, f18, f19;
  std::memcpy(&f16, sprite + 16 * 320, 16);
  std::memcpy(&f17, sprite + 17 * 320, 16);
  std::memcpy(&f18, sprite + 18 * 320, 16);
  std::memcpy(&f19, sprite + 19 * 320, 16);
  const Dos abajo = (f16 | f17) | (f18 | f19);
  if (abajo[0] | abajo[1]) MezclarFilas<4>(sprite + 16 * 320, d + 16 * 320);
}

// One opaque 16x20 block from a background, same pitch 320.
inline void PutFondo(const uint8_t* fondo, int orx, int ory, int posx, int posy, uint8_t* screen) {
  CopiarBloque<16, 20>(fondo, orx, ory, screen, posx, posy);
}

// Address of sheet cell c of a 320-wide sprite sheet.
inline const uint8_t* CeldaSprite(const uint8_t* hoja, int c) {
  return hoja + (c / 20) * 6400 + (c % 20) * 16;
}
