// HARD: display mode, retrace, colour registers, palette and picture files,
// fades, rectangle copies, masked blits and sprite cells.
#pragma once

#include <cstdint>

extern uint8_t* VGA;  // the screen, 320x200, one palette index per pixel

void WaitRetrace();
void PonerMCGA();
void PonerTexto();
void GetPal(int ColorNo, uint8_t* R, uint8_t* G, uint8_t* B);
void PutPal(int ColorNo, uint8_t R, uint8_t G, uint8_t B);
int LoadPal(uint8_t* pal, const char* nombre, int Num);
void VerPal(const uint8_t* pal);
void LlenaPal(uint8_t* pal, uint8_t Num);
void FadePal(const uint8_t* pal1, const uint8_t* pal2, int pasos);
void FadeOutPal();
int LeerRaw(const char* nombre, uint8_t* buffer, int x, int y);
int Dibujar320200(const uint8_t* B, int orx, int ory, uint8_t* D, int posx, int posy, int lx, int ly);
int LoadCap(const char* nombre, uint8_t* Buffer);

// Masked copy from a source `ancho` pixels wide onto a 320-wide picture; 0 and 1 are transparent.
int DibujarMaskRaw(const uint8_t* B, int orx, int ory, int ancho, uint8_t* D, int posx, int posy,
                   int lx, int ly);
// One 16x20 cell of a 320-wide sheet, 0 transparent.
void PutSprite(uint16_t x, uint16_t y, const uint8_t* sprite, uint8_t* screen);
// One opaque 16x20 block from a background, same pitch 320.
void PutFondo(const uint8_t* fondo, int orx, int ory, int posx, int posy, uint8_t* screen);

// Address of sheet cell c of a 320-wide sprite sheet.
inline const uint8_t* CeldaSprite(const uint8_t* hoja, int c) {
  return hoja + (c / 20) * 6400 + (c % 20) * 16;
}
