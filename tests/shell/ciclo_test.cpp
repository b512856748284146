#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/paginas.h"
#include "text/banco.h"

namespace {

// Entries 224..255 for the colour (r, g, b): black up to 31/32 of it.
std::vector<uint8_t> Rampa(int r, int g, int b) {
  std::vector<uint8_t> v;
  for (int i = 0; i < 32; ++i) {
    v.push_back(static_cast<uint8_t>(r * i / 32));
    v.push_back(static_cast<uint8_t>(g * i / 32));
    v.push_back(static_cast<uint8_t>(b * i / 32));
  }
  return v;
}
// White, yellow, green, cyan, blue, magenta, red, white.
const int kClave[8][3] = {{63, 63, 63}, {63, 63, 0}, {0, 63, 0}, {0, 63, 63},
                          {0, 0, 63},   {63, 0, 63}, {63, 0, 0}, {63, 63, 63}};
std::vector<uint8_t> Rampa(const int* c) { return Rampa(c[0], c[1], c[2]); }
std::vector<uint8_t> EnPaleta(const uint8_t* pal) {
  return std::vector<uint8_t>(pal + 3 * 224, pal + 768);
}

class Ciclo : public banco::Banco {
 protected:
  void SetUp() override {
    Banco::SetUp();
    numciclo = 0;
    posciclo = 0;
    // What start-up leaves in the cycle entries: the grey ramp 0, 2, .. 62.
    for (int i = 0; i < 32; ++i) std::memset(PalCiclo + 3 * (224 + i), 2 * i, 3);
    VerPal(PalCiclo);
  }
};

TEST_F(Ciclo, FirstCallTurnsTheGreyRampIntoWhite) {
  std::vector<uint8_t> abajo(PalCiclo, PalCiclo + 3 * 224);
  CicloColor();
  // One frame into the first leg, white is on its way to yellow: blue 62.
  EXPECT_EQ(EnPaleta(PalCiclo), Rampa(63, 63, 62));
  EXPECT_EQ(EnPaleta(pc::Dac()), Rampa(63, 63, 62));
  EXPECT_EQ(std::vector<uint8_t>(PalCiclo, PalCiclo + 3 * 224), abajo);
  EXPECT_EQ(std::vector<uint8_t>(pc::Dac(), pc::Dac() + 3 * 224), abajo);
  EXPECT_EQ(tick, 1);
  EXPECT_EQ(pc::Retraces(), 1u);
  EXPECT_EQ(numciclo, 0);
  EXPECT_EQ(posciclo, 1);
}

TEST_F(Ciclo, EveryKeyColourIsReachedAndHeldTwoFrames) {
  int llamadas = 0;
  for (int pierna = 1; pierna <= 7; ++pierna) {
    while (llamadas < 64 * pierna - 1) CicloColor(), ++llamadas;
    EXPECT_EQ(EnPaleta(pc::Dac()), Rampa(kClave[pierna])) << "end of leg " << pierna - 1;
    CicloColor(), ++llamadas;
    // Start of the next leg; after the last one the cycle is back at white.
    EXPECT_EQ(EnPaleta(PalCiclo), Rampa(kClave[pierna % 7])) << "start of leg " << pierna;
    EXPECT_EQ(numciclo, pierna % 7);
    EXPECT_EQ(posciclo, 0);
  }
  EXPECT_EQ(llamadas, 448);
  EXPECT_EQ(tick, 448);
  // Halfway along green -> cyan: blue = 63 * 32 / 63.
  numciclo = 2;
  posciclo = 31;
  CicloColor();
  EXPECT_EQ(EnPaleta(pc::Dac()), Rampa(0, 63, 32));
  EXPECT_EQ(EnPaleta(PalCiclo), EnPaleta(pc::Dac()));
}

}  // namespace
