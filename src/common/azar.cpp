/*
 * Advances one shared 32-bit state that wraps; restoring it replays the draws.
 */
#include "common/azar.h"

namespace {
uint32_t estado = 1;
}

int Azar() {
  estado = estado * 22695477u + 1u;
  return static_cast<int>((estado >> 16) & 0x7FFF);
}

// Draw 16384 with n 10 gives 5.
int AzarMenor(int n) { return static_cast<int>(static_cast<int32_t>(Azar()) * n / 32768); }

uint32_t AzarEstado() { return estado; }
void AzarFijarEstado(uint32_t e) { estado = e; }
