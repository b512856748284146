// The attract pages and the colour cycling of the text pages.
#pragma once

#include <cstdint>

#include "text/TEXTO.h"

void MostrarPagina(int pagina);  // draws attract page 0..6 with its fades

// The lines of text page 0, 2, 3, 4 or 5 in the game's language, ending with
// a null text; nullptr for the pages that draw no text of their own (1, the
// scores; 6, a picture).
const linea* LineasPagina(int pagina);
void CicloColor();

// The key colours of the cycle, 6-bit intensities.
struct colorciclo {
  int8_t r, g, b;
};
extern const colorciclo Ciclos[8];
extern int16_t numciclo;  // leg of the cycle, 0..6: Ciclos[numciclo] -> Ciclos[numciclo + 1]
extern int16_t posciclo;  // position within the leg, 0..63
