/*
 * Defines the game's shared storage; the picture pointers start null and need buffers before
 * anything draws through them.
 */
#include "common/globales.h"

uint8_t* Fondo = nullptr;
uint8_t* Fondo2 = nullptr;
uint8_t* Sprites = nullptr;
uint8_t* Sprites2 = nullptr;
uint8_t* letras = nullptr;

uint8_t PalPresent[768];
uint8_t PalNivel[768];
uint8_t PalCiclo[768];
uint8_t PalNegra[768];
uint8_t PalMorir[768];

int16_t estado = 0;
int32_t tick = 0;
int16_t cheat = 0;
int16_t idioma = ESPANOL;
