/*
 * Shows the attract pages and cycles the last 32 colours of their palette. MostrarPagina fades the
 * old page out and gets the lines from LineasPagina in the language set; PintarPagina lays them
 * over `Fondo` and fades them in. CicloColor, called once a frame, rewrites those colours in
 * `PalCiclo` as well as on the screen, so that the next fade starts from what is on show. It also
 * advances `tick`, which times the pages.
 */
#include "shell/paginas.h"

#include "scores/puntuaciones.h"
#include "common/globales.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

// White stands at both ends so that the step from the last pair back to the first has no jump;
// eight colours make seven pairs.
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
// The pair being blended, 0 to 6: 7 would make CicloColor read past the table.
int16_t numciclo = 0;
int16_t posciclo = 0;

namespace {

// The pages' lines, the game's own in Spanish, then in English. An English
// line stands in its Spanish line's row and within its room: from the same
// column, or, for a title centred on the screen, centred on the same point;
// so the background's art keeps clear of both.
const linea kMenu[] = {{"BASURIX", 104, 15},
                       {"1   EMPEZAR JUEGO", 20, 75},
                       {"2   DEFINIR TECLAS", 20, 100},
                       {"ESC SALIR", 20, 150},
                       {nullptr, 0, 0}};

// The null text ends the list, since PintarLineas is given no count.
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

const linea kMenuIngles[] = {{"BASURIX", 104, 15},
                             {"1   START GAME", 20, 75},
                             {"2   DEFINE KEYS", 20, 100},
                             {"ESC QUIT", 20, 150},
                             {nullptr, 0, 0}};

const linea kCreditosIngles[] = {{"BASURIX", 104, 15},  {"PROGRAMMING", 72, 50},
                                 {"ZUX TEAM", 96, 70},  {"BASURIX STUDIO", 48, 90},
                                 {"GRAPHICS", 96, 120}, {"ZUX ARTISTS", 72, 140},
                                 {nullptr, 0, 0}};

// The columns fit letters 16 pixels wide: INSTRUCCIONES, 13 letters from 50, and INSTRUCTIONS, 12
// from 58, both centre on 154. From column 8 a line has room for 19 letters, ending at 312; a
// twentieth would pass the screen's 320.
const linea kInstrucciones1Ingles[] = {{"INSTRUCTIONS", 58, 15},
                                       {"PICK UP THE RUBBISH", 8, 50},
                                       {"TO CLEAR THE LEVEL", 8, 70},
                                       {"AVOID THE ENEMIES", 8, 100},
                                       {"OR BEAT THEM WITH", 8, 120},
                                       {"SPECIAL CAPSULES", 8, 140},
                                       {nullptr, 0, 0}};

const linea kInstrucciones2Ingles[] = {{"INSTRUCTIONS", 58, 15},
                                       {"USE THE TUNNELS", 8, 50},
                                       {"TO GET AWAY", 8, 70},
                                       {"GET THE HIGH SCORE", 8, 100},
                                       {"AND SAVE YOUR", 8, 120},
                                       {"PLANET", 8, 140},
                                       {nullptr, 0, 0}};

const linea kInstrucciones3Ingles[] = {{"INSTRUCTIONS", 58, 15}, {"DURING THE GAME", 8, 50},
                                       {"ESC  QUIT", 8, 90},     {"F5   SOUND", 8, 110},
                                       {"F1   PAUSE", 8, 130},   {"GOOD LUCK", 88, 170},
                                       {nullptr, 0, 0}};

// The screen is black when this runs; the text goes over the attract background.
void PintarPagina(const linea* lineas) {
  Dibujar320200(Fondo, 0, 0, VGA, 0, 0, 320, 200);
  PintarLineas(lineas, letras, VGA);
  FadePal(PalNegra, PalCiclo, 64);
}

}  // namespace

const linea* LineasPagina(int pagina) {
  static const linea* const kPaginas[2][7] = {
      {kMenu, nullptr, kCreditos, kInstrucciones1, kInstrucciones2, kInstrucciones3, nullptr},
      {kMenuIngles, nullptr, kCreditosIngles, kInstrucciones1Ingles, kInstrucciones2Ingles,
       kInstrucciones3Ingles, nullptr}};
  // Pages 1 and 6 have no lines and give nullptr, as does a number out of range; a language other
  // than INGLES gives Spanish.
  return pagina >= 0 && pagina <= 6 ? kPaginas[idioma == INGLES][pagina] : nullptr;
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
      // CicloColor has kept `PalCiclo` in step with the screen, so this fade starts without a
      // jump.
      FadePal(PalCiclo, PalNegra, 64);
      PintarPagina(LineasPagina(pagina));
      break;
    case 6:
      FadeOutPal();
      // Read straight into the screen, so the fade to black must come first.
      LeerRaw("Present.RAW", VGA, 320, 200);
      FadePal(PalNegra, PalPresent, 64);
      break;
    default:
      break;
  }
}

void CicloColor() {
  // Seven pairs of 64 steps: the cycle repeats after 448 calls.
  ++posciclo;
  if (posciclo > 63) {
    posciclo = 0;
    ++numciclo;
    if (numciclo > 6) numciclo = 0;
  }
  const colorciclo& a = Ciclos[numciclo];
  const colorciclo& b = Ciclos[numciclo + 1];
  // Multiplied before dividing, as posciclo / 63 alone is 0 until the last step. From white to
  // yellow at step 21, blue is -63 * 21 / 63 + 63 = 42.
  int16_t r = static_cast<int16_t>((b.r - a.r) * posciclo / 63 + a.r);
  int16_t g = static_cast<int16_t>((b.g - a.g) * posciclo / 63 + a.g);
  int16_t bl = static_cast<int16_t>((b.b - a.b) * posciclo / 63 + a.b);

  WaitRetrace();
  // Right after the retrace, so the ramp changes while the beam is off the screen.
  for (int i = 0; i < 32; ++i) {
    uint8_t* e = PalCiclo + 3 * (224 + i);
    // Entry 224 stays black at every step, and 255 comes near the full colour: 63 * 31 / 32 = 61.
    e[0] = static_cast<uint8_t>(r * i / 32);
    e[1] = static_cast<uint8_t>(g * i / 32);
    e[2] = static_cast<uint8_t>(bl * i / 32);
    PutPal(224 + i, e[0], e[1], e[2]);
  }
  ++tick;
}
