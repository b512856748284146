// TEXTO: the bitmap font and the drawing of strings.
#pragma once

#include <cstdint>

struct rect {
  int16_t x1, y1, x2, y2;
};

extern rect Letras[256];

void InitLetra(rect* L, int x1, int y1, int x2, int y2);
void InitLetras();
// The width PaintLetras draws, for a screen that measures its text; the
// game's screens place theirs by hand and never call it.
int LongLetras(const char* c);
int PaintLetras(const char* c, const uint8_t* B, uint8_t* vga, int x, int y);

// A line of text of a screen, at its top-left corner on the screen.
struct linea {
  const char* texto;
  int x, y;
};
// Draws `lineas`, up to the one with a null text, onto `vga`.
void PintarLineas(const linea* lineas, const uint8_t* B, uint8_t* vga);
// PaintLetras for the machine's own words (its pause notice, the replay's
// bar), which may come before the game has filled its glyph table.
int PaintLetrero(const char* c, const uint8_t* B, uint8_t* vga, int x, int y);
