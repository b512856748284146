/*
 * Pins the generator's exact outputs and states; all tests share one global state, so those after
 * the first set it before drawing.
 */
#include "common/azar.h"

#include <gtest/gtest.h>

#include "common/guion_azar.h"

// Must stay the first test of this file: nothing may draw before it.
TEST(Azar, NeverSeededStartsFromStateOne) { EXPECT_EQ(AzarEstado(), 1u); }

TEST(Azar, FirstOutputsFromStateOne) {
  AzarFijarEstado(1);
  const int esperadas[] = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415, 22948, 31126};
  for (int e : esperadas) EXPECT_EQ(Azar(), e);
  EXPECT_EQ(AzarEstado(), 4187371143u);
}

TEST(Azar, OutputsAlwaysInRange) {
  AzarFijarEstado(0x80000000u);  // high bit set: bit 31 must not leak into the value
  for (int i = 0; i < 100000; ++i) {
    int r = Azar();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

// The value is r * n / 32768 rounded down: with n = 3, 10922 gives 32766 / 32768, so 0, and 10923
// gives 32769 / 32768, so 1.
TEST(Azar, ValueBelowN) {
  struct Caso {
    int r, n, esperado;
  } casos[] = {
      {10922, 3, 0}, {10923, 3, 1}, {32767, 3, 2}, {0, 4, 0},
      {32767, 4, 3}, {16384, 4, 2}, {32767, 0, 0}, {32767, 220, 219},
  };
  for (const Caso& c : casos) {
    guion::Fijar(c.r, [](int) { return true; });
    // Read after Fijar, which replaces the state; n = 0 must use up a draw too.
    uint32_t antes = AzarEstado();
    EXPECT_EQ(AzarMenor(c.n), c.esperado) << "r=" << c.r << " n=" << c.n;
    EXPECT_EQ(AzarEstado(), guion::Siguiente(antes)) << "one draw per value";
  }
}

TEST(Azar, AScriptedStateGivesTheWantedOutputs) {
  for (int r1 : {0, 10922, 10923, 32767}) {
    // r1 fixes bits 16..30 of the state after the first draw; the other 17 are searched for a
    // fitting r2.
    guion::Fijar(r1, [](int r2) { return r2 >= 16384 && r2 < 24576; });
    EXPECT_EQ(Azar(), r1);
    int r2 = Azar();
    EXPECT_GE(r2, 16384);
    EXPECT_LT(r2, 24576);
  }
}
