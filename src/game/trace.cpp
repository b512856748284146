// The trace lines, compact JSON with the keys in a fixed order that outside
// tools rely on. Written by hand into one buffer per line: a pass line costs
// a few hundred bytes and no allocation.
#include "game/trace.h"

#include <cstring>

#include "actors/SPRITE.h"
#include "common/azar.h"
#include "common/globales.h"
#include "game/juego.h"
#include "game/partida.h"
#include "input/TECLADO.h"
#include "maze/laberinto.h"
#include "pc/pc.h"

namespace {

class Linea {
 public:
  Linea& operator<<(const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(p_, s, n);
    p_ += n;
    return *this;
  }
  Linea& operator<<(char c) {
    *p_++ = c;
    return *this;
  }
  Linea& Num(long long v) {
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
    if (v < 0) *p_++ = '-';
    if (u < 10) {  // most numbers of a pass line
      *p_++ = static_cast<char>('0' + u);
      return *this;
    }
    // Two digits at a time, from the right.
    static const char pares[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char tmp[24];
    char* t = tmp + sizeof tmp;
    while (u >= 100) {
      t -= 2;
      std::memcpy(t, pares + 2 * (u % 100), 2);
      u /= 100;
    }
    if (u >= 10) {
      t -= 2;
      std::memcpy(t, pares + 2 * u, 2);
    } else {
      *--t = static_cast<char>('0' + u);
    }
    const size_t n = static_cast<size_t>(tmp + sizeof tmp - t);
    std::memcpy(p_, t, n);
    p_ += n;
    return *this;
  }
  // A maze row as a JSON string: bytes outside 32..126 as \u00XX.
  Linea& Fila(const unsigned char* c, int n) {
    static const char hex[] = "0123456789abcdef";
    *p_++ = '"';
    for (int i = 0; i < n; ++i) {
      const unsigned char b = c[i];
      if (b < 32 || b > 126) {
        std::memcpy(p_, "\\u00", 4);
        p_ += 4;
        *p_++ = hex[b >> 4];
        *p_++ = hex[b & 15];
      } else {
        if (b == '"' || b == '\\') *p_++ = '\\';
        *p_++ = static_cast<char>(b);
      }
    }
    *p_++ = '"';
    return *this;
  }
  void Escribir(FILE* f) {
    *p_++ = '\n';
    std::fwrite(buf_, 1, static_cast<size_t>(p_ - buf_), f);
  }

 private:
  char buf_[4096];
  char* p_ = buf_;
};

}  // namespace

void TraceVida(FILE* f, const Partida* p) {
  Linea l;
  l << "{\"ev\":\"life\",\"r\":";
  l.Num(static_cast<long long>(pc::Retraces())) << ",\"lv\":";
  l.Num(nivel) << ",\"vi\":";
  l.Num(vidas) << ",\"sc\":";
  l.Num(p->score) << ",\"pu\":";
  l.Num(p->puntos) << ",\"ch\":";
  l.Num(cheat) << ",\"keys\":[";
  l.Num(TeclaDerecha) << ',';
  l.Num(TeclaIzquierda) << ',';
  l.Num(TeclaAbajo) << ',';
  l.Num(TeclaArriba) << "],\"rng\":";
  l.Num(AzarEstado()) << ",\"grid\":[";
  for (int y = 0; y < 11; ++y) {
    if (y) l << ',';
    l.Fila(laberinto[y], 20);
  }
  l << "]}";
  l.Escribir(f);
}

void TracePasada(FILE* f, const Partida* p, const uint8_t* teclas_al_empezar, int n) {
  Linea l;
  l << "{\"ev\":\"pass\",\"r\":";
  l.Num(static_cast<long long>(pc::Retraces())) << ",\"t\":";
  l.Num(tick) << ",\"k\":[";
  for (int i = 0; i < n; ++i) {
    if (i) l << ',';
    l.Num(teclas_al_empezar[i]);
  }
  l << "],\"z\":[";
  l.Num(zampi.x) << ',';
  l.Num(zampi.y) << ',';
  l.Num(zampi.vx) << ',';
  l.Num(zampi.vy) << ',';
  l.Num(zampi.s) << ',';
  l.Num(zampi.nsp) << ',';
  l.Num(zampi.morir) << "],\"f\":[";
  for (int k = 0; k < MAXFAN; ++k) {
    const sprite& m = fan[k];
    if (k) l << ',';
    l << '[';
    l.Num(m.x) << ',';
    l.Num(m.y) << ',';
    l.Num(m.vx) << ',';
    l.Num(m.vy) << ',';
    l.Num(m.nsp) << ',';
    l.Num(m.morir) << ']';
  }
  l << "],\"sc\":";
  l.Num(p->score) << ",\"pu\":";
  l.Num(p->puntos) << ",\"vi\":";
  l.Num(vidas) << ",\"lv\":";
  l.Num(nivel) << ",\"co\":";
  l.Num(p->comer) << ",\"fin\":";
  l.Num(p->fin) << ",\"snd\":[";
  l.Num(p->melodia) << ',';
  l.Num(p->nota) << ',';
  l.Num(p->sonido) << ',';
  l.Num(p->mudo) << "]}";
  l.Escribir(f);
}

void TraceFin(FILE* f, int pic, int32_t score) {
  Linea l;
  l << "{\"ev\":\"over\",\"r\":";
  l.Num(static_cast<long long>(pc::Retraces())) << ",\"pic\":";
  l.Num(pic) << ",\"sc\":";
  l.Num(score) << '}';
  l.Escribir(f);
}
