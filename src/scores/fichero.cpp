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
  FILE* f = pc::OpenPlayerFile(kNombreFichero, "the high scores");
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

namespace {

void EscribirBytes(const filascore tabla[5], uint8_t bytes[kBytesFichero]) {
  for (int i = 0; i < 5; ++i) {
    uint8_t* b = bytes + i * kBytesFila;
    // At most nine characters and the 0 byte; the bytes after it are 0.
    std::memset(b, 0, 10);
    for (int k = 0; k < 9 && tabla[i].nombre[k]; ++k)
      b[k] = static_cast<uint8_t>(tabla[i].nombre[k]);
    uint32_t v = static_cast<uint32_t>(tabla[i].score);
    for (int k = 0; k < 4; ++k) b[10 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
}

std::string Bytes(const filascore tabla[5]) {
  uint8_t bytes[kBytesFichero];
  EscribirBytes(tabla, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string TablaEntera(const std::string&, const void* tabla) {
  return Bytes(static_cast<const filascore*>(tabla));
}

// The new row, and the row it stands for when the same entry saved one
// already (the name typed so far): that one goes out first.
struct FilaNueva {
  const filascore* fila;
  const filascore* en_vez_de;
};

bool MismaFila(const filascore& a, const filascore& b) {
  return a.score == b.score && std::strncmp(a.nombre, b.nombre, sizeof a.nombre) == 0;
}

// The table as the file holds it now, with the new row where its score puts
// it: another game may have saved its own since this one read the table.
std::string ConLaFila(const std::string& ahora, const void* que) {
  const FilaNueva& f = *static_cast<const FilaNueva*>(que);
  const filascore& nueva = *f.fila;
  filascore tabla[5];
  for (int i = 0; i < 5; ++i) FilaPorDefecto(&tabla[i], "ZUX SOFT");
  LeerBytes(tabla, reinterpret_cast<const uint8_t*>(ahora.data()), ahora.size());
  for (int i = 0; f.en_vez_de && i < 5; ++i) {
    if (!MismaFila(tabla[i], *f.en_vez_de)) continue;
    // The rows below close up; the new row, of the same score, takes the
    // place again and pushes the last one out.
    for (int j = i; j < 4; ++j) tabla[j] = tabla[j + 1];
    FilaPorDefecto(&tabla[4], "ZUX SOFT");
    break;
  }
  int i = 0;
  while (i < 5 && tabla[i].score > nueva.score) ++i;
  if (i < 5) {
    for (int j = 4; j > i; --j) tabla[j] = tabla[j - 1];
    tabla[i] = nueva;
  }
  return Bytes(tabla);
}

bool Guardar(pc::Merge como, const void* que) {
  std::string error;
  if (pc::SavePlayerFile(kNombreFichero, como, que, &error)) return true;
  std::fprintf(stderr, "basurix: cannot save the high scores: %s\n", error.c_str());
  return false;
}

}  // namespace

bool GuardarTabla(const filascore tabla[5]) { return Guardar(TablaEntera, tabla); }

bool GuardarFila(const filascore& fila, const filascore* en_vez_de) {
  const FilaNueva f = {&fila, en_vez_de};
  return Guardar(ConLaFila, &f);
}
