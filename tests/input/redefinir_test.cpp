#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/redefinir.h"
#include "text/banco.h"

namespace {

using banco::Linea;

TEST(KeyToStr, NamesByScanCode) {
  struct { int k; const char* nombre; } casos[] = {
      {0, ""},          {1, "ESC"},        {2, "1"},         {11, "0"},        {12, "?"},
      {13, "\xA8"},     {14, "BACKSPACE"}, {15, "TAB"},      {16, "Q"},        {25, "P"},
      {26, "["},        {28, "ENTER"},     {29, "CONTROL"},  {30, "A"},        {38, "L"},
      {39, "\xA5"},     {41, "}"},         {42, "SHIFT IZQ"}, {43, "<"},       {44, "Z"},
      {50, "M"},        {53, "-"},         {54, "SHIFT DER"}, {55, "* NUM"},   {57, "ESPACIO"},
      {58, "BLOQ MAY"}, {59, "F1"},        {68, "F10"},      {70, "BLOQ DESPL"}, {71, "INICIO"},
      {72, "ARRIBA"},   {74, "- NUM"},     {75, "IZQUIERDA"}, {76, "5 NUM"},   {77, "DERECHA"},
      {78, "+ NUM"},    {80, "ABAJO"},     {81, "AVPAG"},    {84, "PETSYS"},   {85, ""},
      {86, ""},         {87, "F11"},       {88, "F12"},
  };
  for (const auto& c : casos) EXPECT_STREQ(KeyToStr[c.k], c.nombre) << c.k;
  for (int k = 0; k < 89; ++k) EXPECT_LT(strnlen(KeyToStr[k], 12), 12u) << k;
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

TEST_F(Redefinir, EachBindingTakesEffectAsSoonAsItIsChosen) {
  // The window closes at the third prompt: the first two are already bound.
  banco::Teclas({20, 21});
  EXPECT_THROW(RedefinirTeclas(), pc::Quit);
  EXPECT_EQ(Teclas(), (std::vector<uint16_t>{20, 21, 0x48, 0x50}));
}

}  // namespace
