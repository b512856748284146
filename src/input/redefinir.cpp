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

namespace {

// What the screen shows for a key: its name, nothing past the table's end.
const char* NombreVisible(int k) {
  if (k < 0 || k >= 89) return "";
  return KeyToStr[k];
}

struct pregunta {
  uint16_t* tecla;
  const char* nombre;
  int y;
};

}  // namespace

void RedefinirTeclas() {
  const pregunta preguntas[4] = {{&TeclaDerecha, "DERECHA", 60},
                                 {&TeclaIzquierda, "IZQUIERDA", 80},
                                 {&TeclaArriba, "ARRIBA", 100},
                                 {&TeclaAbajo, "ABAJO", 120}};
  FadeOutPal();
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  FadePal(PalNegra, PalCiclo, 32);
  PaintLetras("REDEFINIR TECLAS", letras, VGA, 32, 30);
  PaintLetras("ESC SALIR", letras, VGA, 10, 150);
  for (const pregunta& p : preguntas) {
    PaintLetras(p.nombre, letras, VGA, 10, p.y);
    int k = EsperarTecla();
    // The legend offers ESC as the way out: this and the later directions
    // keep the keys they had.
    if (k == kTeclaEsc) break;
    *p.tecla = static_cast<uint16_t>(k);
    PaintLetras(NombreVisible(k), letras, VGA, 160, p.y);
  }
  FadePal(PalCiclo, PalNegra, 32);
}
