// What the whole game shares for the whole run: the picture buffers, the
// palettes, the attract page and the frame counter, the cheat flag and the
// language of its words. The start-up code owns them; every other module only
// reads or draws into them.
#pragma once

#include <cstdint>

extern uint8_t* Fondo;     // attract background, or the composed board in a game
extern uint8_t* Fondo2;    // the world picture during a game
extern uint8_t* Sprites;   // "sprite.raw", 320x200
extern uint8_t* Sprites2;  // "sprite2.raw", 320x60
extern uint8_t* letras;    // "letras.raw", 160x128

extern uint8_t PalPresent[768];
extern uint8_t PalNivel[768];
extern uint8_t PalCiclo[768];
extern uint8_t PalNegra[768];
extern uint8_t PalMorir[768];

extern int16_t estado;  // next attract page, 0..6
extern int32_t tick;    // frame counter of every loop that animates
extern int16_t cheat;

// The language every screen speaks: ESPANOL, the game's own words, or INGLES.
// Set once before the game starts (the program's main hands it over); it
// changes words only, never a rule or a timing.
enum { ESPANOL = 0, INGLES = 1 };
extern int16_t idioma;
