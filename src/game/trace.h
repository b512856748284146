// The game's trace (--trace FILE): one JSON line per life, per pass of the
// frame loop and at the game over. Nothing is written without the option.
#pragma once

#include <cstdint>

struct Partida;

// Right after the board is composed and puntos counted.
void TraceVida(const Partida* p);
// At the end of a pass; `teclas_al_empezar` lists the keys held when it began.
void TracePasada(const Partida* p, const uint8_t* teclas_al_empezar, int n);
// Right after the death picture is drawn by lot.
void TraceFin(int pic, int32_t score);
