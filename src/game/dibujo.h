// The output half of a pass (dibujo.cpp), run by Pasada (pasada.h): before
// the bonus item, the drawing; after it, the score digit and the sound.
#pragma once

#include <cstdint>

struct Partida;

// The five tunes, one note per pass; 0 is a silent note.
extern const int16_t music[5][10];

void DibujarPasada(Partida* p);  // capsule tune, tick, retrace, repairs, actors
void DigitoYSonido(Partida* p);  // one score digit, F5, one note
// A score digit is drawn only when the screen does not show it already:
// after anything else was drawn over the status line, and after this (at the
// start of a life's frame loop, EmpezarBucle in partida.cpp), it is drawn
// again at its turn.
void OlvidarMarcador();
