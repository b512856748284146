// One pass of the frame loop (pasada.cpp), which MainGame runs.
//
// The pass and its drawing call each other across three files: MainGame
// (partida.cpp) runs Pasada, which runs the output half (dibujo.h); that half
// starts the capsule tune with EmpezarMelodia, here, and formats the score
// with FormatearScore, in partida.cpp. These two are the only calls back.
#pragma once

struct Partida;

// Moves, pick-ups, enemies, timers, cheat keys, contacts, then the drawing,
// the bonus item, the score digit and the note, the level end and ESC.
void Pasada(Partida* p);
// The parts of the pass that are this file's, beside the output half.
void ColocarBonus(Partida* p);           // every 1200 frames from frame 1000
void EmpezarMelodia(Partida* p, int k);  // tune k from its first note, cutting off the one playing
