#include "scores/fichero.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/pc.h"

namespace {

constexpr const char* kNombreFichero = "zampi.sco";
constexpr int kBytesFila = 14;
constexpr int kBytesFichero = 5 * kBytesFila;

void FilaPorDefecto(filascore* f, const char* defecto) {
  std::memset(f->nombre, 0, sizeof f->nombre);
  std::strncpy(f->nombre, defecto, sizeof f->nombre - 1);
  f->score = 0;
}

void LeerFila(filascore* f, const uint8_t* b) {
  std::memcpy(f->nombre, b, 10);
  // A name without its 0 byte keeps the nine characters a name can hold;
  // whatever follows the 0 means nothing and is not carried along.
  f->nombre[9] = 0;
  size_t largo = std::strlen(f->nombre);
  std::memset(f->nombre + largo, 0, sizeof f->nombre - largo);
  uint32_t v = static_cast<uint32_t>(b[10]) | static_cast<uint32_t>(b[11]) << 8 |
               static_cast<uint32_t>(b[12]) << 16 | static_cast<uint32_t>(b[13]) << 24;
  // No game scores below 0, and the font has no minus sign to draw one: a
  // hand-edited negative score counts as 0.
  f->score = std::max<int32_t>(0, static_cast<int32_t>(v));
}

// The rows the bytes hold; the others keep what they had.
void LeerBytes(filascore tabla[5], const uint8_t* bytes, size_t leidos) {
  for (size_t i = 0; i < 5 && (i + 1) * kBytesFila <= leidos; ++i)
    LeerFila(&tabla[i], bytes + i * kBytesFila);
}

}  // namespace

void LeerTabla(filascore tabla[5], const char* defecto) {
  for (int i = 0; i < 5; ++i) FilaPorDefecto(&tabla[i], defecto);
  const std::string ruta = pc::PlayerFile(kNombreFichero);
  if (ruta.empty()) return;
  FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f) return;
  uint8_t bytes[kBytesFichero];
  size_t leidos = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  LeerBytes(tabla, bytes, leidos);
}

void LeerFilas(const uint8_t* bytes, size_t n, char nombres[5][10], int32_t scores[5]) {
  filascore tabla[5];
  // The name entry's own default for the rows a short file lacks.
  for (int i = 0; i < 5; ++i) FilaPorDefecto(&tabla[i], "ZUX SOFT");
  LeerBytes(tabla, bytes, n);
  for (int i = 0; i < 5; ++i) {
    std::memcpy(nombres[i], tabla[i].nombre, 10);
    scores[i] = tabla[i].score;
  }
}

bool GuardarTabla(const filascore tabla[5]) {
  uint8_t bytes[kBytesFichero];
  for (int i = 0; i < 5; ++i) {
    uint8_t* b = bytes + i * kBytesFila;
    // At most nine characters and the 0 byte; the bytes after it are 0.
    std::memset(b, 0, 10);
    for (int k = 0; k < 9 && tabla[i].nombre[k]; ++k)
      b[k] = static_cast<uint8_t>(tabla[i].nombre[k]);
    uint32_t v = static_cast<uint32_t>(tabla[i].score);
    for (int k = 0; k < 4; ++k) b[10 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  const std::string ruta = pc::PlayerFile(kNombreFichero);
  std::string error = "no home directory for " + std::string(kNombreFichero);
  if (!ruta.empty() && pc::SaveFile(ruta, bytes, sizeof bytes, &error)) return true;
  std::fprintf(stderr, "basurix: cannot save the high scores: %s\n", error.c_str());
  return false;
}
