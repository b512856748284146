// TECLADO: the keyboard handler with its table of held keys, and the waits.
#pragma once

#include <cstdint>

extern uint8_t teclas[128];  // 1 while the key with that make code is held
// The last byte the keyboard sent: nothing reads it, it stays as the handler's
// note of its port, for a look in a debugger when a key goes astray.
extern uint8_t UltimaTecla;
extern uint16_t TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba;

void RutinaIntTeclado(uint8_t byte);  // one byte from the keyboard's data port
void InstalarRutinaTeclado();
void RestaurarRutinaTeclado();
void BorrarTeclas();
int AlgunaPulsada();
int EsperarTecla();
