#include "scores/fichero.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/pc.h"

namespace {

constexpr const char* kNombreFichero = "zampi.sco";
constexpr int kBytesFila = 14;
constexpr int kBytesFichero = 5 * kBytesFila;

// Where the table lives when the game's own directory cannot be written (an
// installed game): the player's data directory. Empty when there is none.
std::string RutaUsuario() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return "";
    base = std::string(home) + "/.local/share";
  }
  return base + "/basurix/" + kNombreFichero;
}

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
  f->score = static_cast<int32_t>(v);
}

bool Escribir(const std::string& destino, const uint8_t* bytes) {
  // The old file is replaced only once the new one is whole on disk.
  std::string temporal = destino + ".tmp";
  FILE* f = std::fopen(temporal.c_str(), "wb");
  if (!f) return false;
  bool bien = std::fwrite(bytes, 1, kBytesFichero, f) == static_cast<size_t>(kBytesFichero);
  bien = std::fclose(f) == 0 && bien;
  bien = bien && std::rename(temporal.c_str(), destino.c_str()) == 0;
  if (!bien) std::remove(temporal.c_str());
  if (bien) pc::Persist();
  return bien;
}

}  // namespace

void LeerTabla(filascore tabla[5], const char* defecto) {
  for (int i = 0; i < 5; ++i) FilaPorDefecto(&tabla[i], defecto);
  FILE* f = nullptr;
  std::string usuario = RutaUsuario();
  if (!usuario.empty()) f = std::fopen(usuario.c_str(), "rb");
  if (!f) f = pc::OpenData(kNombreFichero, "rb", true);
  if (!f) return;
  uint8_t bytes[kBytesFichero];
  size_t leidos = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  for (size_t i = 0; i < 5 && (i + 1) * kBytesFila <= leidos; ++i)
    LeerFila(&tabla[i], bytes + i * kBytesFila);
}

bool GuardarTabla(const filascore tabla[5]) {
  uint8_t bytes[kBytesFichero];
  for (int i = 0; i < 5; ++i) {
    uint8_t* b = bytes + i * kBytesFila;
    // At most nine characters and the 0 byte; the bytes after it are 0.
    std::memset(b, 0, 10);
    for (int k = 0; k < 9 && tabla[i].nombre[k]; ++k) b[k] = static_cast<uint8_t>(tabla[i].nombre[k]);
    uint32_t v = static_cast<uint32_t>(tabla[i].score);
    for (int k = 0; k < 4; ++k) b[10 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  std::string usuario = RutaUsuario();
  std::error_code ec;
  // Once the table has moved to the player's directory it stays there, so it
  // is read back from where it was written.
  bool movida = !usuario.empty() && std::filesystem::exists(usuario, ec);
  if (!movida && Escribir(pc::DataPath(kNombreFichero), bytes)) return true;
  if (!usuario.empty()) {
    std::filesystem::create_directories(std::filesystem::path(usuario).parent_path(), ec);
    if (Escribir(usuario, bytes)) return true;
  }
  std::fprintf(stderr, "basurix: cannot save the high scores in %s\n", kNombreFichero);
  return false;
}
