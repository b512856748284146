// The game's one random source: the C library generator of the original
// compiler, never seeded, so every run draws the same sequence.
#pragma once

#include <cstdint>

int Azar();             // 0..32767
int AzarMenor(int n);   // a random value below n: Azar()*n/32768 in 32 bits
uint32_t AzarEstado();  // the generator's state, for the trace
void AzarFijarEstado(uint32_t estado);
