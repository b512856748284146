// One game (partida.cpp): the counters that last it, the record MainGame
// keeps of it, the status line, and the steps of a game and of each life.
// The frame pass itself is pasada.h's.
#pragma once

#include <cstdint>

// The counters of a game, global as the game keeps them: the frame pass, the
// introductions and the trace read them too.
extern int16_t vidas;
extern int16_t nivel;  // index of the current level in N
extern int16_t iniy;   // screen row of the board's top
extern int16_t MAXFAN;
extern char scoreascii[10];
extern int32_t tickcomer;
extern int32_t tickveloz;
extern int16_t duracomer;

// What MainGame keeps of one game as its locals (the score, the cells left,
// the sound, ...), in one record that it hands to the frame pass, so that a
// pass can run on its own (the unit tests set up one record and run single
// passes). The lives, the level and the timers are the globals above.
struct Partida {
  int32_t score;        // points
  int16_t fin;          // end of the life: 0 running, 1 ESC, 2 life lost, 3 level cleared
  int16_t puntos;       // cells still to collect
  int16_t comer;        // 1 while a capsule is in force
  int16_t melodia;      // tune playing, 0..4
  int16_t nota;         // next note of that tune; 10 or more: none playing
  int16_t sonido;       // frequency of the current note, 0 = silence
  int16_t mudo;         // 1 while F5 has the sound off
  int16_t digitscore;   // score digit refreshed next, 0..7
  uint16_t anim;        // tick / 6
  int16_t xm, ym;       // cell under the Zampi's centre in this pass
  int16_t borrarsuelo;  // 1 when this pass collected a cell
};

// The status line under the board: the lives from the left, the eight
// score digits from the right half, on one row.
constexpr int kMarcadorY = 180;
inline int XVida(int k) { return 20 + 16 * k; }
inline int XDigito(int k) { return 178 + 17 * k; }

// One game: levels, lives, the frame loop and the game over.
void MainGame();

// Start values of a game (scoreascii cleared, lives, level, sound state).
void EmpezarPartida(Partida* p);
// The world picture into Fondo2 and the maze of the current level.
void CargarNivel();
// The level's start records into the live actors.
void CopiarActores();
// World picture plus rubbish and items into Fondo; counts puntos.
void ComponerTablero(Partida* p);
// Lives icons and the eight score digits, straight onto the screen.
void PonerMarcador(Partida* p);
// Timers and capsule at the start of a life's frame loop.
void EmpezarBucle(Partida* p);
// Death picture, its 200 frames and the high-score entry.
void FinPartida(Partida* p);
// score into scoreascii with "%08ld": for the status line here, and for the
// pass's one digit (dibujo.cpp), which calls back into this file for it.
void FormatearScore(int32_t score);
