#include "shell/paginas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/banco.h"

namespace {

using banco::Linea;

// Remembers, frame by frame, the colours and the picture on the display.
class Camara : public banco::Grabadora {
 public:
  std::vector<std::vector<uint8_t>> pantallas;
  void Present(const uint32_t* px, int w, int h) override {
    Grabadora::Present(px, w, h);
    pantallas.push_back(banco::Pantalla());
  }
};

std::vector<uint8_t> Paleta(const uint8_t* p) { return std::vector<uint8_t>(p, p + 768); }
std::vector<uint8_t> MenosUno(const uint8_t* p) {
  std::vector<uint8_t> v(p, p + 768);
  for (uint8_t& c : v) c = c ? c - 1 : 0;
  return v;
}

constexpr int kPaginasDeTexto[] = {0, 2, 3, 4, 5};

// The page's own lines, as the screen must show them.
std::vector<Linea> Lineas(int pagina) {
  std::vector<Linea> v;
  for (const linea* l = LineasPagina(pagina); l && l->texto; ++l)
    v.push_back({l->texto, l->x, l->y});
  return v;
}

class Paginas : public banco::Banco {
 protected:
  Camara camara;
  // What was on the display before: the presentation picture's colours.
  void Empezar() {
    VerPal(PalPresent);
    camara = Camara();
    pc::SetBackend(&camara);
  }
};

TEST_F(Paginas, TextPagesFadeOutDrawWhileBlackAndFadeIn) {
  // The same frames in either language: only the words differ.
  for (int16_t lengua : {ESPANOL, INGLES}) {
    idioma = lengua;
    for (int pagina : kPaginasDeTexto) {
      SCOPED_TRACE("page " + std::to_string(pagina) + (idioma == INGLES ? " in English" : ""));
      std::memset(VGA, 7, 64000);
      std::vector<uint8_t> antes = banco::Pantalla();
      std::vector<uint8_t> dibujada = banco::Esperada(Lineas(pagina));
      uint64_t r0 = pc::Retraces();
      Empezar();
      MostrarPagina(pagina);
      pc::SetBackend(nullptr);

      // Page 0 fades whatever is shown (64 frames); the others fade from the
      // cycle palette in 64 steps (65 frames). Then 65 frames of fade-in.
      const size_t salida = pagina == 0 ? 64 : 65;
      ASSERT_EQ(pc::Retraces() - r0, salida + 65);
      ASSERT_EQ(camara.dacs.size(), salida + 65);
      EXPECT_EQ(camara.dacs[0], Paleta(PalPresent));
      EXPECT_EQ(camara.dacs[1], pagina == 0 ? MenosUno(PalPresent) : Paleta(PalCiclo));
      EXPECT_EQ(camara.dacs[salida], Paleta(PalNegra));
      EXPECT_EQ(camara.dacs[salida + 1], Paleta(PalNegra));  // first step of the fade-in
      EXPECT_EQ(banco::Dac(), Paleta(PalCiclo));
      for (size_t f = 0; f < salida; ++f) ASSERT_EQ(camara.pantallas[f], antes) << "frame " << f;
      // Drawn while black: every frame of the fade-in shows the whole page.
      for (size_t f = salida; f < camara.pantallas.size(); ++f)
        ASSERT_EQ(camara.pantallas[f], dibujada) << "frame " << f;
      EXPECT_EQ(banco::Pantalla(), dibujada);
    }
  }
}

// A few lines worked out from the pages as a player reads them: the title
// and the menu, the first instruction, the farewell at the bottom; in
// English the same, a centred title centred as before.
TEST_F(Paginas, TheMenuAndTheInstructionsSayWhatTheGameIs) {
  const struct {
    int16_t lengua;
    int pagina;
    Linea linea;
  } casos[] = {
      {ESPANOL, 0, {"BASURIX", 104, 15}},
      {ESPANOL, 0, {"1   EMPEZAR JUEGO", 20, 75}},
      {ESPANOL, 0, {"2   DEFINIR TECLAS", 20, 100}},
      {ESPANOL, 0, {"ESC SALIR", 20, 150}},
      {ESPANOL, 3, {"RECOGE LA BASURA", 8, 50}},
      {ESPANOL, 5, {"F1   PAUSA", 8, 130}},
      {ESPANOL, 5, {"BUENA SUERTE", 64, 170}},
      {INGLES, 0, {"BASURIX", 104, 15}},
      {INGLES, 0, {"1   START GAME", 20, 75}},
      {INGLES, 0, {"ESC QUIT", 20, 150}},
      {INGLES, 3, {"INSTRUCTIONS", 58, 15}},
      {INGLES, 3, {"PICK UP THE RUBBISH", 8, 50}},
      {INGLES, 5, {"F1   PAUSE", 8, 130}},
      {INGLES, 5, {"GOOD LUCK", 88, 170}},
  };
  for (const auto& c : casos) {
    idioma = c.lengua;
    const std::vector<Linea> l = Lineas(c.pagina);
    bool esta = false;
    for (const Linea& x : l)
      esta |= x.texto == c.linea.texto && x.x == c.linea.x && x.y == c.linea.y;
    EXPECT_TRUE(esta) << "page " << c.pagina << ": " << c.linea.texto;
    EXPECT_EQ(LineasPagina(1), nullptr);
    EXPECT_EQ(LineasPagina(6), nullptr);
  }
}

// Every line is whole on the screen, in characters the font draws, and no
// two lines of a page overlap, in either language.
TEST_F(Paginas, LinesFitTheScreenInTheFontsCharactersApart) {
  for (int p = 0; p < 2 * 7; ++p) {
    idioma = static_cast<int16_t>(p / 7);
    const int pagina = p % 7;
    if (!LineasPagina(pagina)) continue;
    const std::vector<Linea> lineas = Lineas(pagina);
    EXPECT_GE(lineas.size(), 4u) << "page " << pagina;
    for (size_t i = 0; i < lineas.size(); ++i) {
      const Linea& l = lineas[i];
      EXPECT_GE(l.x, 0) << l.texto;
      EXPECT_LE(l.x + LongLetras(l.texto.c_str()), 320) << l.texto;
      EXPECT_LE(l.y + 16, 200) << l.texto;
      for (char ch : l.texto)
        EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ') << l.texto;
      for (size_t j = 0; j < i; ++j) EXPECT_GE(std::abs(l.y - lineas[j].y), 16) << l.texto;
    }
  }
}

// An English line stands in the row of its Spanish one: from the same
// column, reaching no further right than the page's widest Spanish line
// does; or, a title, centred on the same point and within the Spanish
// title's room. (The background's art keeps clear of both: tests/assets.)
TEST_F(Paginas, EnglishLinesStandWhereTheSpanishOnesDo) {
  for (int pagina : kPaginasDeTexto) {
    idioma = ESPANOL;
    const std::vector<Linea> es = Lineas(pagina);
    idioma = INGLES;
    const std::vector<Linea> en = Lineas(pagina);
    ASSERT_EQ(en.size(), es.size()) << "page " << pagina;
    int derecha = 0;  // the page's widest Spanish line's end
    for (const Linea& l : es) derecha = std::max(derecha, l.x + LongLetras(l.texto.c_str()));
    for (size_t i = 0; i < es.size(); ++i) {
      const int ancho_es = LongLetras(es[i].texto.c_str()),
                ancho_en = LongLetras(en[i].texto.c_str());
      SCOPED_TRACE(en[i].texto);
      EXPECT_EQ(en[i].y, es[i].y);
      if (en[i].x == es[i].x) {
        EXPECT_LE(en[i].x + ancho_en, derecha);
      } else {
        EXPECT_EQ(2 * en[i].x + ancho_en, 2 * es[i].x + ancho_es);
        EXPECT_LE(ancho_en, ancho_es);
      }
      if (es[i].texto != "BASURIX") {
        EXPECT_NE(en[i].texto, es[i].texto);
      }
    }
  }
}

TEST_F(Paginas, ScorePageIsTheTableFadedInInThirtyTwoSteps) {
  Empezar();
  MostrarPagina(1);
  pc::SetBackend(nullptr);
  std::vector<Linea> l = {{"PUNTUACIONES", 64, 15}};
  for (int i = 0; i < 5; ++i) {
    l.push_back({"ZUX SOFTW", 10, 50 + 20 * i});
    l.push_back({"00000000", 160, 50 + 20 * i});
  }
  EXPECT_EQ(pc::Retraces(), 64u + 33u);
  EXPECT_EQ(camara.dacs[1], MenosUno(PalPresent));
  EXPECT_EQ(banco::Pantalla(), banco::Esperada(l));
  EXPECT_EQ(banco::Dac(), Paleta(PalCiclo));
}

TEST_F(Paginas, PresentationPageReadsThePictureStraightOntoTheScreen) {
  std::vector<uint8_t> dibujo(64000);
  for (int i = 0; i < 64000; ++i) dibujo[i] = static_cast<uint8_t>(i * 31 / 7);
  banco::EscribirFichero(datos / "present.raw", dibujo);  // any case matches
  banco::LlenarPaleta(PalCiclo, 5);
  VerPal(PalCiclo);
  camara = Camara();
  pc::SetBackend(&camara);
  MostrarPagina(6);
  pc::SetBackend(nullptr);
  EXPECT_EQ(pc::Retraces(), 64u + 65u);
  EXPECT_EQ(camara.dacs[1], MenosUno(PalCiclo));
  EXPECT_EQ(camara.dacs[64], Paleta(PalNegra));
  EXPECT_EQ(camara.pantallas[65], dibujo);
  EXPECT_EQ(banco::Pantalla(), dibujo);
  EXPECT_EQ(banco::Dac(), Paleta(PalPresent));

  // Page 6 leaves the presentation colours; the menu fades those out.
  camara = Camara();
  pc::SetBackend(&camara);
  MostrarPagina(0);
  EXPECT_EQ(camara.dacs[1], MenosUno(PalPresent));
}

TEST_F(Paginas, MissingPresentationPictureLeavesTheScreen) {
  std::memset(VGA, 9, 64000);
  MostrarPagina(6);
  EXPECT_EQ(banco::Pantalla(), std::vector<uint8_t>(64000, 9));
  EXPECT_EQ(banco::Dac(), Paleta(PalPresent));
}

}  // namespace
