// What MainGame keeps of one game as its locals (the score, the cells left,
// the sound, ...), in one record that it hands to the frame pass, so that a
// pass can run on its own (the unit tests set up one record and run single
// passes). The lives, the level and the timers are globals (juego.h).
#pragma once

#include <cstdint>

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

// The five tunes, one note per pass; 0 is a silent note.
extern const int16_t music[5][10];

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
// One pass of the frame loop.
void Pasada(Partida* p);
// Death picture, its 200 frames and the high-score entry.
void FinPartida(Partida* p);

// Parts of the pass, in the order the pass runs them.
void ColocarBonus(Partida* p);   // every 1200 frames from frame 1000
void DibujarPasada(Partida* p);  // capsule tune, tick, retrace, repairs, actors
void DigitoYSonido(Partida* p);  // one score digit, F5, one note
// A score digit is drawn only when the screen does not show it already:
// after anything else was drawn over the status line, and after this (at the
// start of a life's frame loop, EmpezarBucle), it is drawn again at its turn.
void OlvidarMarcador();
void EmpezarMelodia(Partida* p, int k);
// score into scoreascii with "%08ld".
void FormatearScore(int32_t score);
