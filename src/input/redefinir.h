// The key redefinition screen.
#pragma once

#include "text/TEXTO.h"

// The key names by scan code: the game's own, and a US keyboard's.
extern const char KeyToStr[89][12];
extern const char KeyToStrIngles[89][12];

// In the game's language: a key's name as the screen shows it (nothing past
// the table's end); the screen's title and legend; the four directions'
// labels, right, left, up, down. The line lists end with a null text.
const char* NombreTecla(int k);
const linea* LineasRedefinir();
const linea* LineasDirecciones();

void RedefinirTeclas();
