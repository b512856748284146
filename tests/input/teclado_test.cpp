#include "input/TECLADO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

class Teclado : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    InstalarRutinaTeclado();
  }
  void TearDown() override {
    RestaurarRutinaTeclado();
    pc::Reset();
  }
  void Script(const std::string& text) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(pc::ParseScript(text, "t", &ev, &error)) << error;
    pc::SetScript(ev);
  }
};

TEST_F(Teclado, HandlerBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    int key;
    uint8_t held;
  } cases[] = {
      {{0x1E}, 0x1E, 1},              // make
      {{0x1E, 0x9E}, 0x1E, 0},        // break
      {{0x1E, 0x1E, 0x1E}, 0x1E, 1},  // repeat is another make
      {{0x60, 0xE0}, 0x60, 0},        // the prefix counts as the release of 0x60
      {{0xE0, 0x48}, 0x48, 1},        // extended up arrow lands on the keypad's entry
  };
  for (const Case& c : cases) {
    BorrarTeclas();
    for (uint8_t b : c.bytes) RutinaIntTeclado(b);
    EXPECT_EQ(teclas[c.key], c.held);
    EXPECT_EQ(UltimaTecla, c.bytes.back());
  }
}

TEST_F(Teclado, AlgunaPulsadaGivesTheHighestHeldCode) {
  EXPECT_EQ(AlgunaPulsada(), -1);
  RutinaIntTeclado(0x10);
  RutinaIntTeclado(0x48);
  EXPECT_EQ(AlgunaPulsada(), 0x48);
  RutinaIntTeclado(0xC8);
  EXPECT_EQ(AlgunaPulsada(), 0x10);
}

TEST_F(Teclado, DefaultBindingsAreTheCursorKeys) {
  EXPECT_EQ(TeclaDerecha, 0x4D);
  EXPECT_EQ(TeclaIzquierda, 0x4B);
  EXPECT_EQ(TeclaAbajo, 0x50);
  EXPECT_EQ(TeclaArriba, 0x48);
}

TEST_F(Teclado, EsperarTeclaNeverReturnsLeftShift) {
  Script("0 down 42\n0 down 54\n");  // left Shift, then right Shift
  EXPECT_EQ(EsperarTecla(), 54);
  EXPECT_EQ(teclas[54], 1);  // returned while still held
}

TEST_F(Teclado, LeftShiftHeldHidesTheLowerKeysAndAloneNeverEndsTheWait) {
  // Far ahead: each poll takes one event. A goes down under a held left
  // Shift and is returned only once Shift is let go.
  constexpr uint64_t kLejos = 1000000;
  pc::SetScript({{kLejos, pc::ScriptEvent::Down, 0x2A},
                 {kLejos, pc::ScriptEvent::Down, 30},
                 {kLejos, pc::ScriptEvent::Up, 0x2A}});
  EXPECT_EQ(EsperarTecla(), 30);
  EXPECT_EQ(teclas[0x2A], 0);
  pc::SetScript({{kLejos, pc::ScriptEvent::Down, 0x2A}});
  EXPECT_THROW(EsperarTecla(), pc::Quit);  // the script ran out first
}

TEST_F(Teclado, EsperarTeclaWantsANewMakeCode) {
  Script("1 down 30\n5 down 30\n");
  pc::WaitRetrace();  // A is held from retrace 1
  ASSERT_EQ(teclas[30], 1);
  uint64_t before = pc::Retraces();
  EXPECT_EQ(EsperarTecla(), 30);  // only its repeat ends the wait
  EXPECT_EQ(pc::Retraces(), before);
  EXPECT_THROW(EsperarTecla(), pc::Quit);  // nothing more will ever come
}

TEST_F(Teclado, RestoreStopsTheFeed) {
  RestaurarRutinaTeclado();
  Script("0 down 30\n");
  pc::WaitRetrace();
  EXPECT_EQ(teclas[30], 0);
}

}  // namespace
