#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "input/redefinir.h"
#include "text/banco.h"

namespace {

using banco::Linea;

// What the names must be, from the keyboard itself rather than from the
// table: the rows of letters and digits and the function keys where the
// set-1 codes put them, a few keys by their codes in hex,
// and rules every name keeps.
TEST(KeyToStr, NamesByScanCode) {
  auto nombre = [](int k) { return std::string(KeyToStr[k]); };
  // The rows of the keyboard, from the code of their first key.
  const struct {
    int primera;
    const char* teclas;
  } filas[] = {{2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
  for (const auto& f : filas)
    for (int i = 0; f.teclas[i]; ++i)
      EXPECT_EQ(nombre(f.primera + i), std::string(1, f.teclas[i])) << f.primera + i;
  // F1..F10 from 0x3B on; F11 and F12 after the gap at 85 and 86.
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(nombre(n <= 10 ? 0x3A + n : 0x4C + n), "F" + std::to_string(n)) << n;
  const struct {
    int k;
    const char* nombre;
  } sueltas[] = {{0x01, "ESC"},       {0x1C, "ENTER"},     {0x2A, "SHIFT IZQ"},
                 {0x36, "SHIFT DER"}, {0x39, "ESPACIO"},   {0x48, "ARRIBA"},
                 {0x4B, "IZQUIERDA"}, {0x4D, "DERECHA"},   {0x50, "ABAJO"},
                 {0x0D, "\xA8"},      {0x27, "\xA5"}};
  for (const auto& c : sueltas) EXPECT_EQ(nombre(c.k), c.nombre) << c.k;

  std::set<std::string> vistos;
  for (int k = 0; k < 89; ++k) {
    SCOPED_TRACE(k);
    ASSERT_LT(strnlen(KeyToStr[k], 12), 12u);  // its 0 inside its 12 bytes
    const std::string n = nombre(k);
    // Only the codes no key sends are nameless; no two keys share a name.
    EXPECT_EQ(n.empty(), k == 0 || k == 85 || k == 86);
    if (!n.empty()) {
      EXPECT_TRUE(vistos.insert(n).second) << n;
    }
    for (unsigned char c : n) {
      EXPECT_FALSE(c >= 'a' && c <= 'z') << n;  // upper case
      // The only bytes above 127 are the two single-byte names.
      if (c > 127) {
        EXPECT_EQ(n.size(), 1u);
      }
    }
  }
  EXPECT_EQ(vistos.size(), 86u);
}

TEST(KeyToStr, TheWholeTableRunByRun) {
  // Runs of consecutive scan codes and their names, from code 0 to 88.
  const std::vector<std::vector<std::string>> tramos = {
      {""}, {"ESC"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, {"?", "\xA8"},
      {"BACKSPACE", "TAB"}, {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}, {"[", "]"},
      {"ENTER", "CONTROL"}, {"A", "S", "D", "F", "G", "H", "J", "K", "L"}, {"\xA5"},
      {"{", "}"}, {"SHIFT IZQ"}, {"<"}, {"Z", "X", "C", "V", "B", "N", "M"}, {",", ".", "-"},
      {"SHIFT DER"}, {"* NUM"}, {"ALT"}, {"ESPACIO"}, {"BLOQ MAY"},
      {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}, {"BLOQ NUM", "BLOQ DESPL"},
      {"INICIO", "ARRIBA", "REPAG"}, {"- NUM"}, {"IZQUIERDA", "5 NUM", "DERECHA"}, {"+ NUM"},
      {"FIN", "ABAJO", "AVPAG"}, {"INSERT", "SUPR", "PETSYS"}, {"", ""}, {"F11", "F12"},
  };
  std::vector<std::string> esperado;
  for (const auto& t : tramos) esperado.insert(esperado.end(), t.begin(), t.end());
  ASSERT_EQ(esperado.size(), 89u);
  EXPECT_EQ(sizeof KeyToStr, 89u * 12u);
  for (int k = 0; k < 89; ++k) {
    EXPECT_EQ(KeyToStr[k], esperado[k]) << k;
    // Nothing after the name's 0: the table holds the names and nothing else.
    for (size_t i = esperado[k].size(); i < 12; ++i) EXPECT_EQ(KeyToStr[k][i], 0) << k;
  }
}

// The names a US keyboard gives its keys, where they differ from the
// game's own; the letters, digits and function keys are the same in both.
TEST(KeyToStrIngles, USNamesByScanCode) {
  struct {
    int k;
    const char* nombre;
  } casos[] = {
      {12, "-"},        {13, "="},        {26, "["},          {29, "CTRL"},      {39, ";"},
      {40, "'"},        {41, "`"},        {42, "LEFT SHIFT"}, {43, "\\"},        {53, "/"},
      {54, "R SHIFT"},  {55, "KEYPAD *"}, {57, "SPACE"},      {58, "CAPS LOCK"}, {69, "NUM LOCK"},
      {70, "SCR LOCK"}, {71, "HOME"},     {72, "UP"},         {73, "PAGE UP"},   {75, "LEFT"},
      {76, "KEYPAD 5"}, {77, "RIGHT"},    {79, "END"},        {80, "DOWN"},      {81, "PAGE DOWN"},
      {83, "DELETE"},   {84, "SYS REQ"},
  };
  for (const auto& c : casos) EXPECT_STREQ(KeyToStrIngles[c.k], c.nombre) << c.k;
  for (int k = 0; k < 89; ++k) {
    const std::string es = KeyToStr[k], en = KeyToStrIngles[k];
    // From the name's column at 160, ten letters reach the screen's edge.
    EXPECT_LE(en.size(), 10u) << k;
    EXPECT_EQ(en.empty(), es.empty()) << k;  // a key without a name has none in either
    const bool propio = es.size() == 1
                            ? (es[0] >= 'A' && es[0] <= 'Z') || (es[0] >= '0' && es[0] <= '9')
                            : es[0] == 'F' && es[1] >= '1' && es[1] <= '9';
    if (propio || es == "ESC" || es == "TAB" || es == "ENTER" || es == "ALT") {
      EXPECT_EQ(en, es) << k;
    }
    for (size_t i = en.size(); i < 12; ++i) EXPECT_EQ(KeyToStrIngles[k][i], 0) << k;
  }
}

// In either language the labels end before the names' column, every row
// keeps clear of the others, and every character is a capital or a blank.
TEST(LineasRedefinir, LabelsNamesAndLegendsStandApart) {
  InitLetras();
  for (int16_t lengua : {ESPANOL, INGLES}) {
    idioma = lengua;
    std::vector<int> filas;
    for (const linea* l = LineasRedefinir(); l->texto; ++l) filas.push_back(l->y);
    int n = 0;
    for (const linea* d = LineasDirecciones(); d->texto; ++d, ++n) {
      EXPECT_LE(d->x + LongLetras(d->texto), 160) << d->texto;
      filas.push_back(d->y);
    }
    for (const linea* l : {LineasRedefinir(), LineasDirecciones()})
      for (; l->texto; ++l)
        for (const char* c = l->texto; *c; ++c)
          EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || *c == ' ') << l->texto;
    EXPECT_EQ(n, 4);
    for (size_t i = 0; i < filas.size(); ++i)
      for (size_t j = 0; j < i; ++j) EXPECT_GE(std::abs(filas[i] - filas[j]), 16) << lengua;
  }
  idioma = ESPANOL;
}

class Redefinir : public banco::Banco {
 protected:
  void SetUp() override {
    Banco::SetUp();
    PorDefecto();
  }
  static void PorDefecto() {
    TeclaDerecha = 0x4D;
    TeclaIzquierda = 0x4B;
    TeclaAbajo = 0x50;
    TeclaArriba = 0x48;
  }
  void TearDown() override {
    PorDefecto();  // for whoever comes next
    Banco::TearDown();
  }
  std::vector<uint16_t> Teclas() const { return {TeclaDerecha, TeclaIzquierda, TeclaArriba, TeclaAbajo}; }
  // The screen after the given names were shown on as many rows.
  std::vector<uint8_t> Pantalla(const std::vector<std::string>& nombres, int etiquetas) {
    std::vector<Linea> l = {{"REDEFINIR TECLAS", 32, 30}, {"ESC SALIR", 10, 150}};
    const char* filas[] = {"DERECHA", "IZQUIERDA", "ARRIBA", "ABAJO"};
    for (int i = 0; i < etiquetas; ++i) l.push_back({filas[i], 10, 60 + 20 * i});
    for (size_t i = 0; i < nombres.size(); ++i) l.push_back({nombres[i], 160, 60 + 20 * static_cast<int>(i)});
    return banco::Esperada(l);
  }
};

TEST_F(Redefinir, FourPromptsBindInOrderAndShowTheNames) {
  struct Caso {
    std::vector<int> pulsadas;
    std::vector<uint16_t> teclas;  // right, left, up, down
    std::vector<std::string> nombres;
  } casos[] = {
      {{77, 75, 72, 80}, {77, 75, 72, 80}, {"DERECHA", "IZQUIERDA", "ARRIBA", "ABAJO"}},
      {{30, 30, 30, 30}, {30, 30, 30, 30}, {"A", "A", "A", "A"}},
      // Left Shift never counts; right Shift does.
      {{42, 54, 59, 57, 55}, {54, 59, 57, 55}, {"SHIFT DER", "F1", "ESPACIO", "* NUM"}},
      // The names of 39 and 13 are single bytes above 127, drawn with glyphs
      // of their own; codes past the table show nothing.
      {{39, 13, 100, 88}, {39, 13, 100, 88}, {"\xA5", "\xA8", "", "F12"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombres[0]);
    Reiniciar();
    PorDefecto();
    banco::Teclas(c.pulsadas);
    RedefinirTeclas();
    EXPECT_EQ(Teclas(), c.teclas);
    EXPECT_EQ(banco::Pantalla(), Pantalla(c.nombres, 4));
    // 64 frames of fade-out, 33 in, 33 out at the end.
    EXPECT_EQ(pc::Retraces(), 130u);
    EXPECT_EQ(banco::Dac(), std::vector<uint8_t>(768, 0));
  }
}

TEST_F(Redefinir, EscLeavesAtOnceKeepingTheKeysNotYetChosen) {
  banco::Teclas({16, 17, 1, 18});
  RedefinirTeclas();
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{16, 17, 0x48, 0x50}));
  EXPECT_EQ(banco::Pantalla(), Pantalla({"Q", "W"}, 3));
  EXPECT_EQ(pc::Retraces(), 130u);  // the closing fade still runs
  EXPECT_EQ(banco::Dac(), std::vector<uint8_t>(768, 0));

  Reiniciar();
  PorDefecto();
  banco::Teclas({1});
  RedefinirTeclas();
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{0x4D, 0x4B, 0x48, 0x50}));
  EXPECT_EQ(banco::Pantalla(), Pantalla({}, 1));
}

// In English the screen speaks English and its rules stay: the same keys
// bound (left Shift never), the same frames, ESC the way out.
TEST_F(Redefinir, InEnglishTheScreenAndTheNamesAreEnglish) {
  idioma = INGLES;
  banco::Teclas({42, 54, 57, 70, 72});
  RedefinirTeclas();
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{54, 57, 70, 72}));
  std::vector<Linea> l = {{"REDEFINE KEYS", 56, 30}, {"ESC QUIT", 10, 150}, {"RIGHT", 10, 60},
                          {"LEFT", 10, 80},          {"UP", 10, 100},       {"DOWN", 10, 120},
                          {"R SHIFT", 160, 60},      {"SPACE", 160, 80},    {"SCR LOCK", 160, 100},
                          {"UP", 160, 120}};
  EXPECT_EQ(banco::Pantalla(), banco::Esperada(l));
  EXPECT_EQ(pc::Retraces(), 130u);

  Reiniciar();
  PorDefecto();
  idioma = INGLES;
  banco::Teclas({16, 1});
  RedefinirTeclas();
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{16, 0x4B, 0x48, 0x50}));
  EXPECT_EQ(banco::Pantalla(), banco::Esperada({{"REDEFINE KEYS", 56, 30},
                                                {"ESC QUIT", 10, 150},
                                                {"RIGHT", 10, 60},
                                                {"LEFT", 10, 80},
                                                {"Q", 160, 60}}));
}

TEST_F(Redefinir, EachBindingTakesEffectAsSoonAsItIsChosen) {
  // The window closes at the third prompt: the first two are already bound.
  banco::Teclas({20, 21});
  EXPECT_THROW(RedefinirTeclas(), pc::Quit);
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{20, 21, 0x48, 0x50}));
}

}  // namespace
