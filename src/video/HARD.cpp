#include "video/HARD.h"

#include <cstdio>
#include <cstring>

#include "pc/pc.h"

uint8_t* VGA = nullptr;

int vigilada_desde = 1 << 30;  // nothing watched
int vigilado_x0 = 1 << 30, vigilado_x1 = -1;

void VigilarDesde(int fila) {
  vigilada_desde = fila;
  vigilado_x0 = 1 << 30;
  vigilado_x1 = -1;
}

bool TomarVigilado(int* x0, int* x1) {
  *x0 = vigilado_x0;
  *x1 = vigilado_x1;
  vigilado_x0 = 1 << 30;
  vigilado_x1 = -1;
  return *x0 <= *x1;
}

void PonerMCGA() { pc::SetMode(pc::Mode::Graphics); }
void PonerTexto() { pc::SetMode(pc::Mode::Text); }

namespace {
// Reads up to `n` bytes into `dst`; a short file fills only what it holds.
int LeerBytes(const char* nombre, uint8_t* dst, long n) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  if (n > 0) {
    [[maybe_unused]] const size_t leidos = std::fread(dst, 1, static_cast<size_t>(n), f);
  }
  std::fclose(f);
  return 0;
}
}  // namespace

int LoadPal(uint8_t* pal, const char* nombre, int Num) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  // Whole records only: a partial record at the end is left as it was.
  for (int i = 0; i < Num && i < 256; ++i) {
    uint8_t rgb[3];
    if (std::fread(rgb, 1, 3, f) != 3) break;
    std::memcpy(pal + 3 * i, rgb, 3);
  }
  std::fclose(f);
  return 0;
}

void VerPal(const uint8_t* pal) { pc::LoadDac(pal); }

void LlenaPal(uint8_t* pal, uint8_t Num) { std::memset(pal, Num, 768); }

namespace {
// One step of a fade into all the registers at once. With the step count
// known here (N > 0) the division is a shift the compiler spreads over the
// whole palette.
template <int N>
void PasoFade(const uint8_t* pal1, const uint8_t* pal2, int x, int pasos) {
  uint8_t c[768];
  if (N > 0) {
    // The difference times x stays within 16 bits (255 x 64): eight
    // components a vector operation.
    const int16_t x16 = static_cast<int16_t>(x);
    for (int i = 0; i < 768; ++i) {
      const int16_t d = static_cast<int16_t>(pal2[i] - pal1[i]);
      c[i] = static_cast<uint8_t>(pal1[i] + static_cast<int16_t>(d * x16) / N);
    }
  } else {
    for (int i = 0; i < 768; ++i) c[i] = TonoFade(pal1[i], pal2[i], x, pasos);
  }
  pc::LoadDac(c);
}
}  // namespace

void FadePal(const uint8_t* pal1, const uint8_t* pal2, int pasos) {
  if (pasos <= 0) {  // no steps to take: show the target
    WaitRetrace();
    VerPal(pal2);
    return;
  }
  for (int x = 0; x <= pasos; ++x) {
    WaitRetrace();
    switch (pasos) {  // the game's own fades
      case 32:
        PasoFade<32>(pal1, pal2, x, pasos);
        break;
      case 64:
        PasoFade<64>(pal1, pal2, x, pasos);
        break;
      default:
        PasoFade<0>(pal1, pal2, x, pasos);
        break;
    }
  }
}

void FadeOutPal() {
  for (int paso = 0; paso < 64; ++paso) {
    WaitRetrace();
    const uint8_t* dac = pc::Dac();
    uint8_t c[768];
    for (int i = 0; i < 768; ++i) c[i] = dac[i] > 0 ? dac[i] - 1 : 0;
    pc::LoadDac(c);
  }
}

int LeerRaw(const char* nombre, uint8_t* buffer, int x, int y) {
  pc::DisplayWritten(buffer, x, y);
  Vigilar(buffer, 0, 0, x, y);
  return LeerBytes(nombre, buffer, static_cast<long>(x) * y);
}

int Dibujar320200(const uint8_t* B, int orx, int ory, uint8_t* D, int posx, int posy, int lx,
                  int ly) {
  if (lx <= 0) return 0;
  pc::DisplayWritten(D + posy * 320 + posx, lx, ly);
  Vigilar(D, posx, posy, lx, ly);
  for (int y = 0; y < ly; ++y)
    std::memmove(D + (posy + y) * 320 + posx, B + (ory + y) * 320 + orx, static_cast<size_t>(lx));
  return 0;
}

int LoadCap(const char* nombre, uint8_t* Buffer) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  for (int i = 0; i < 768; ++i) std::fgetc(f);  // the palette is not wanted
  pc::DisplayWritten(Buffer, 320, 200);
  Vigilar(Buffer, 0, 0, 320, 200);
  [[maybe_unused]] const size_t leidos = std::fread(Buffer, 1, 64000, f);  // short: the rest stays
  std::fclose(f);
  return 0;
}

int DibujarMaskRaw(const uint8_t* B, int orx, int ory, int ancho, uint8_t* D, int posx, int posy,
                   int lx, int ly) {
  pc::DisplayWritten(D + posy * 320 + posx, lx, ly);
  Vigilar(D, posx, posy, lx, ly);
  for (int y = 0; y < ly; ++y) {
    const uint8_t* s = B + (ory + y) * ancho + orx;
    uint8_t* d = D + (posy + y) * 320 + posx;
    for (int x = 0; x < lx; ++x)
      if (s[x] > 1) d[x] = s[x];
  }
  return 0;
}
