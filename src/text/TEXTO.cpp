#include "text/TEXTO.h"

#include "video/HARD.h"

rect Letras[128];

namespace {
constexpr int kAnchoHoja = 160;  // the font sheet is 160x128
constexpr int kAltoLetra = 16;
// Codes above 127 have no entry in the table: they leave a blank of one cell.
constexpr int kAnchoSinTabla = 16;

int AnchoLetra(unsigned char codigo) {
  if (codigo > 127) return kAnchoSinTabla;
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
  InitLetra(&Letras[' '], 144, 32, 159, 47);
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
    if (codigo <= 127) {
      const rect& r = Letras[codigo];
      DibujarMaskRaw(B, r.x1, r.y1, kAnchoHoja, vga, pos, y, w, kAltoLetra);
    }
    pos += w;
  }
  return pos - x;
}
