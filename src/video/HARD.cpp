#include "video/HARD.h"

#include <cstdio>
#include <cstring>

#include "pc/pc.h"

uint8_t* VGA = nullptr;

void WaitRetrace() { pc::WaitRetrace(); }

void PonerMCGA() { pc::SetMode(pc::Mode::Graphics); }
void PonerTexto() { pc::SetMode(pc::Mode::Text); }

void GetPal(int ColorNo, uint8_t* R, uint8_t* G, uint8_t* B) { pc::GetDac(ColorNo, R, G, B); }
void PutPal(int ColorNo, uint8_t R, uint8_t G, uint8_t B) { pc::SetDac(ColorNo, R, G, B); }

namespace {
// Reads up to `n` bytes into `dst`; a short file fills only what it holds.
int LeerBytes(const char* nombre, uint8_t* dst, long n) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  if (n > 0) std::fread(dst, 1, static_cast<size_t>(n), f);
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

void VerPal(const uint8_t* pal) {
  for (int i = 0; i < 256; ++i) PutPal(i, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
}

void LlenaPal(uint8_t* pal, uint8_t Num) { std::memset(pal, Num, 768); }

void FadePal(const uint8_t* pal1, const uint8_t* pal2, int pasos) {
  if (pasos <= 0) {  // no steps to take: show the target
    WaitRetrace();
    VerPal(pal2);
    return;
  }
  for (int x = 0; x <= pasos; ++x) {
    WaitRetrace();
    double t = static_cast<double>(x) / pasos;
    for (int e = 0; e < 256; ++e) {
      uint8_t c[3];
      for (int k = 0; k < 3; ++k) {
        int d = pal2[3 * e + k] - pal1[3 * e + k];
        c[k] = static_cast<uint8_t>(pal1[3 * e + k] + static_cast<int>(d * t));
      }
      PutPal(e, c[0], c[1], c[2]);
    }
  }
}

void FadeOutPal() {
  for (int paso = 0; paso < 64; ++paso) {
    WaitRetrace();
    for (int e = 0; e < 256; ++e) {
      uint8_t r, g, b;
      GetPal(e, &r, &g, &b);
      if (r > 0) --r;
      if (g > 0) --g;
      if (b > 0) --b;
      PutPal(e, r, g, b);
    }
  }
}

int LeerRaw(const char* nombre, uint8_t* buffer, int x, int y) {
  return LeerBytes(nombre, buffer, static_cast<long>(x) * y);
}

int Dibujar320200(const uint8_t* B, int orx, int ory, uint8_t* D, int posx, int posy, int lx,
                  int ly) {
  if (lx <= 0) return 0;
  for (int y = 0; y < ly; ++y)
    std::memmove(D + (posy + y) * 320 + posx, B + (ory + y) * 320 + orx, static_cast<size_t>(lx));
  return 0;
}

int LoadCap(const char* nombre, uint8_t* Buffer) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  for (int i = 0; i < 768; ++i) std::fgetc(f);  // the palette is not wanted
  std::fread(Buffer, 1, 64000, f);
  std::fclose(f);
  return 0;
}

int DibujarMaskRaw(const uint8_t* B, int orx, int ory, int ancho, uint8_t* D, int posx, int posy,
                   int lx, int ly) {
  for (int y = 0; y < ly; ++y) {
    const uint8_t* s = B + (ory + y) * ancho + orx;
    uint8_t* d = D + (posy + y) * 320 + posx;
    for (int x = 0; x < lx; ++x)
      if (s[x] > 1) d[x] = s[x];
  }
  return 0;
}

// Every actor is drawn with this in every frame: a row of 16 pixels is one
// vector blend (keep the screen's byte where the cell's is 0), which is many
// times faster than a test per pixel.
void PutSprite(uint16_t x, uint16_t y, const uint8_t* sprite, uint8_t* screen) {
  typedef uint8_t Fila16 __attribute__((vector_size(16)));
  uint8_t* d = screen + y * 320 + x;
  for (int fila = 0; fila < 20; ++fila, d += 320, sprite += 320) {
    Fila16 s, o;
    std::memcpy(&s, sprite, 16);
    std::memcpy(&o, d, 16);
    const Fila16 hueco = reinterpret_cast<Fila16>(s == 0);
    o = (o & hueco) | (s & ~hueco);
    std::memcpy(d, &o, 16);
  }
}

void PutFondo(const uint8_t* fondo, int orx, int ory, int posx, int posy, uint8_t* screen) {
  for (int fila = 0; fila < 20; ++fila)
    std::memcpy(screen + (posy + fila) * 320 + posx, fondo + (ory + fila) * 320 + orx, 16);
}
