// The trace lines, compact JSON with the keys in a fixed order that outside
// tools rely on. Written by hand in place, in the trace's own buffer: a pass
// line costs a few hundred bytes, no allocation and no copy.
#include "game/trace.h"

#include <cstring>

#include "actors/SPRITE.h"
#include "base/hex.h"
#include "common/azar.h"
#include "common/globales.h"
#include "game/partida.h"
#include "input/TECLADO.h"
#include "maze/laberinto.h"
#include "pc/pc.h"

namespace {

// Each piece is written at `p` and returns the end of what it wrote. The
// pointer is a local of the caller's, not a member: a byte stored through a
// member pointer could be the pointer itself, and every store would reload it.
template <size_t N>
inline char* Lit(char* p, const char (&s)[N]) {  // the length known here: a move or two
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}

constexpr char kPares[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10 to the power of 0 to 19.
struct Potencias {
  unsigned long long v[20];
  constexpr Potencias() : v() {
    unsigned long long x = 1;
    for (int i = 0; i < 20; ++i, x *= 10) v[i] = x;
  }
};
constexpr Potencias kDiez;

// -999 to 999 as text: its characters (a minus sign, up to three digits)
// and how many they are.
struct Corto {
  char c[4];
  uint8_t n;
};
struct TablaCorta {
  Corto t[1999];
  TablaCorta() : t() {
    for (int v = -999; v <= 999; ++v) {
      Corto& e = t[v + 999];
      const int u = v < 0 ? -v : v;
      int k = 0;
      if (v < 0) e.c[k++] = '-';
      if (u >= 100) e.c[k++] = static_cast<char>('0' + u / 100);
      if (u >= 10) e.c[k++] = static_cast<char>('0' + u / 10 % 10);
      e.c[k++] = static_cast<char>('0' + u % 10);
      e.n = static_cast<uint8_t>(k);
    }
  }
};
const TablaCorta kCortos;

// Most numbers of a pass line are within 999 of 0 (a coordinate, a speed, a
// cell, a key): their text from the table in one store of four bytes, what
// is past its end written over next (the buffers keep room for it), and no
// branch on the sign or on the number of digits, so that the end of one
// number, on which the next one's place waits, is one load away.
inline char* Num(char* p, long long v) {
  if (static_cast<unsigned long long>(v) + 999u < 1999u) {
    const Corto& e = kCortos.t[static_cast<unsigned long long>(v) + 999u];
    std::memcpy(p, e.c, 4);
    return p + e.n;
  }
  *p = '-';
  p += v < 0;
  unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
  // Its length first, then two digits at a time from the right, in place.
  int n = 4;
  while (n < 20 && u >= kDiez.v[n]) ++n;
  char* const fin = p + n;
  char* t = fin;
  while (u >= 100) {
    t -= 2;
    std::memcpy(t, kPares + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10)
    std::memcpy(t - 2, kPares + 2 * u, 2);
  else
    t[-1] = static_cast<char>('0' + u);
  return fin;
}

// A maze row as a JSON string: bytes outside 32..126 as \u00XX.
char* Fila(char* p, const unsigned char* c, int n) {
  *p++ = '"';
  for (int i = 0; i < n; ++i) {
    const unsigned char b = c[i];
    if (b < 32 || b > 126) {
      p = Lit(p, "\\u00");
      p = base::HexByte(p, b);
    } else {
      if (b == '"' || b == '\\') *p++ = '\\';
      *p++ = static_cast<char>(b);
    }
  }
  *p++ = '"';
  return p;
}

// The line written up to `end`, with its line end, to the trace.
void Escribir(char* end) {
  *end++ = '\n';
  pc::TraceLine(end);
}

// 11 rows of 20 bytes of 6 characters at most and the rest; 128 keys of 4
// characters, the enemies and the rest.
static_assert(pc::kTraceLineMax >= 2048, "no room for a trace line");

}  // namespace

void TraceVida(const Partida* p) {
  char* l = Lit(pc::TraceRoom(pc::kTraceLineMax), "{\"ev\":\"life\",\"r\":");
  l = Num(l, static_cast<long long>(pc::Retraces()));
  l = Num(Lit(l, ",\"lv\":"), nivel);
  l = Num(Lit(l, ",\"vi\":"), vidas);
  l = Num(Lit(l, ",\"sc\":"), p->score);
  l = Num(Lit(l, ",\"pu\":"), p->puntos);
  l = Num(Lit(l, ",\"ch\":"), cheat);
  l = Num(Lit(l, ",\"keys\":["), TeclaDerecha);
  l = Num(Lit(l, ","), TeclaIzquierda);
  l = Num(Lit(l, ","), TeclaAbajo);
  l = Num(Lit(l, ","), TeclaArriba);
  l = Num(Lit(l, "],\"rng\":"), AzarEstado());
  l = Lit(l, ",\"grid\":[");
  for (int y = 0; y < 11; ++y) {
    if (y) *l++ = ',';
    l = Fila(l, laberinto[y], 20);
  }
  Escribir(Lit(l, "]}"));
}

void TracePasada(const Partida* p, const uint8_t* teclas_al_empezar, int n) {
  char* l = Lit(pc::TraceRoom(pc::kTraceLineMax), "{\"ev\":\"pass\",\"r\":");
  l = Num(l, static_cast<long long>(pc::Retraces()));
  l = Num(Lit(l, ",\"t\":"), tick);
  l = Lit(l, ",\"k\":[");
  for (int i = 0; i < n; ++i) {
    if (i) *l++ = ',';
    l = Num(l, teclas_al_empezar[i]);
  }
  l = Num(Lit(l, "],\"z\":["), zampi.x);
  l = Num(Lit(l, ","), zampi.y);
  l = Num(Lit(l, ","), zampi.vx);
  l = Num(Lit(l, ","), zampi.vy);
  l = Num(Lit(l, ","), zampi.s);
  l = Num(Lit(l, ","), zampi.nsp);
  l = Num(Lit(l, ","), zampi.morir);
  l = Lit(l, "],\"f\":[");
  for (int k = 0; k < MAXFAN; ++k) {
    const sprite& m = fan[k];
    if (k) *l++ = ',';
    *l++ = '[';
    l = Num(l, m.x);
    l = Num(Lit(l, ","), m.y);
    l = Num(Lit(l, ","), m.vx);
    l = Num(Lit(l, ","), m.vy);
    l = Num(Lit(l, ","), m.nsp);
    l = Num(Lit(l, ","), m.morir);
    *l++ = ']';
  }
  l = Num(Lit(l, "],\"sc\":"), p->score);
  l = Num(Lit(l, ",\"pu\":"), p->puntos);
  l = Num(Lit(l, ",\"vi\":"), vidas);
  l = Num(Lit(l, ",\"lv\":"), nivel);
  l = Num(Lit(l, ",\"co\":"), p->comer);
  l = Num(Lit(l, ",\"fin\":"), p->fin);
  l = Num(Lit(l, ",\"snd\":["), p->melodia);
  l = Num(Lit(l, ","), p->nota);
  l = Num(Lit(l, ","), p->sonido);
  l = Num(Lit(l, ","), p->mudo);
  Escribir(Lit(l, "]}"));
}

void TraceFin(int pic, int32_t score) {
  char* l = Lit(pc::TraceRoom(pc::kTraceLineMax), "{\"ev\":\"over\",\"r\":");
  l = Num(l, static_cast<long long>(pc::Retraces()));
  l = Num(Lit(l, ",\"pic\":"), pic);
  l = Num(Lit(l, ",\"sc\":"), score);
  Escribir(Lit(l, "}"));
}
