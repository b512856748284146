// The game killed with SIGKILL at every point of a save of the high scores:
// before each open, write, sync, close and rename the save makes (the shim
// support/matar.cpp, every write one byte long), and the table found after
// is always the whole old one or the whole new one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/ficheros.h"
#include "support/proceso.h"

namespace {

namespace fs = std::filesystem;

using ficheros::Escribir;
using ficheros::Leer;

// Five rows of a name and a little-endian score.
std::string Tabla(const std::vector<std::pair<std::string, uint32_t>>& filas) {
  std::string b;
  for (const auto& f : filas) {
    b += f.first + std::string(10 - f.first.size(), '\0');
    for (int k = 0; k < 4; ++k) b += static_cast<char>(f.second >> (8 * k) & 0xFF);
  }
  return b;
}

TEST(SaveKilled, TheTableIsEverTheWholeOldOneOrTheWholeNewOne) {
  const fs::path dir = fs::path(::testing::TempDir()) / "save_kill";
  fs::remove_all(dir);
  fs::create_directories(dir / "tabla");
  const fs::path tabla = dir / "tabla" / "zampi.sco";
  const fs::path temporal = tabla.string() + ".tmp";
  const std::string vieja =
      Tabla({{"VIEJA", 5}, {"OLD", 4}, {"ALTE", 3}, {"ANCIENNE", 2}, {"ANTICA", 1}});
  // A game from the menu, a few cells to the right, ESC, the name "NEW".
  Escribir(dir / "partida.keys",
           "440 down 2\n441 up 2\n1418 down 77\n1460 up 77\n1500 down 1\n1501 up 1\n"
           "4000 down 49\n4000 up 49\n4000 down 18\n4000 up 18\n4000 down 17\n4000 up 17\n"
           "4000 down 28\n4000 up 28\n6000 quit\n");
  const std::vector<std::string> args = {
      BASURIX_BINARY, "--headless",   "--data",  BASURIX_DATA_DIR,
      "--scores",     tabla.string(), "--input", (dir / "partida.keys").string()};
  // A sanitizer's runtime wants to come first; the shim comes before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";

  Escribir(tabla, vieja);
  const proceso::Salida sin_corte = proceso::Ejecutar(args);
  ASSERT_EQ(sin_corte.estado, 0) << sin_corte.err;
  const std::string nueva = Leer(tabla);
  ASSERT_EQ(nueva.size(), 70u);
  ASSERT_NE(nueva, vieja) << "the game did not save a new table";
  ASSERT_FALSE(fs::exists(temporal));

  int muertes = 0, viejas = 0, nuevas = 0;
  bool completa = false;
  for (int n = 1; n <= 1000 && !completa; ++n) {
    Escribir(tabla, vieja);  // what a kill left in the temporary stays there
    const proceso::Salida s = proceso::Ejecutar(args, {{"LD_PRELOAD", BASURIX_KILL_SHIM},
                                                       {"ASAN_OPTIONS", asan_options},
                                                       {"BASURIX_KILL_FILE", tabla.string()},
                                                       {"BASURIX_KILL_AT", std::to_string(n)},
                                                       {"BASURIX_KILL_SHORT", "1"}});
    const std::string hallada = Leer(tabla);
    if (s.estado == 128 + SIGKILL) {
      ++muertes;
      viejas += hallada == vieja;
      nuevas += hallada == nueva;
      EXPECT_TRUE(hallada == vieja || hallada == nueva) << "killed at call " << n << " of the save";
      continue;
    }
    ASSERT_EQ(s.estado, 0) << "call " << n << ": " << s.err;
    EXPECT_EQ(hallada, nueva);
    completa = true;
  }
  ASSERT_TRUE(completa) << "the save never completed";
  // Every one-byte write of the 70 was a point to stop at, and kills came
  // both before the rename and after it.
  EXPECT_GT(muertes, 70);
  EXPECT_GT(viejas, 0);
  EXPECT_GT(nuevas, 0);
  EXPECT_FALSE(fs::exists(temporal)) << "the completed save left the temporary of a killed one";
}

}  // namespace
