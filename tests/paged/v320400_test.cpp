/*
 * Checks the 320x400 unchained mode on the emulated VGA from three sides: registers read back
 * through the ports, raw plane bytes, and the picture a snapshot renders. The fixture resets the
 * machine and enters the mode before each test, so registers and planes start known. A snapshot
 * yields colours and not indexes, so tests that compare distinct pixel values load a palette with
 * a different colour for each index first.
 */
#include "video/V320400.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/machine.h"
#include "pc/vga_regs.h"
#include "video/HARD.h"

namespace {

// The data port sits one above its index port, so the register has to be selected before it is
// read.
uint8_t Leer(uint16_t indice, uint8_t registro) {
  pc::PortOut(indice, registro);
  return pc::PortIn(indice + 1);
}

void Escribir(uint16_t indice, uint8_t registro, uint8_t v) {
  pc::PortOut(indice, registro);
  pc::PortOut(indice + 1, v);
}

// Every DAC entry a colour of its own, so a snapshot tells the indexes apart.
void PaletaUnica() {
  // The low six bits of the index go to red and the top two to green, which keeps both within the
  // DAC's 0..63: index 200 gives red 8, green 3.
  for (int i = 0; i < 256; ++i) pc::SetDac(i, i & 63, i >> 6, 0);
}

// Widens 6-bit DAC values to 8 bits, the added 31 rounding to nearest: index 20 has red (20 * 255
// + 31) / 63 = 81.
uint32_t Color(int i) {
  auto e = [](int v) { return static_cast<uint32_t>((v * 255 + 31) / 63); };
  return e(i & 63) << 16 | e(i >> 6) << 8;
}

class Paged : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    Init320400();
  }
  void TearDown() override { pc::Reset(); }
};

TEST_F(Paged, InitLeavesTheUnchainedRegistersAndTheModeSetsPalette) {
  PonerMCGA();
  // The palette as PonerMCGA leaves it, 256 entries of three bytes, is the reference for the one
  // after Init320400.
  std::vector<uint8_t> dac(pc::Dac(), pc::Dac() + 768);
  Init320400();
  struct {
    uint16_t puerto;
    uint8_t registro, valor;
  } const casos[] = {
      {pc::kGcIndex, 5, 0x40},      {pc::kGcIndex, 6, 0x04},      {pc::kSeqIndex, 4, 0x06},
      {pc::kCrtcIndex, 9, 0x40},    {pc::kCrtcIndex, 0x14, 0x00}, {pc::kCrtcIndex, 0x17, 0xE3},
      {pc::kCrtcIndex, 0x0C, 0x00}, {pc::kSeqIndex, 2, 0x0F},
  };
  for (const auto& c : casos)
    EXPECT_EQ(Leer(c.puerto, c.registro), c.valor)
        << std::hex << c.puerto << " " << int(c.registro);
  EXPECT_EQ(std::vector<uint8_t>(pc::Dac(), pc::Dac() + 768), dac);
  int w, h;
  pc::Snapshot(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 400);
}

// A height of 400 needs both chain-4 off (bit 3 of sequencer register 4) and no row repeat in the
// low bits of CRTC register 9. Each is undone alone, and either one brings the height back to 200.
TEST_F(Paged, DisplayFollowsTheRegisters) {
  int w, h;
  PonerMCGA();  // chain-4 on, two scan lines per row
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 200);
  Init320400();
  Escribir(pc::kSeqIndex, 4, 0x0E);  // chain-4 back on
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 200);
  Escribir(pc::kSeqIndex, 4, 0x06);
  Escribir(pc::kCrtcIndex, 9, 0x41);  // rows doubled again
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 200);
  Escribir(pc::kCrtcIndex, 9, 0x40);
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 400);
  pc::SetMode(pc::Mode::Planar400);  // the paged mode set in one go
  EXPECT_EQ(Leer(pc::kSeqIndex, 4), 0x06);
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 400);
  PonerTexto();  // the text console never shows the planes
  Escribir(pc::kCrtcIndex, 9, 0x40);
  pc::Snapshot(&w, &h);
  EXPECT_EQ(h, 200);
}

TEST_F(Paged, SetPixLandsOnPlaneXMod4AtByte80YPlusXDiv4) {
  // For (319,399) the plane is 319 % 4 = 3 and the byte 80 * 399 + 79 = 31999; page 1 adds 0x8000.
  struct {
    uint16_t seg, x, y;
    int plano;
    unsigned byte;
  } const casos[] = {
      {SEGPAGINA0, 0, 0, 0, 0},           {SEGPAGINA0, 1, 0, 1, 0},
      {SEGPAGINA0, 2, 0, 2, 0},           {SEGPAGINA0, 3, 0, 3, 0},
      {SEGPAGINA0, 4, 0, 0, 1},           {SEGPAGINA0, 319, 399, 3, 31999},
      {SEGPAGINA1, 5, 1, 1, 0x8000 + 81}, {SEGPAGINA1, 319, 399, 3, 0x8000 + 31999},
  };
  for (const auto& c : casos) {
    pc::Reset();
    Init320400();
    SetPix400(c.seg, c.x, c.y, 0xA5);
    EXPECT_EQ(Leer(pc::kSeqIndex, 2), 1 << c.plano) << c.x << "," << c.y;
    for (int p = 0; p < 4; ++p)
      for (unsigned i = 0; i < pc::kPlaneBytes; ++i) {
        uint8_t esperado = (p == c.plano && i == c.byte) ? 0xA5 : 0;
        // Only the first wrong byte of a plane is reported; the break leaves the inner loop, so
        // the other planes are still checked.
        if (pc::Plane(p)[i] != esperado) {
          ADD_FAILURE() << "(" << c.x << "," << c.y << ") plane " << p << " byte " << i;
          break;
        }
      }
  }
}

TEST_F(Paged, AnyNonZeroPageShowsPageOne) {
  PaletaUnica();
  SetPix400(SEGPAGINA0, 6, 2, 10);
  SetPix400(SEGPAGINA1, 6, 2, 20);
  // alto is the high byte of the display start, so 0x80 means offset 0x8000, where page 1 begins.
  // The last case goes back to page 0 after page 1 was shown.
  struct {
    uint8_t pagina, alto;
    int color;
  } const casos[] = {{0, 0x00, 10}, {1, 0x80, 20}, {2, 0x80, 20}, {255, 0x80, 20}, {0, 0x00, 10}};
  for (const auto& c : casos) {
    PonerPagina400(c.pagina);
    EXPECT_EQ(Leer(pc::kCrtcIndex, 0x0C), c.alto) << int(c.pagina);
    int w, h;
    std::vector<uint32_t> px = pc::Snapshot(&w, &h);
    ASSERT_EQ(px.size(), 320u * 400u);
    EXPECT_EQ(px[2 * 320 + 6], Color(c.color)) << int(c.pagina);
  }
}

TEST_F(Paged, PageFillFromFourPlaneBuffersShowsAs320x400) {
  PaletaUnica();
  static uint8_t planos[4][32000];
  // At one offset neighbouring planes differ by 61, and a row down adds 80 * 7 + 1 = 561, or 49
  // modulo 256, so swapped planes or a shifted row give wrong pixels.
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 32000; ++i) planos[p][i] = static_cast<uint8_t>(p * 61 + i * 7 + i / 80);
  CopiarPagina400(planos[0], planos[1], planos[2], planos[3], SEGPAGINA1);
  EXPECT_EQ(Leer(pc::kSeqIndex, 2), 0x08);  // left at the last plane
  int w, h;
  std::vector<uint32_t> px = pc::Snapshot(&w, &h);
  for (uint32_t c : px) ASSERT_EQ(c, Color(0)) << "page 0 was written";
  PonerPagina400(1);
  px = pc::Snapshot(&w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 400);
  int errores = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 320; ++x)
      if (px[y * 320 + x] != Color(planos[x % 4][80 * y + x / 4]) && ++errores < 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ")";
  EXPECT_EQ(errores, 0);
  // Nothing beyond the page's 32000 bytes of each plane.
  for (int p = 0; p < 4; ++p)
    for (unsigned i = 0x8000 + 32000; i < pc::kPlaneBytes; ++i) ASSERT_EQ(pc::Plane(p)[i], 0);
}

TEST_F(Paged, PlanarWritesGoToEveryEnabledPlaneInsideTheWindowOnly) {
  Escribir(pc::kSeqIndex, 2, 0x05);  // planes 0 and 2
  pc::PlanarWrite(0xA000, 0x1234, 7);
  // The linear address is segment * 16 + offset: this one is 0xB0000, and the next is 0x9FFFF, one
  // below 0xA0000.
  pc::PlanarWrite(0xB000, 0x0000, 9);  // past the graphics window
  pc::PlanarWrite(0x9FFF, 0x000F, 9);  // just before it
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc::Plane(p)[0x1234], (p % 2 == 0) ? 7 : 0) << p;
  // The value 7 on two planes makes 14, so neither 9 landed anywhere.
  int sum = 0;
  for (int p = 0; p < 4; ++p)
    for (unsigned i = 0; i < pc::kPlaneBytes; ++i) sum += pc::Plane(p)[i];
  EXPECT_EQ(sum, 14);
  EXPECT_EQ(pc::PortIn(pc::kSeqIndex), 2);  // the index port reads back too
  // The next mode set clears what was written.
  pc::Reset();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc::Plane(p)[0x1234], 0) << p;
}

}  // namespace
