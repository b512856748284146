/*
 * Checks PaintLetras and LongLetras, and the glyph table InitLetras fills, against a synthetic
 * sheet. The fixture refills the sheet and rebuilds the table before each test, then paints onto a
 * 320x200 target filled with 0xFF. Sheet pixels run from 2 to 251, so a pixel that is no longer
 * 0xFF was painted. Tests that draw therefore look twice: the blocks show that the right cells
 * landed in the right place, and the count of changed pixels shows that nothing else was touched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/TEXTO.h"
#include "text/banco.h"

namespace {

using banco::PixelHoja;

class Texto : public ::testing::Test {
 protected:
  std::vector<uint8_t> destino = std::vector<uint8_t>(64000, 0xFF);
  void SetUp() override {
    // Needed before every test, since the sheet is a static shared by all of them and the
    // transparency test writes into it.
    banco::LlenarHoja();
    // Codes that InitLetras leaves alone must hold an all-zero rect, which the table test expects
    // and the slivers come from.
    std::memset(Letras, 0, sizeof Letras);
    InitLetras();
  }
  int Pintar(const char* s, int x, int y) {
    return PaintLetras(s, banco::Hoja().data(), destino.data(), x, y);
  }
  // The w x 16 block of the sheet at (sx, sy) shows on the target at (x, y).
  void EsperarBloque(int sx, int sy, int w, int x, int y, const std::string& que) {
    // Counted rather than checked pixel by pixel, so a misplaced glyph gives one failure and not
    // 256.
    int malos = 0;
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < w; ++dx)
        if (destino[(y + dy) * 320 + x + dx] != PixelHoja(sx + dx, sy + dy)) ++malos;
    EXPECT_EQ(malos, 0) << que;
  }
  int Cambiados() const {
    int n = 0;
    for (uint8_t v : destino) n += v != 0xFF;
    return n;
  }
};

// The signs of the key names, in the cells they take from (0, 64) on.
const std::string kSignos = "?\xA8[]\xA5{}<,.-*+=;'`\\/";

TEST_F(Texto, GlyphTableHoldsLettersDigitsTheBlankAndTheKeyNameSigns) {
  for (int c = 0; c < 256; ++c) {
    const rect& r = Letras[c];
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    size_t signo = kSignos.find(static_cast<char>(c));
    if (c >= 'A' && c <= 'Z') {
      x1 = 16 * ((c - 'A') % 10), y1 = 16 * ((c - 'A') / 10), x2 = x1 + 15, y2 = y1 + 15;
    } else if (c >= '0' && c <= '9') {
      x1 = 16 * (c - '0'), y1 = 48, x2 = x1 + 15, y2 = 63;
    } else if (c == ' ') {
      x1 = 144, y1 = 32, x2 = 159, y2 = 47;
    } else if (c != 0 && signo != std::string::npos) {
      // Ten cells to a row from y = 64: '/' is sign 18, so column 8 of the second row, x = 128 and
      // y = 80.
      x1 = 16 * int(signo % 10), y1 = 64 + 16 * int(signo / 10), x2 = x1 + 15, y2 = y1 + 15;
    }
    EXPECT_EQ(r.x1, x1) << c;
    EXPECT_EQ(r.y1, y1) << c;
    EXPECT_EQ(r.x2, x2) << c;
    EXPECT_EQ(r.y2, y2) << c;
  }
  // Hand-checked corners.
  struct { char c; int x1, y1, x2, y2; } casos[] = {
      {'7', 112, 48, 127, 63}, {'U', 0, 32, 15, 47},   {'T', 144, 16, 159, 31},
      {'?', 0, 64, 15, 79},    {'-', 0, 80, 15, 95},    {'+', 32, 80, 47, 95},
      {'\xA5', 64, 64, 79, 79}, {'/', 128, 80, 143, 95}};
  // These numbers are written out by hand, so a slip in the formulas above can't hide a wrong
  // table.
  for (const auto& k : casos) {
    const rect& r = Letras[static_cast<unsigned char>(k.c)];
    EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}),
              (std::vector<int>{k.x1, k.y1, k.x2, k.y2}))
        << k.c;
  }
}

TEST_F(Texto, WidthsMeasuredAndDrawnAgree) {
  struct { const char* s; int ancho; } casos[] = {
      {"", 0},
      {"ABAJO", 80},
      {"ESC  ABANDONAR", 224},
      {"* NUM", 80},
      {"?[]{}<,.-*+", 176},  // the signs of the key names have glyphs
      {"=;'`\\/", 96},        // and those of the US keyboard's
      {"\xA5", 16},
      {"a", 1},              // no lower case: a sliver
      {"!#a:", 4},           // nor other signs
      {"\xA4", 16},          // above 127 without a glyph: one empty cell
      {"N\xA8\xFF" "N", 64},
  };
  for (const auto& k : casos) {
    EXPECT_EQ(LongLetras(k.s), k.ancho) << k.s;
    EXPECT_EQ(Pintar(k.s, 0, 100), k.ancho) << k.s;
  }
}

TEST_F(Texto, AbajoPutsFiveGlyphsSideBySide) {
  ASSERT_EQ(Pintar("ABAJO", 10, 20), 80);
  EsperarBloque(0, 0, 16, 10, 20, "A");
  EsperarBloque(16, 0, 16, 26, 20, "B");
  EsperarBloque(0, 0, 16, 42, 20, "A");
  EsperarBloque(144, 0, 16, 58, 20, "J");
  EsperarBloque(64, 16, 16, 74, 20, "O");
  EXPECT_EQ(Cambiados(), 5 * 256);
}

TEST_F(Texto, BlanksDigitsAndSlivers) {
  // 16 + 16 + 1 + 16 = 49: the glyphless '!' has the rect (0,0)-(0,0), one column wide, and still
  // paints 16 rows.
  ASSERT_EQ(Pintar("7 !9", 0, 0), 49);
  EsperarBloque(112, 48, 16, 0, 0, "7");
  EsperarBloque(144, 32, 16, 16, 0, "blank");
  EsperarBloque(0, 0, 1, 32, 0, "! is column 0 of the A cell");
  EsperarBloque(144, 48, 16, 33, 0, "9");
  EXPECT_EQ(Cambiados(), 3 * 256 + 16);
}

TEST_F(Texto, KeyNameSignsDrawTheirCells) {
  ASSERT_EQ(Pintar("* NUM", 0, 0), 80);
  EsperarBloque(16, 80, 16, 0, 0, "*");
  EsperarBloque(48, 16, 16, 32, 0, "N");
  ASSERT_EQ(Pintar("\xA8", 100, 40), 16);
  EsperarBloque(16, 64, 16, 100, 40, "inverted question mark");
  ASSERT_EQ(Pintar("\xA5", 200, 40), 16);
  EsperarBloque(64, 64, 16, 200, 40, "N with tilde");
  EXPECT_EQ(Cambiados(), 7 * 256);
}

TEST_F(Texto, CodesAbove127WithoutAGlyphDrawNothing) {
  // The three middle codes advance 16 each without painting, which puts Z at x = 64.
  ASSERT_EQ(Pintar("A\xA4\x80\xFFZ", 0, 0), 80);
  EsperarBloque(0, 0, 16, 0, 0, "A");
  EsperarBloque(80, 32, 16, 64, 0, "Z");
  EXPECT_EQ(Cambiados(), 2 * 256);
}

TEST_F(Texto, PixelsZeroAndOneOfTheSheetAreTransparent) {
  banco::Hoja()[0] = 0;          // (0, 0) of the A cell
  banco::Hoja()[5 * 160 + 3] = 1;  // (3, 5)
  Pintar("A", 40, 40);
  EXPECT_EQ(destino[40 * 320 + 40], 0xFF);
  EXPECT_EQ(destino[45 * 320 + 43], 0xFF);
  EXPECT_EQ(destino[40 * 320 + 41], PixelHoja(1, 0));
  EXPECT_EQ(Cambiados(), 254);
}

TEST_F(Texto, TenGlyphsFromTheMiddleEndAtTheRightEdge) {
  ASSERT_EQ(Pintar("0123456789", 160, 50), 160);
  EsperarBloque(144, 48, 16, 304, 50, "9");
  // A glyph running past x = 319 would wrap to column 0 one row lower, hence the look at rows 51
  // to 66.
  for (int dy = 0; dy < 16; ++dy) EXPECT_EQ(destino[(51 + dy) * 320 + 0], 0xFF);
  EXPECT_EQ(Cambiados(), 10 * 256);
}

}  // namespace
