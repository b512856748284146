#include "scores/puntuaciones.h"

#include <cstdio>
#include <cstring>

#include "common/globales.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "pc/pc.h"
#include "scores/fichero.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

const char KeyToChar[53] = {
    0,   0,   '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0, 0, 0, 0,  // 0..15
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0,   0,   0, 0,        // 16..29
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0,   0,   0,   0, 0,        // 30..43
    'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0,   0,                               // 44..52
};

namespace {

constexpr int kLargoNombre = 8;  // what a player may type; the file holds nine

// The name entry's title over its two rows, and the score page's, in each
// language; an English title centred where the Spanish one is.
const linea kNuevoScore[2][3] = {{{"MAXIMA", 112, 15}, {"PUNTUACION", 80, 35}, {nullptr, 0, 0}},
                                 {{"NEW", 136, 15}, {"HIGH SCORE", 80, 35}, {nullptr, 0, 0}}};
const linea kPuntuaciones[2][2] = {{{"PUNTUACIONES", 64, 15}, {nullptr, 0, 0}},
                                   {{"HIGH SCORES", 72, 15}, {nullptr, 0, 0}}};

// The row of the name entry under way, for the platform (NombreEnCurso,
// GuardarNombreEnCurso); null outside it. The row as saved with the name
// typed so far, which the entry's own save then stands in for.
filascore* fila_en_curso = nullptr;
filascore guardada;
bool hay_guardada = false;

void TextoScore(char* s, size_t n, int32_t score) {
  std::snprintf(s, n, "%08ld", static_cast<long>(score));
}

// The name entry of a score that has earned row `fila`.
void PedirNombre(filascore tabla[5], int fila) {
  char* nombre = tabla[fila].nombre;
  FadeOutPal();
  LeerRaw("fondo.RAW", Fondo, 320, 200);
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  FadePal(PalNegra, PalCiclo, 32);
  PintarLineas(LineasNuevoScore(), letras, VGA);
  char texto[16];
  TextoScore(texto, sizeof texto, tabla[fila].score);
  PaintLetras(texto, letras, VGA, 100, 65);

  int n = 0;
  struct EnCurso {
    explicit EnCurso(filascore* f) { fila_en_curso = f; }
    ~EnCurso() { fila_en_curso = nullptr; }
  } en_curso(&tabla[fila]);
  // ENTER still held from the game over ends the entry before it starts.
  while (teclas[kTeclaEnter] == 0) {
    int k = EsperarTecla();
    if (k >= 0 && k < 53 && KeyToChar[k] && n < kLargoNombre) nombre[n++] = KeyToChar[k];
    // The name only grows, so drawing it over itself needs no erasing.
    PaintLetras(nombre, letras, VGA, 10, 100);
  }
}

}  // namespace

const linea* LineasNuevoScore() { return kNuevoScore[idioma == INGLES]; }
const linea* LineasPuntuaciones() { return kPuntuaciones[idioma == INGLES]; }

void NuevoScore(int32_t puntnueva) {
  filascore tabla[5];
  LeerTabla(tabla, "ZUX SOFT");
  int fila = 0;
  while (fila < 5 && tabla[fila].score > puntnueva) ++fila;
  if (fila == 5) return;
  // The rows below make room: the score that stood here moves down one place.
  for (int j = 4; j > fila; --j) tabla[j] = tabla[j - 1];
  tabla[fila].score = puntnueva;
  std::memset(tabla[fila].nombre, 0, sizeof tabla[fila].nombre);
  hay_guardada = false;
  try {
    PedirNombre(tabla, fila);
  } catch (const pc::Quit&) {
    // The window was closed: the place is kept with the name typed so far.
    GuardarFila(tabla[fila], hay_guardada ? &guardada : nullptr);
    hay_guardada = false;
    throw;
  }
  GuardarFila(tabla[fila], hay_guardada ? &guardada : nullptr);
  hay_guardada = false;
}

const char* NombreEnCurso() { return fila_en_curso ? fila_en_curso->nombre : nullptr; }

bool GuardarNombreEnCurso() {
  if (!fila_en_curso || !GuardarFila(*fila_en_curso, hay_guardada ? &guardada : nullptr)) return false;
  guardada = *fila_en_curso;
  hay_guardada = true;
  return true;
}

void PonerScores() {
  filascore tabla[5];
  LeerTabla(tabla, "ZUX SOFTW");
  FadeOutPal();
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  PintarLineas(LineasPuntuaciones(), letras, VGA);
  for (int i = 0; i < 5; ++i) {
    char texto[16];
    TextoScore(texto, sizeof texto, tabla[i].score);
    PaintLetras(tabla[i].nombre, letras, VGA, 10, 50 + 20 * i);
    PaintLetras(texto, letras, VGA, 160, 50 + 20 * i);
  }
  FadePal(PalNegra, PalCiclo, 32);
}
