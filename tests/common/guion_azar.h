// Scripting the random source: states whose next draws are chosen values.
#pragma once

#include <cstdint>

#include "common/azar.h"

namespace guion {

constexpr uint32_t kMult = 22695477u;

// The next state after `e`, as the generator steps it.
inline uint32_t Siguiente(uint32_t e) { return e * kMult + 1u; }
inline int Salida(uint32_t e) { return static_cast<int>((e >> 16) & 0x7FFF); }

// Inverse of the multiplier modulo 2^32 (Newton's iteration on odd numbers).
inline uint32_t InversoMult() {
  uint32_t inv = kMult;
  for (int i = 0; i < 5; ++i) inv *= 2u - kMult * inv;
  return inv;
}

// The state whose next step lands on `despues`.
inline uint32_t Anterior(uint32_t despues) { return (despues - 1u) * InversoMult(); }

// A state whose next draw is r1 and whose draw after that satisfies `vale`.
// The free bits of the state after the first draw are bit 31 and bits 0..15.
template <class Pred>
uint32_t EstadoPara(int r1, Pred vale) {
  for (uint32_t alto = 0; alto < 2; ++alto)
    for (uint32_t bajo = 0; bajo < 65536; ++bajo) {
      uint32_t tras1 = (alto << 31) | (static_cast<uint32_t>(r1) << 16) | bajo;
      if (vale(Salida(Siguiente(tras1)))) return Anterior(tras1);
    }
  return 0;  // no such state: the callers check the draws they get
}

// Sets the generator so that its next two draws are r1 and some r2 with vale(r2).
template <class Pred>
void Fijar(int r1, Pred vale) {
  AzarFijarEstado(EstadoPara(r1, vale));
}

}  // namespace guion
