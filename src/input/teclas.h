// The scan codes (set 1) of the keys the game reads by name. The four
// direction keys are the player's to bind (TeclaDerecha and the others in
// TECLADO.h); these are their defaults.
#pragma once

enum : int {
  kTeclaEsc = 1,
  kTecla1 = 2,  // the digit keys double as cheat keys in a cheat game
  kTecla2 = 3,
  kTecla3 = 4,
  kTecla4 = 5,
  kTecla0 = 11,
  kTeclaP = 25,
  kTeclaEnter = 28,
  kTeclaK = 37,
  kTeclaShiftIzq = 42,
  kTeclaM = 50,
  kTeclaBarra = 57,
  kTeclaF1 = 59,
  kTeclaF5 = 63,
  kTeclaArriba = 72,
  kTeclaIzquierda = 75,
  kTeclaDerecha = 77,
  kTeclaAbajo = 80,
};
