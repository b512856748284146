// TECLADO: the keyboard handler with its table of held keys, and the waits.
#pragma once

#include <cstdint>

extern uint8_t teclas[128];  // 1 while the key with that make code is held
extern uint8_t UltimaTecla;  // last byte the keyboard sent
extern uint16_t TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba;

void RutinaIntTeclado(uint8_t byte);  // one byte from the keyboard's data port
void InstalarRutinaTeclado();
void RestaurarRutinaTeclado();
void BorrarTeclas();
int AlgunaPulsada();
int EsperarTecla();
