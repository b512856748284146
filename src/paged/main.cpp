// basurix-paged: shows the 320x400 paged mode. Page 0 is drawn pixel by pixel
// with SetPix400, page 1 is composed in four plane buffers and copied with
// CopiarPagina400; the display flips between them about once a second until
// ESC (or the end of --frames). The game's command line, less the options of
// its score table, trace and replays.
#include <cstdint>

#include "input/TECLADO.h"
#include "input/teclas.h"
#include "run/run.h"
#include "video/HARD.h"
#include "video/V320400.h"

namespace {

// The display is 4:3, so a pixel of this mode is 5/3 as wide as it is tall:
// a square w pixels wide is 5w/3 rows high.
constexpr int kAncho = 320, kAlto = 400;
constexpr int kCuadrosPorPagina = 70;  // about a second at the mode's 70 Hz

enum : uint8_t {
  FONDO = 16,
  REJILLA,
  BLANCO,
  NEGRO,
  CIFRA,
  BARRAS = 32,  // 8 colour bars
  CUADRO_A = 40,
  CUADRO_B,      // the checkerboard of page 1
  ANILLOS = 48,  // 16 ring colours
  GRISES = 64,   // 64 greys
};

void Paleta() {
  PutPal(FONDO, 0, 0, 18);
  PutPal(REJILLA, 20, 24, 40);
  PutPal(BLANCO, 63, 63, 63);
  PutPal(NEGRO, 0, 0, 0);
  PutPal(CIFRA, 63, 56, 12);
  static const uint8_t barras[8][3] = {{48, 48, 48}, {48, 48, 0}, {0, 48, 48}, {0, 48, 0},
                                       {48, 0, 48},  {48, 0, 0},  {0, 0, 48},  {0, 0, 0}};
  for (int i = 0; i < 8; ++i) PutPal(BARRAS + i, barras[i][0], barras[i][1], barras[i][2]);
  PutPal(CUADRO_A, 36, 10, 0);
  PutPal(CUADRO_B, 54, 30, 6);
  for (int i = 0; i < 16; ++i) {  // red to green to blue and back
    int t = i * 6;
    uint8_t r = static_cast<uint8_t>(t < 32 ? 63 - 2 * t : (t < 64 ? 0 : 2 * (t - 64)));
    uint8_t g = static_cast<uint8_t>(t < 32 ? 2 * t : (t < 64 ? 63 - 2 * (t - 32) : 0));
    uint8_t b = static_cast<uint8_t>(t < 32 ? 0 : (t < 64 ? 2 * (t - 32) : 63 - 2 * (t - 64)));
    PutPal(ANILLOS + i, r, g, b);
  }
  for (int i = 0; i < 64; ++i) PutPal(GRISES + i, i, i, i);
}

// Big block numerals, 3 x 5 blocks, so a glance tells the pages apart.
const char* const kCifras[2][5] = {{"###", "#.#", "#.#", "#.#", "###"},
                                   {".#.", "##.", ".#.", ".#.", "###"}};
constexpr int kBloqueX = 16, kBloqueY = 27;  // a square block on the 4:3 display

// Is (x, y) on the numeral `cifra` centred at row `cy`?
bool EnCifra(int cifra, int x, int y, int cy) {
  int x0 = kAncho / 2 - 3 * kBloqueX / 2, y0 = cy - 5 * kBloqueY / 2;
  if (x < x0 || y < y0 || x >= x0 + 3 * kBloqueX || y >= y0 + 5 * kBloqueY) return false;
  return kCifras[cifra][(y - y0) / kBloqueY][(x - x0) / kBloqueX] == '#';
}

bool EnMarco(int x, int y) { return x == 0 || y == 0 || x == kAncho - 1 || y == kAlto - 1; }

// Squared distance from the centre, with rows shortened so that the rings
// come out round on the display.
int Distancia2(int x, int y, int cx, int cy) {
  int dx = 5 * (x - cx), dy = 3 * (y - cy);
  return (dx * dx + dy * dy) / 25;
}

// Page 0: colour bars, a square grid with a circle and the numeral 0, a grey
// ramp, and strips of single and double scan lines that only 400 rows can show.
uint8_t Pagina0(int x, int y) {
  if (EnMarco(x, y)) return BLANCO;
  if (y < 140) return static_cast<uint8_t>(BARRAS + x / 40);
  if (y < 340) {
    if (EnCifra(0, x, y, 240)) return CIFRA;
    int d2 = Distancia2(x, y, kAncho / 2, 240);
    if (d2 >= 56 * 56 && d2 < 59 * 59) return BLANCO;
    // 16 x 12 squares over the screen: columns every 20 pixels, rows every 33 1/3.
    if (x % 20 == 0 || (3 * y) % 100 < 3) return REJILLA;
    return FONDO;
  }
  if (y < 370) return static_cast<uint8_t>(GRISES + x / 5);
  if (x < kAncho / 2) return (y & 1) ? NEGRO : BLANCO;
  return (y & 2) ? NEGRO : BLANCO;
}

// Page 1: a checkerboard of squares behind coloured rings and the numeral 1.
uint8_t Pagina1(int x, int y) {
  if (EnMarco(x, y)) return BLANCO;
  if (EnCifra(1, x, y, kAlto / 2)) return BLANCO;
  int d2 = Distancia2(x, y, kAncho / 2, kAlto / 2);
  if (d2 < 150 * 150) {
    int anillo = 0;
    while ((anillo + 1) * (anillo + 1) * 100 <= d2) ++anillo;  // rings 10 pixels apart
    if (anillo % 2 == 0) return static_cast<uint8_t>(ANILLOS + (anillo / 2) % 16);
  }
  return (((x / 20) + (3 * y / 100)) & 1) ? CUADRO_B : CUADRO_A;
}

uint8_t planos[4][32000];

int Demostracion() {
  Init320400();
  Paleta();
  for (int y = 0; y < kAlto; ++y)
    for (int x = 0; x < kAncho; ++x)
      SetPix400(SEGPAGINA0, static_cast<uint16_t>(x), static_cast<uint16_t>(y), Pagina0(x, y));
  for (int y = 0; y < kAlto; ++y)
    for (int x = 0; x < kAncho; ++x) planos[x % 4][80 * y + x / 4] = Pagina1(x, y);
  CopiarPagina400(planos[0], planos[1], planos[2], planos[3], SEGPAGINA1);

  InstalarRutinaTeclado();
  uint8_t pagina = 0;
  PonerPagina400(pagina);
  for (unsigned cuadro = 1; !teclas[kTeclaEsc]; ++cuadro) {  // ESC ends
    WaitRetrace();
    if (cuadro % kCuadrosPorPagina == 0) {
      pagina ^= 1;
      PonerPagina400(pagina);
    }
  }
  RestaurarRutinaTeclado();
  PonerTexto();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pc::GameHooks hooks;
  hooks.program = "basurix-paged";
  return pc::Run(argc, argv, Demostracion, hooks);
}
