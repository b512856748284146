// The screens drawn with the generated game data. With BASURIX_SHOTS naming a
// directory, each screen is also written there as a PNG to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "input/redefinir.h"
#include "pc/backend.h"
#include "scores/puntuaciones.h"
#include "shell/paginas.h"
#include "text/banco.h"

namespace {

namespace fs = std::filesystem;

class DatosReales : public banco::Banco {
 protected:
  std::vector<uint8_t> hoja = std::vector<uint8_t>(20480);
  std::vector<uint8_t> fondo = std::vector<uint8_t>(64000);

  void SetUp() override {
    // The game data is built before the tests: without it the build is broken.
    ASSERT_TRUE(fs::exists(fs::path(BASURIX_DATA_DIR) / "letras.raw"))
        << "no game data in " BASURIX_DATA_DIR;
    Banco::SetUp();
    // A copy: the name entry writes its file beside the data.
    for (const auto& e : fs::directory_iterator(BASURIX_DATA_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), datos / e.path().filename());
    fs::remove(datos / "zampi.sco");  // whatever earlier runs saved there
    LeerRaw("letras.raw", hoja.data(), 160, 128);
    letras = hoja.data();
    LeerRaw("fondo.RAW", fondo.data(), 320, 200);
    Fondo = fondo.data();
    LoadPal(PalPresent, "present.PAL", 256);
    LoadPal(PalCiclo, "ciclo.PAL", 256);
    for (int i = 0; i < 32; ++i)
      for (int k = 0; k < 3; ++k) PalCiclo[3 * (224 + i) + k] = static_cast<uint8_t>(2 * i);
  }

  void Foto(const std::string& nombre) {
    const char* fotos = std::getenv("BASURIX_SHOTS");
    if (!fotos) return;
    int w, h;
    std::vector<uint32_t> px = pc::Snapshot(&w, &h);
    EXPECT_TRUE(pc::WritePng(std::string(fotos) + "/" + nombre + ".png", px.data(), w, h));
  }
  // A few seconds of the colour cycle, as the attract loop would run it.
  void Ciclar(int frames) {
    for (int i = 0; i < frames; ++i) CicloColor();
  }
  // Every screen of the attract cycle, the key screen and the name entry,
  // played and looked at; `lengua` ends the pictures' names.
  void Pantallas(const std::string& lengua);
  // Pixels of the screen that differ from the background inside a line.
  int Tinta(int x, int y, int w) {
    int n = 0;
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < w; ++dx)
        n += VGA[(y + dy) * 320 + x + dx] != fondo[(y + dy) * 320 + x + dx];
    return n;
  }
};

TEST_F(DatosReales, EveryGlyphHasInkAndTheBlankNone) {
  auto tinta = [&](const rect& r) {
    int n = 0;
    for (int y = r.y1; y < r.y1 + 16; ++y)
      for (int x = r.x1; x <= r.x2; ++x) n += hoja[y * 160 + x] > 1;
    return n;
  };
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_GT(tinta(Letras[static_cast<int>(c)]), 0) << c;
  for (char c = '0'; c <= '9'; ++c) EXPECT_GT(tinta(Letras[static_cast<int>(c)]), 0) << c;
  EXPECT_EQ(tinta(Letras[' ']), 0);
  // Every key name can be read, in either language: each of its characters
  // but the blank has a glyph of its own, a whole cell with ink (the full
  // stop has the least).
  for (const auto* tabla : {KeyToStr, KeyToStrIngles})
    for (int k = 0; k < 89; ++k)
      for (const char* c = tabla[k]; *c; ++c) {
        if (*c == ' ') continue;
        const rect& r = Letras[static_cast<unsigned char>(*c)];
        EXPECT_EQ(r.x2 - r.x1, 15) << "key " << k << ", byte " << int(static_cast<unsigned char>(*c));
        EXPECT_GT(tinta(r), 20) << "key " << k << ", byte " << int(static_cast<unsigned char>(*c));
      }
}

// The glyph table and the font generator agree on where every glyph lies:
// each cell shows the shape the font source gives for its character (the
// ink in the top entries of the text ramp, the outline and shadow darker):
// 12 rows from the cell's row 2, and a glyph of 14 rows with its accent
// above them, from row 0.
TEST_F(DatosReales, EveryGlyphShowsItsShapeFromTheFontSource) {
  std::ifstream in(std::string(BASURIX_SOURCE_DIR) + "/assets/font/letras.txt");
  ASSERT_TRUE(in);
  std::map<unsigned char, std::vector<std::string>> formas;
  unsigned char actual = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("glyph ", 0) == 0) {
      std::string nombre = l.substr(6);
      actual = static_cast<unsigned char>(
          nombre.size() == 1 ? nombre[0] : std::stoi(nombre.substr(2), nullptr, 16));
    } else if (l.rfind("  ", 0) == 0 && actual) {
      formas[actual].push_back(l.substr(2));
    }
  }
  ASSERT_EQ(formas.size(), 26u + 10u + 19u);
  for (const auto& [c, filas] : formas) {
    const rect& r = Letras[c];
    ASSERT_EQ(r.x2 - r.x1, 15) << "byte " << int(c);
    ASSERT_TRUE(filas.size() == 12 || filas.size() == 14) << "byte " << int(c);
    const int arriba = 2 - (static_cast<int>(filas.size()) - 12);
    int malos = 0;
    for (int y = 0; y < static_cast<int>(filas.size()); ++y)
      for (int x = 0; x < 11; ++x)
        malos += (filas[y][x] == '#') != (hoja[(r.y1 + arriba + y) * 160 + r.x1 + 2 + x] >= 232);
    EXPECT_EQ(malos, 0) << "byte " << int(c);
  }
}

// In either language; the English screens' pictures are named "..._en".
TEST_F(DatosReales, AttractPagesKeyScreenAndNameEntry) {
  for (int16_t lengua : {ESPANOL, INGLES}) {
    SCOPED_TRACE(lengua == INGLES ? "English" : "Spanish");
    idioma = lengua;
    Pantallas(lengua == INGLES ? "_en" : "");
  }
}

void DatosReales::Pantallas(const std::string& lengua) {
  for (int p = 0; p <= 6; ++p) {
    MostrarPagina(p);
    if (p != 6) Ciclar(100 + 40 * p);
    Foto("pagina" + std::to_string(p) + lengua);
  }
  // The menu's title and its last line are visible on the background.
  MostrarPagina(0);
  EXPECT_GT(Tinta(104, 15, 112), 0);
  EXPECT_GT(Tinta(20, 150, 144), 0);

  banco::Teclas({77, 39, 1});
  RedefinirTeclas();
  EXPECT_GT(Tinta(160, 80, 16), 0);  // the N with tilde, or the semicolon
  // Shown before the closing fade: redraw the screen's palette to look at it.
  VerPal(PalCiclo);
  Foto("teclas" + lengua);

  BorrarTeclas();
  banco::Teclas({30, 31, 32, 33, 34, 35, 36, 37, 38, 28}, false);
  NuevoScore(123450);
  EXPECT_GT(Tinta(10, 100, 128), 0);
  Foto("nombre" + lengua);
  MostrarPagina(1);
  Foto("pagina1_despues" + lengua);
}

}  // namespace
