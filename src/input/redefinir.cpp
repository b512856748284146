#include "input/redefinir.h"

#include "input/TECLADO.h"
#include "input/teclas.h"
#include "common/globales.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

const char KeyToStr[89][12] = {
    "",           "ESC",       "1",        "2",          "3",       "4",
    "5",          "6",         "7",        "8",          "9",       "0",
    "?",          "\xA8",      "BACKSPACE", "TAB",       "Q",       "W",
    "E",          "R",         "T",        "Y",          "U",       "I",
    "O",          "P",         "[",        "]",          "ENTER",   "CONTROL",
    "A",          "S",         "D",        "F",          "G",       "H",
    "J",          "K",         "L",        "\xA5",       "{",       "}",
    "SHIFT IZQ",  "<",         "Z",        "X",          "C",       "V",
    "B",          "N",         "M",        ",",          ".",       "-",
    "SHIFT DER",  "* NUM",     "ALT",      "ESPACIO",    "BLOQ MAY", "F1",
    "F2",         "F3",        "F4",       "F5",         "F6",      "F7",
    "F8",         "F9",        "F10",      "BLOQ NUM",   "BLOQ DESPL", "INICIO",
    "ARRIBA",     "REPAG",     "- NUM",    "IZQUIERDA",  "5 NUM",   "DERECHA",
    "+ NUM",      "FIN",       "ABAJO",    "AVPAG",      "INSERT",  "SUPR",
    "PETSYS",     "",          "",         "F11",        "F12",
};

// The same keys by the names a US keyboard gives them, the signs by what its
// keys bear there (the key right of 0 is '-', not '?'). A name is at most ten
// letters, the room from the name's column to the screen's edge: so right
// Shift is R SHIFT and Scroll Lock SCR LOCK.
const char KeyToStrIngles[89][12] = {
    "",           "ESC",       "1",        "2",          "3",       "4",
    "5",          "6",         "7",        "8",          "9",       "0",
    "-",          "=",         "BACKSPACE", "TAB",       "Q",       "W",
    "E",          "R",         "T",        "Y",          "U",       "I",
    "O",          "P",         "[",        "]",          "ENTER",   "CTRL",
    "A",          "S",         "D",        "F",          "G",       "H",
    "J",          "K",         "L",        ";",          "'",       "`",
    "LEFT SHIFT", "\\",        "Z",        "X",          "C",       "V",
    "B",          "N",         "M",        ",",          ".",       "/",
    "R SHIFT",    "KEYPAD *",  "ALT",      "SPACE",      "CAPS LOCK", "F1",
    "F2",         "F3",        "F4",       "F5",         "F6",      "F7",
    "F8",         "F9",        "F10",      "NUM LOCK",   "SCR LOCK", "HOME",
    "UP",         "PAGE UP",   "KEYPAD -", "LEFT",       "KEYPAD 5", "RIGHT",
    "KEYPAD +",   "END",       "DOWN",     "PAGE DOWN",  "INSERT",  "DELETE",
    "SYS REQ",    "",          "",         "F11",        "F12",
};

namespace {

// The title and the legend, then the four directions, right, left, up and
// down, each in its row; an English title centred where the Spanish one is.
const linea kTextos[2][3] = {
    {{"REDEFINIR TECLAS", 32, 30}, {"ESC SALIR", 10, 150}, {nullptr, 0, 0}},
    {{"REDEFINE KEYS", 56, 30}, {"ESC QUIT", 10, 150}, {nullptr, 0, 0}}};
const linea kDirecciones[2][5] = {
    {{"DERECHA", 10, 60},
     {"IZQUIERDA", 10, 80},
     {"ARRIBA", 10, 100},
     {"ABAJO", 10, 120},
     {nullptr, 0, 0}},
    {{"RIGHT", 10, 60}, {"LEFT", 10, 80}, {"UP", 10, 100}, {"DOWN", 10, 120}, {nullptr, 0, 0}}};

}  // namespace

const char* NombreTecla(int k) {
  if (k < 0 || k >= 89) return "";
  return idioma == INGLES ? KeyToStrIngles[k] : KeyToStr[k];
}

const linea* LineasRedefinir() { return kTextos[idioma == INGLES]; }
const linea* LineasDirecciones() { return kDirecciones[idioma == INGLES]; }

void RedefinirTeclas() {
  uint16_t* const ligadas[4] = {&TeclaDerecha, &TeclaIzquierda, &TeclaArriba, &TeclaAbajo};
  FadeOutPal();
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  FadePal(PalNegra, PalCiclo, 32);
  PintarLineas(LineasRedefinir(), letras, VGA);
  for (int i = 0; i < 4; ++i) {
    const linea& p = LineasDirecciones()[i];
    PaintLetras(p.texto, letras, VGA, p.x, p.y);
    int k = EsperarTecla();
    // The legend offers ESC as the way out: this and the later directions
    // keep the keys they had.
    if (k == kTeclaEsc) break;
    *ligadas[i] = static_cast<uint16_t>(k);
    PaintLetras(NombreTecla(k), letras, VGA, 160, p.y);
  }
  FadePal(PalCiclo, PalNegra, 32);
}
