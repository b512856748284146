// A test bench for the screens that draw text: the emulated PC reset and in
// the 320x200 mode, small fixture pictures in the game's buffers, keys typed
// from a script, and a scratch data directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/globales.h"
#include "input/TECLADO.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "text/TEXTO.h"
#include "video/HARD.h"

namespace banco {

// Every pixel of the fixture sheet differs from its neighbours and none is
// transparent, so a copied rectangle shows exactly where it came from.
inline uint8_t PixelHoja(int x, int y) { return static_cast<uint8_t>(2 + (x * 7 + y * 13) % 250); }

inline std::vector<uint8_t>& Hoja() {
  static std::vector<uint8_t> h(160 * 128);
  return h;
}
inline std::vector<uint8_t>& FondoPrueba() {
  static std::vector<uint8_t> f(64000);
  return f;
}

inline void LlenarHoja() {
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) Hoja()[y * 160 + x] = PixelHoja(x, y);
}

// A palette whose every component differs from black and from the others.
inline void LlenarPaleta(uint8_t* pal, int semilla) {
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(1 + (i * 5 + semilla) % 63);
}

// Events far in the future: a key poll takes them one by one, retrace waits
// never reach them.
constexpr uint64_t kLejos = 1000000000ull;

inline void Teclas(const std::vector<int>& codigos, bool soltar_ultima = true) {
  std::vector<pc::ScriptEvent> ev;
  for (size_t i = 0; i < codigos.size(); ++i) {
    ev.push_back({kLejos, pc::ScriptEvent::Down, static_cast<uint16_t>(codigos[i])});
    if (soltar_ultima || i + 1 < codigos.size())
      ev.push_back({kLejos, pc::ScriptEvent::Up, static_cast<uint16_t>(codigos[i])});
  }
  pc::SetScript(ev);
}

inline std::vector<uint8_t> Pantalla() { return std::vector<uint8_t>(VGA, VGA + 64000); }
inline std::vector<uint8_t> Dac() { return std::vector<uint8_t>(pc::Dac(), pc::Dac() + 768); }

struct Linea {
  std::string texto;
  int x, y;
};

// The attract background with the given lines painted over it.
inline std::vector<uint8_t> Esperada(const std::vector<Linea>& lineas) {
  std::vector<uint8_t> p(FondoPrueba());
  for (const Linea& l : lineas) PaintLetras(l.texto.c_str(), Hoja().data(), p.data(), l.x, l.y);
  return p;
}

inline std::vector<uint8_t> LeerFichero(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
inline void EscribirFichero(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The machine at power-on, in the game's mode, the keyboard handler in
// place, the fixtures loaded and a fresh data directory; the player's own
// data directory points into it too, so no test touches the real one.
class Banco : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::filesystem::path datos;
  std::filesystem::path usuario;

  void SetUp() override {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("basurix_") + t->test_suite_name() + "_" + t->name() + "_" +
           std::to_string(std::random_device()()));
    datos = dir / "datos";
    usuario = dir / "usuario";
    Reiniciar();
  }

  // Back to the state every test starts from, within a test too.
  virtual void Reiniciar() {
    pc::Reset();
    PonerMCGA();
    VGA = pc::FrameBuffer();
    InstalarRutinaTeclado();
    LlenarHoja();
    std::memset(Letras, 0, sizeof Letras);
    InitLetras();
    letras = Hoja().data();
    for (int i = 0; i < 64000; ++i)
      FondoPrueba()[i] = static_cast<uint8_t>(100 + (i % 320 + i / 320) % 50);
    Fondo = FondoPrueba().data();
    LlenarPaleta(PalCiclo, 0);
    LlenarPaleta(PalPresent, 17);
    std::memset(PalNegra, 0, 768);
    tick = 0;
    idioma = ESPANOL;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(datos);
    pc::SetDataDir(datos.string());
    setenv("XDG_DATA_HOME", usuario.string().c_str(), 1);
  }

  void TearDown() override {
    pc::SetBackend(nullptr);
    pc::Reset();
    idioma = ESPANOL;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A backend that only remembers the colours each retrace wait presents: the
// n-th entry is what the display showed during the n-th frame.
class Grabadora : public pc::Backend {
 public:
  std::vector<std::vector<uint8_t>> dacs;
  void Present(const uint32_t*, int, int) override { dacs.push_back(Dac()); }
  void WaitFrame() override {}
  void Pump() override {}
  void Yield() override {}
  void SpeakerChanged(double) override {}
};

}  // namespace banco
