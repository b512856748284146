/*
 * Checks the sprite record's movement, copy, reset and fill, an enemy's first steps in the maze,
 * and the reading and drawing of 16x16 images. The record tests start from Lleno's distinct field
 * values, so a swapped or wrongly touched field shows up. The maze test borrows the global maze
 * and the drawing test the global VGA pointer, and both put them back. The file tests work in a
 * temporary data directory made anew for each test.
 */
#include "actors/SPRITE.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "maze/laberinto.h"
#include "pc/machine.h"
#include "video/HARD.h"

namespace {

// Gives each field its own offset from base, x at base + 1 up to tiempo at base + 13, so two
// records with bases far enough apart share no value.
sprite Lleno(int base) {
  sprite s;
  s.x = static_cast<int16_t>(base + 1);
  s.y = static_cast<int16_t>(base + 2);
  s.x1 = static_cast<int16_t>(base + 3);
  s.y1 = static_cast<int16_t>(base + 4);
  s.vx = static_cast<int16_t>(base + 5);
  s.vy = static_cast<int16_t>(base + 6);
  s.s = static_cast<int16_t>(base + 7);
  s.sp1 = static_cast<uint16_t>(base + 8);
  s.f = static_cast<uint16_t>(base + 9);
  s.nsp = static_cast<uint16_t>(base + 10);
  s.modo = static_cast<int16_t>(base + 11);
  s.morir = static_cast<int16_t>(base + 12);
  s.tiempo = base + 13;
  return s;
}

TEST(MoverSprite, MovesAndKeepsThePreviousPosition) {
  sprite s = Lleno(100);
  s.x = 40, s.y = 64, s.vx = -2, s.vy = 0;
  EXPECT_EQ(MoverSprite(&s), 0);
  EXPECT_EQ(s.x, 38);
  EXPECT_EQ(s.y, 64);
  EXPECT_EQ(s.x1, 40);
  EXPECT_EQ(s.y1, 64);
  // A standing sprite must still bring x1, y1 up to its position: x1 goes from 40 to 38 although x
  // stays at 38.
  s.vx = 0, s.vy = 0;
  MoverSprite(&s);
  EXPECT_EQ(s.x, 38);
  EXPECT_EQ(s.y, 64);
  EXPECT_EQ(s.x1, 38);
  EXPECT_EQ(s.y1, 64);
  EXPECT_EQ(s.s, 107);  // nothing else moves
  EXPECT_EQ(s.nsp, 110);
}

TEST(CopiarSprite, FieldByFieldAndAlive) {
  const sprite a = Lleno(0);  // morir 12, tiempo 13
  sprite b = Lleno(500);
  CopiarSprite(&a, &b);
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.y, a.y);
  EXPECT_EQ(b.x1, a.x1);
  EXPECT_EQ(b.y1, a.y1);
  EXPECT_EQ(b.vx, a.vx);
  EXPECT_EQ(b.vy, a.vy);
  EXPECT_EQ(b.s, a.s);
  EXPECT_EQ(b.sp1, a.sp1);
  EXPECT_EQ(b.f, a.f);
  EXPECT_EQ(b.nsp, a.nsp);
  EXPECT_EQ(b.modo, a.modo);
  // The source holds 12 and 13 here, so the zeros show that the copy clears these two fields
  // instead of taking them over.
  EXPECT_EQ(b.morir, 0);
  EXPECT_EQ(b.tiempo, 0);
}

TEST(ResetSprite, BackToTheStart) {
  sprite inicio = Lleno(0);
  inicio.x = 160, inicio.y = 64, inicio.vx = 0, inicio.vy = 1, inicio.sp1 = 40, inicio.nsp = 44;
  sprite vivo = Lleno(200);
  vivo.x = 32, vivo.y = 96;
  const sprite antes = vivo;
  ResetSprite(&inicio, &vivo);
  // The previous position is where the live sprite stood before the jump, not the start's own x1,
  // y1.
  EXPECT_EQ(vivo.x1, 32);
  EXPECT_EQ(vivo.y1, 96);
  EXPECT_EQ(vivo.x, 160);
  EXPECT_EQ(vivo.y, 64);
  EXPECT_EQ(vivo.vx, 0);
  EXPECT_EQ(vivo.vy, 1);
  EXPECT_EQ(vivo.nsp, 40);  // the start's first cell, not its nsp
  EXPECT_EQ(vivo.s, antes.s);
  EXPECT_EQ(vivo.sp1, antes.sp1);
  EXPECT_EQ(vivo.f, antes.f);
  EXPECT_EQ(vivo.modo, antes.modo);
  EXPECT_EQ(vivo.morir, antes.morir);
  EXPECT_EQ(vivo.tiempo, antes.tiempo);
  // A second reset finds the sprite already at the start, so the previous and the current position
  // become equal.
  ResetSprite(&inicio, &vivo);
  EXPECT_EQ(vivo.x1, 160);
  EXPECT_EQ(vivo.y1, 64);
}

TEST(LlenarSprite, StoresElevenValuesAndNothingElse) {
  sprite s = Lleno(0);
  // Neither field is among the eleven arguments; odd values put in beforehand reveal a write to
  // them.
  s.morir = 1;
  s.tiempo = 777;
  LlenarSprite(&s, 144, 16, 145, 17, -1, 2, 3, 188, 4, 196, 8);
  EXPECT_EQ(s.x, 144);
  EXPECT_EQ(s.y, 16);
  EXPECT_EQ(s.x1, 145);
  EXPECT_EQ(s.y1, 17);
  EXPECT_EQ(s.vx, -1);
  EXPECT_EQ(s.vy, 2);
  EXPECT_EQ(s.s, 3);
  EXPECT_EQ(s.sp1, 188);
  EXPECT_EQ(s.f, 4);
  EXPECT_EQ(s.nsp, 196);
  EXPECT_EQ(s.modo, 8);
  EXPECT_EQ(s.morir, 1);
  EXPECT_EQ(s.tiempo, 777);
}

TEST(MovimientoEnemigo, StartSpeedUntilTheFirstRowLine) {
  // A vertical corridor in column 5, rows 1..9: an enemy of speed 2 starting
  // with (0, 1) creeps one row, then runs at full speed.
  unsigned char guardado[13][20];
  // The maze is shared by the whole program, so it is saved here and restored at the end. The
  // checks between are EXPECTs, which carry on after a failure and so cannot skip the restore.
  std::memcpy(guardado, laberinto, sizeof laberinto);
  std::memset(laberinto, '1', sizeof laberinto);
  for (int r = 1; r <= 9; ++r) laberinto[r][5] = '0';
  zampi.x = 0, zampi.y = 0;
  sprite e;
  LlenarSprite(&e, 80, 32, 80, 32, 0, 1, 2, 40, 2, 44, 0);
  e.morir = 0, e.tiempo = 0;
  std::vector<int> ys;
  for (int paso = 0; paso < 20; ++paso) {
    // The move comes before the alignment check, so no direction is chosen at the starting y = 32.
    // The first choice falls at y = 48, after sixteen steps of one pixel.
    MoverSprite(&e);
    if (e.x % 16 == 0 && e.y % 16 == 0) CambiarDir1Sprite(&e, 0);
    ys.push_back(e.y);
  }
  // ys[0] is 33 and ys[15] is 48, the row line where the new speed is chosen; it first shows in
  // ys[16].
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ys[k], 33 + k);
  // At y = 48 the corridor goes on down and the way back is the reverse of no
  // candidate (vy 1 against a speed of 2), so either way the speed is 2 now.
  EXPECT_EQ(std::abs(ys[16] - ys[15]), 2);
  EXPECT_EQ(std::abs(ys[19] - ys[18]), 2);
  std::memcpy(laberinto, guardado, sizeof laberinto);
}

class S1616 : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    // mkdtemp writes the final name over the X's, so the template has to be a modifiable string.
    std::string plantilla = ::testing::TempDir() + "s1616-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    dir_ = plantilla;
    pc::SetDataDir(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(S1616, ReadsWholeShortAndMissingFiles) {
  std::vector<uint8_t> datos(256);
  // The first 40 values are all 64 or more, so none can be mistaken for the filler 7 in the short
  // read below.
  for (int i = 0; i < 256; ++i) datos[i] = static_cast<uint8_t>(i ^ 0x5a);
  FILE* f = std::fopen((dir_ + "/bola.spr").c_str(), "wb");
  std::fwrite(datos.data(), 1, 256, f);
  std::fclose(f);
  f = std::fopen((dir_ + "/corto.spr").c_str(), "wb");
  std::fwrite(datos.data(), 1, 40, f);
  std::fclose(f);

  std::vector<uint8_t> b(256, 7);
  // The file on disk is in lower case: an upper-case name must find it too.
  EXPECT_EQ(LeerS1616("BOLA.SPR", b.data()), 0);
  EXPECT_EQ(b, datos);

  std::vector<uint8_t> c(256, 7);
  EXPECT_EQ(LeerS1616("corto.spr", c.data()), 0);
  // A short file still counts as success; bytes 40 to 255 keep what the buffer held.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c[i], i < 40 ? datos[i] : 7) << i;

  std::vector<uint8_t> d(256, 7);
  EXPECT_EQ(LeerS1616("nada.spr", d.data()), -1);
  EXPECT_EQ(d, std::vector<uint8_t>(256, 7));
}

TEST_F(S1616, DrawsWithTransparency) {
  uint8_t img[256];
  // Every third byte is transparent. Index 251 gives the value 1, which must be drawn here, while
  // DibujarMaskRaw would skip it.
  for (int i = 0; i < 256; ++i) img[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 251 + 1);
  std::vector<uint8_t> pic(64000, 200);
  EXPECT_EQ(DibujarS1616B(pic.data(), 300, 180, img), 0);
  std::vector<uint8_t> pantalla(64000, 200);
  VGA = pantalla.data();
  EXPECT_EQ(DibujarS1616(300, 180, img), 0);
  // Cleared before the ASSERTs, which return on failure, so the global never outlives the vector
  // it points into.
  VGA = nullptr;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool dentro = x >= 300 && x < 316 && y >= 180 && y < 196;
      // Pixel (301, 180) takes img[1] = 2, while (300, 180) takes img[0] = 0 and so keeps the
      // background 200.
      uint8_t v = dentro ? img[(y - 180) * 16 + (x - 300)] : 0;
      uint8_t esperado = dentro && v != 0 ? v : 200;
      ASSERT_EQ(pic[y * 320 + x], esperado) << x << "," << y;
      ASSERT_EQ(pantalla[y * 320 + x], esperado) << x << "," << y;
    }
}

}  // namespace
