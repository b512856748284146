// Reading the game's trace back: a small strict JSON reader that keeps the
// order of an object's keys, and the three kinds of line as records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace traza {

// Turns trace text into trees of Valor that tests query by key. Parse runs a recursive-descent
// Lector over one line and throws a standard exception when the text does not fit. Lineas gives
// the lines of a whole file as plain strings, while AbrirEscucha hands out a FILE* whose writes
// are cut into lines and parsed at once for a listener. The fixed key lists are meant for
// comparison with Valor::Claves, where order counts.
struct Valor {
  enum Tipo { Numero, Texto, Lista, Objeto } tipo = Numero;
  long long numero = 0;
  std::string texto;
  std::vector<Valor> lista;
  std::vector<std::pair<std::string, Valor>> campos;  // in their order

  // A key that is absent throws, and so does a lookup in a value that is not an object, since its
  // campos is empty.
  const Valor& operator[](const std::string& clave) const {
    for (const auto& c : campos)
      if (c.first == clave) return c.second;
    throw std::runtime_error("no key " + clave);
  }
  // Reads a number field; a field of another type gives 0, the default of numero, without an
  // error.
  long long operator()(const std::string& clave) const { return (*this)[clave].numero; }
  std::vector<std::string> Claves() const {
    std::vector<std::string> v;
    for (const auto& c : campos) v.push_back(c.first);
    return v;
  }
};

// Compact JSON only (no blanks), integers only: that is what the game writes.
class Lector {
 public:
  explicit Lector(const std::string& s) : s_(s) {}
  Valor Leer() {
    Valor v = Uno();
    if (i_ != s_.size()) Falla("text after the value");
    return v;
  }

 private:
  // A reference, not a copy: the text must outlive the reader, as it does within the one
  // expression in Parse.
  const std::string& s_;
  size_t i_ = 0;

  [[noreturn]] void Falla(const char* por) {
    throw std::runtime_error(std::string(por) + " at " + std::to_string(i_) + ": " + s_);
  }
  // Past the end this gives a zero character, which matches no token, so cut-off text ends in
  // Falla and not in a read out of range.
  char Mira() { return i_ < s_.size() ? s_[i_] : '\0'; }
  void Espera(char c) {
    if (Mira() != c) Falla("unexpected character");
    ++i_;
  }
  Valor Uno() {
    Valor v;
    const char c = Mira();
    if (c == '{') {
      v.tipo = Valor::Objeto;
      ++i_;
      // The empty object is settled before the loop, because the loop demands a key each time
      // round; a comma before the closing brace therefore fails in Cadena.
      if (Mira() == '}') return ++i_, v;
      for (;;) {
        std::string k = Cadena();
        Espera(':');
        v.campos.emplace_back(std::move(k), Uno());
        if (Mira() == ',') {
          ++i_;
          continue;
        }
        Espera('}');
        return v;
      }
    }
    if (c == '[') {
      v.tipo = Valor::Lista;
      ++i_;
      if (Mira() == ']') return ++i_, v;
      for (;;) {
        v.lista.push_back(Uno());
        if (Mira() == ',') {
          ++i_;
          continue;
        }
        Espera(']');
        return v;
      }
    }
    if (c == '"') {
      v.tipo = Valor::Texto;
      v.texto = Cadena();
      return v;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t n = 0;
      // Conversion stops at the first character that is not a digit and n tells how many were
      // used: for "947,..." n is 3 and the comma is left for the caller. A number too large
      // throws.
      v.numero = std::stoll(s_.substr(i_), &n);
      i_ += n;
      return v;
    }
    Falla("no value");
  }
  std::string Cadena() {
    Espera('"');
    std::string t;
    for (;;) {
      if (i_ >= s_.size()) Falla("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return t;
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
        Falla("raw byte in a string");
      if (c != '\\') {
        t += c;
        continue;
      }
      // If the backslash was the last character, this reads the string's terminating zero, which
      // falls through to the unknown escape.
      const char e = s_[i_++];
      if (e == '"' || e == '\\') {
        t += e;
      } else if (e == 'u') {
        t += static_cast<char>(std::stoi(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
      } else {
        Falla("unknown escape");
      }
    }
  }
};

inline Valor Parse(const std::string& linea) { return Lector(linea).Leer(); }

// Rewinds first, so the stream must be readable and the whole of it is returned wherever its
// position was. Blank lines are kept as empty strings.
inline std::vector<std::string> Lineas(FILE* f) {
  std::rewind(f);
  std::vector<std::string> v;
  std::string actual;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      v.push_back(actual);
      actual.clear();
    } else {
      actual += static_cast<char>(c);
    }
  }
  if (!actual.empty()) v.push_back(actual);  // a line without its end: reported by the callers
  return v;
}

inline const std::vector<std::string>& ClavesVida() {
  static const std::vector<std::string> k = {"ev", "r",  "lv",   "vi",  "sc",
                                             "pu", "ch", "keys", "rng", "grid"};
  return k;
}
inline const std::vector<std::string>& ClavesPasada() {
  static const std::vector<std::string> k = {"ev", "r",  "t",  "k",  "z",   "f",  "sc",
                                             "pu", "vi", "lv", "co", "fin", "snd"};
  return k;
}
inline const std::vector<std::string>& ClavesFin() {
  static const std::vector<std::string> k = {"ev", "r", "pic", "sc"};
  return k;
}

// The trace as the game writes it, a line at a time: `oyente->Linea(valor)`
// for every line, `oyente->Fallo(que)` for one that does not read. The FILE*
// goes to pc::SetTrace; it is line-buffered, so a line arrives as it ends.
template <class Oyente>
FILE* AbrirEscucha(Oyente* oyente) {
  struct Estado {
    Oyente* oyente;
    std::string linea;
  };
  cookie_io_functions_t funciones{};
  // A write may carry part of a line or several lines, so the text gathers in Estado until a
  // newline comes.
  funciones.write = [](void* cookie, const char* buf, size_t n) -> ssize_t {
    Estado* e = static_cast<Estado*>(cookie);
    for (size_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        e->linea += buf[i];
        continue;
      }
      // Whatever Linea throws is reported like a parse error, so no standard exception passes
      // through the C library that called this function.
      try {
        e->oyente->Linea(Parse(e->linea));
      } catch (const std::exception& x) {
        e->oyente->Fallo(x.what());
      }
      e->linea.clear();
    }
    return static_cast<ssize_t>(n);
  };
  // Closing the FILE* frees the Estado; the listener is only pointed to and must live until then.
  funciones.close = [](void* cookie) {
    delete static_cast<Estado*>(cookie);
    return 0;
  };
  Estado* estado = new Estado{oyente, {}};
  FILE* f = fopencookie(estado, "w", funciones);
  if (!f) {
    // Without a stream the close function will never run, so the state is freed here.
    delete estado;
    return nullptr;
  }
  setvbuf(f, nullptr, _IOLBF, 1 << 12);
  return f;
}

}  // namespace traza
