#include "input/TECLADO.h"

#include <cstring>

#include "input/teclas.h"
#include "pc/pc.h"

uint8_t teclas[128];
uint8_t UltimaTecla;
uint16_t TeclaDerecha = kTeclaDerecha;
uint16_t TeclaIzquierda = kTeclaIzquierda;
uint16_t TeclaAbajo = kTeclaAbajo;
uint16_t TeclaArriba = kTeclaArriba;

namespace {
pc::KeyHandler OldIntTeclado = nullptr;
}

// Prefix bytes get no treatment of their own: 0xE0 is the release of 0x60.
void RutinaIntTeclado(uint8_t byte) {
  UltimaTecla = byte;
  teclas[byte & 0x7F] = byte > 0x7F ? 0 : 1;
}

void InstalarRutinaTeclado() {
  std::memset(teclas, 0, sizeof teclas);
  OldIntTeclado = nullptr;  // the system's handler: no feed of ours
  pc::SetKeyHandler(RutinaIntTeclado);
}

void RestaurarRutinaTeclado() { pc::SetKeyHandler(OldIntTeclado); }

void BorrarTeclas() { std::memset(teclas, 0, sizeof teclas); }

int AlgunaPulsada() {
  for (int k = 127; k >= 0; --k)
    if (teclas[k]) return k;
  return -1;
}

int EsperarTecla() {
  BorrarTeclas();
  for (;;) {
    int k = AlgunaPulsada();
    if (k != -1 && k != kTeclaShiftIzq) return k;
    pc::PollKeys();
  }
}
