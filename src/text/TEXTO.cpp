#include "text/TEXTO.h"

#include "video/HARD.h"

rect Letras[256];

namespace {
constexpr int kAnchoHoja = 160;  // the font sheet is 160x128
constexpr int kAltoLetra = 16;
// The key names use these besides letters, digits and the blank (the two
// bytes above 127 are the inverted question mark and the N with tilde; the
// last six are the US keyboard's, for the English names). Their glyphs fill
// the sheet's free cells from the fifth row of cells on, in this order; the
// font generator places them the same way.
constexpr char kSignos[] = "?\xA8[]\xA5{}<,.-*+=;'`\\/";
// A code above 127 without a glyph leaves a blank of one cell; below 128 it
// keeps the zero rectangle, a sliver of the sheet's empty column x = 0.
constexpr int kAnchoSinGlifo = 16;

bool SinGlifo(unsigned char codigo) {
  const rect& r = Letras[codigo];
  return codigo > 127 && r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0;
}

int AnchoLetra(unsigned char codigo) {
  if (SinGlifo(codigo)) return kAnchoSinGlifo;
  const rect& r = Letras[codigo];
  return r.x2 - r.x1 + 1;
}
}  // namespace

void InitLetra(rect* L, int x1, int y1, int x2, int y2) {
  L->x1 = static_cast<int16_t>(x1);
  L->y1 = static_cast<int16_t>(y1);
  L->x2 = static_cast<int16_t>(x2);
  L->y2 = static_cast<int16_t>(y2);
}

void InitLetras() {
  // Letters run across the sheet ten to a row of cells, from the top.
  for (int i = 0; i < 26; ++i) {
    int x = 16 * (i % 10), y = 16 * (i / 10);
    InitLetra(&Letras['A' + i], x, y, x + 15, y + 15);
  }
  for (int d = 0; d < 10; ++d) InitLetra(&Letras['0' + d], 16 * d, 48, 16 * d + 15, 63);
  InitLetra(&Letras[static_cast<unsigned char>(' ')], 144, 32, 159, 47);
  for (int i = 0; kSignos[i]; ++i) {
    int x = 16 * (i % 10), y = 64 + 16 * (i / 10);
    InitLetra(&Letras[static_cast<unsigned char>(kSignos[i])], x, y, x + 15, y + 15);
  }
}

int LongLetras(const char* c) {
  int ancho = 0;
  for (; *c; ++c) ancho += AnchoLetra(static_cast<unsigned char>(*c));
  return ancho;
}

int PaintLetras(const char* c, const uint8_t* B, uint8_t* vga, int x, int y) {
  int pos = x;
  for (; *c; ++c) {
    unsigned char codigo = static_cast<unsigned char>(*c);
    int w = AnchoLetra(codigo);
    if (!SinGlifo(codigo)) {
      const rect& r = Letras[codigo];
      DibujarMaskRaw(B, r.x1, r.y1, kAnchoHoja, vga, pos, y, w, kAltoLetra);
    }
    pos += w;
  }
  return pos - x;
}

void PintarLineas(const linea* lineas, const uint8_t* B, uint8_t* vga) {
  for (; lineas->texto; ++lineas) PaintLetras(lineas->texto, B, vga, lineas->x, lineas->y);
}

int PaintLetrero(const char* c, const uint8_t* B, uint8_t* vga, int x, int y) {
  if (Letras[static_cast<unsigned char>('A')].x2 == 0) InitLetras();
  return PaintLetras(c, B, vga, x, y);
}
