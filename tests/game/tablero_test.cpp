// The board of a life: rubbish variants drawn by lot column by column, item
// pictures, what is counted, the untouched border; and the status line.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "mesa.h"

namespace {

using mesa::Mesa;

class TableroTest : public Mesa {
 protected:
  // The board's colour at the middle of cell (x, y)'s picture, 4 rows into
  // the cell below as well.
  static uint8_t EnCelda(int x, int y, int fila = 10) {
    return Fondo[(iniy + 16 * y + fila) * 320 + 16 * x + 8];
  }
};

TEST_F(TableroTest, RubbishVariantsComeByLotColumnByColumnItemsAndBorderAreNot) {
  // Rubbish on every interior cell but a few, items, odd bytes, and rubbish on
  // the border that the board neither draws nor counts.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 20; ++x) laberinto[y][x] = '0';
  const char items[] = "2345678";
  for (int i = 0; i < 7; ++i) laberinto[2][3 + i] = static_cast<unsigned char>(items[i]);
  laberinto[5][5] = ' ';
  laberinto[5][6] = '9';
  laberinto[5][7] = '1';

  nivel = 8;  // ciudad: its rubbish row is y = 80, sheet cells 96..98
  const uint32_t estado = 0x2468ace1u;
  AzarFijarEstado(estado);
  ComponerTablero(&p);

  // The draws again, in the order the board must take them: x outer, y inner.
  uint32_t e = estado;
  auto menor = [&](int n) {
    e = e * 22695477u + 1u;
    return static_cast<int>(((e >> 16) & 0x7FFF) * n / 32768);
  };
  int cuenta[3] = {0, 0, 0}, puntos = 0;
  for (int x = 1; x <= 18; ++x)
    for (int y = 1; y <= 9; ++y) {
      const unsigned char c = laberinto[y][x];
      SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
      if (c == '0') {
        const int v = menor(10);
        const int variante = v < 7 ? 0 : v < 9 ? 1 : 2;
        ++cuenta[variante];
        ++puntos;
        EXPECT_EQ(EnCelda(x, y), mesa::ColorCelda(96 + variante));
      } else if (c >= '2' && c <= '8') {
        ++puntos;
        EXPECT_EQ(EnCelda(x, y), mesa::ColorCelda2(20 + xsorpresa[c - '2']));
      } else {
        EXPECT_EQ(EnCelda(x, y), mesa::kColorFondo2);
      }
    }
  EXPECT_EQ(AzarEstado(), e) << "one draw per rubbish cell, none for anything else";
  EXPECT_EQ(p.puntos, puntos);
  EXPECT_EQ(p.puntos, 18 * 9 - 3);
  for (int v = 0; v < 3; ++v) EXPECT_GT(cuenta[v], 0) << "variant " << v;
  EXPECT_GT(cuenta[0], cuenta[1]);
  EXPECT_GT(cuenta[1], cuenta[2]);

  // The item pictures by code: the capsule at x = 128, the mystery item at 144.
  EXPECT_EQ(EnCelda(3, 2), mesa::ColorCelda2(20 + 8));
  EXPECT_EQ(EnCelda(9, 2), mesa::ColorCelda2(20 + 9));
  // A picture is 20 rows high: its last 4 rows lie on the cell below, here
  // the empty one at (5, 5).
  EXPECT_EQ(EnCelda(5, 4, 19), EnCelda(5, 4, 10));
  EXPECT_NE(EnCelda(5, 4, 20), EnCelda(5, 4, 10));
  // The border keeps the world picture.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(Fondo[(iniy + 8) * 320 + 16 * x + 8], mesa::kColorFondo2) << x;
    EXPECT_EQ(Fondo[(iniy + 160 + 8) * 320 + 16 * x + 8], mesa::kColorFondo2) << x;
  }
  for (int y = 1; y < 10; ++y) {
    EXPECT_EQ(EnCelda(0, y, 8), mesa::kColorFondo2) << y;
    EXPECT_EQ(EnCelda(19, y, 8), mesa::kColorFondo2) << y;
  }
}

TEST_F(TableroTest, StatusLineShowsEveryLifeAndTheEightDigits) {
  std::memset(VGA + 175 * 320, 0, 25 * 320);
  p.score = 4070;
  vidas = 3;
  PonerMarcador(&p);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Pixel(20 + 16 * k + 8, 190), mesa::ColorCelda(zampi.sp1)) << k;
  EXPECT_EQ(Pixel(20 + 16 * 3 + 8, 190), 0) << "no fourth icon";
  const char* texto = "00004070";
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Pixel(178 + 17 * k, 180), mesa::ColorCelda2(texto[k] - '0')) << k;
    EXPECT_EQ(Pixel(178 + 17 * k + 15, 199), mesa::ColorCelda2(texto[k] - '0')) << k;
    EXPECT_EQ(Pixel(178 + 17 * k + 16, 190), 0) << "one blank column between digits " << k;
  }
  EXPECT_STREQ(scoreascii, texto);
}

}  // namespace

// The score text is written by hand for the frame pass; it must be what
// "%08ld" made of every score, with the ten-byte field cut and terminated.
TEST(FormatearScore, WritesWhatPrintfWroteCutToTheField) {
  const int32_t scores[] = {0,         7,         4070,       12345678,   10203,      99999999,   100000000,
                            123456789, 999999999, 1000000000, INT32_MAX,  -1,
                            -5,        -9999999,  -10000000,  -123456789, INT32_MIN};
  for (int32_t score : scores) {
    char printf_text[16];
    std::snprintf(printf_text, sizeof printf_text, "%08ld", static_cast<long>(score));
    char esperado[10] = {};
    std::memcpy(esperado, printf_text, 9);
    std::memset(scoreascii, 'x', sizeof scoreascii);
    FormatearScore(score);
    EXPECT_EQ(std::string(scoreascii, sizeof scoreascii), std::string(esperado, sizeof esperado))
        << score;
  }
}
