#include "shell/paginas.h"

#include "scores/puntuaciones.h"
#include "common/globales.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

const colorciclo Ciclos[8] = {
    {63, 63, 63},  // white
    {63, 63, 0},   // yellow
    {0, 63, 0},    // green
    {0, 63, 63},   // cyan
    {0, 0, 63},    // blue
    {63, 0, 63},   // magenta
    {63, 0, 0},    // red
    {63, 63, 63},  // white
};
int16_t numciclo = 0;
int16_t posciclo = 0;

namespace {

const linea kMenu[] = {{"BASURIX", 104, 15},
                       {"1   EMPEZAR JUEGO", 20, 75},
                       {"2   DEFINIR TECLAS", 20, 100},
                       {"ESC SALIR", 20, 150},
                       {nullptr, 0, 0}};

const linea kCreditos[] = {{"BASURIX", 104, 15},     {"PROGRAMACION", 64, 50},
                           {"EQUIPO ZUX", 80, 70},   {"ESTUDIO BASURIX", 40, 90},
                           {"GRAFICOS", 96, 120},    {"ARTISTAS ZUX", 64, 140},
                           {nullptr, 0, 0}};

const linea kInstrucciones1[] = {{"INSTRUCCIONES", 50, 15},      {"RECOGE LA BASURA", 8, 50},
                                 {"PARA ACABAR LA FASE", 8, 70}, {"EVITA LOS ENEMIGOS", 8, 100},
                                 {"O ANULALOS COGIENDO", 8, 120}, {"CAPSULAS ESPECIALES", 8, 140},
                                 {nullptr, 0, 0}};

const linea kInstrucciones2[] = {{"INSTRUCCIONES", 50, 15},       {"UTILIZA LOS TUNELES", 8, 50},
                                 {"PARA ESCAPAR", 8, 70},          {"CONSIGUE LA MAXIMA", 8, 100},
                                 {"PUNTUACION Y SALVA", 8, 120},   {"TU PLANETA", 8, 140},
                                 {nullptr, 0, 0}};

const linea kInstrucciones3[] = {{"INSTRUCCIONES", 50, 15}, {"DURANTE EL JUEGO", 8, 50},
                                 {"ESC  ABANDONAR", 8, 90}, {"F5   SONIDO", 8, 110},
                                 {"F1   PAUSA", 8, 130},    {"BUENA SUERTE", 64, 170},
                                 {nullptr, 0, 0}};

// The screen is black when this runs; the text goes over the attract background.
void PintarPagina(const linea* lineas) {
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  for (; lineas->texto; ++lineas) PaintLetras(lineas->texto, letras, VGA, lineas->x, lineas->y);
  FadePal(PalNegra, PalCiclo, 64);
}

}  // namespace

const linea* LineasPagina(int pagina) {
  static const linea* const kPaginas[] = {kMenu, nullptr, kCreditos, kInstrucciones1,
                                          kInstrucciones2, kInstrucciones3, nullptr};
  return pagina >= 0 && pagina <= 6 ? kPaginas[pagina] : nullptr;
}

void MostrarPagina(int pagina) {
  switch (pagina) {
    case 0:
      // The presentation picture may still be on screen: fade whatever is shown.
      FadeOutPal();
      PintarPagina(LineasPagina(0));
      break;
    case 1:
      PonerScores();
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      FadePal(PalCiclo, PalNegra, 64);
      PintarPagina(LineasPagina(pagina));
      break;
    case 6:
      FadeOutPal();
      LeerRaw("Present.RAW", VGA, 320, 200);
      FadePal(PalNegra, PalPresent, 64);
      break;
    default:
      break;
  }
}

void CicloColor() {
  ++posciclo;
  if (posciclo > 63) {
    posciclo = 0;
    ++numciclo;
    if (numciclo > 6) numciclo = 0;
  }
  const colorciclo& a = Ciclos[numciclo];
  const colorciclo& b = Ciclos[numciclo + 1];
  int16_t r = static_cast<int16_t>((b.r - a.r) * posciclo / 63 + a.r);
  int16_t g = static_cast<int16_t>((b.g - a.g) * posciclo / 63 + a.g);
  int16_t bl = static_cast<int16_t>((b.b - a.b) * posciclo / 63 + a.b);

  WaitRetrace();
  // Right after the retrace, so the ramp changes while the beam is off the screen.
  for (int i = 0; i < 32; ++i) {
    uint8_t* e = PalCiclo + 3 * (224 + i);
    e[0] = static_cast<uint8_t>(r * i / 32);
    e[1] = static_cast<uint8_t>(g * i / 32);
    e[2] = static_cast<uint8_t>(bl * i / 32);
    PutPal(224 + i, e[0], e[1], e[2]);
  }
  ++tick;
}
