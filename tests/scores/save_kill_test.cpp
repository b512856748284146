// The game killed with SIGKILL at every point of a save of the high scores:
// before each open, write, sync, close and rename the save makes (the shim
// support/matar.cpp, every write one byte long), and the table found after
// is always the whole old one or the whole new one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ficheros.h"
#include "support/proceso.h"

namespace {

namespace fs = std::filesystem;

using ficheros::Escribir;
using ficheros::Leer;

// The temporaries of saves of `file` beside it.
int Temporales(const fs::path& file) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    n += e.path().filename().string().rfind(file.filename().string() + ".tmp", 0) == 0;
  return n;
}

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
  ASSERT_EQ(Temporales(tabla), 0);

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
  std::printf("[ figures  ] the table: %d kills, %d left the old table, %d the new one\n", muertes,
              viejas, nuevas);
  // Every one-byte write of the 70 was a point to stop at, and kills came
  // both before the rename and after it.
  EXPECT_GT(muertes, 70);
  EXPECT_GT(viejas, 0);
  EXPECT_GT(nuevas, 0);
  EXPECT_EQ(Temporales(tabla), 0) << "the completed save left the temporary of a killed one";
}

// Two games that end at the same moment on one table: both rows are kept,
// in every trial, and neither game says a word.
TEST(SaveAtOnce, TwoGamesOnOneTableKeepBothRows) {
  const fs::path dir = fs::path(::testing::TempDir()) / "save_at_once";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path tabla = dir / "zampi.sco";
  // The same game, each with a name of its own.
  const std::string nombres[2][3] = {{"49", "18", "17"}, {"24", "38", "32"}};  // NEW, OLD
  std::vector<std::string> args[2];
  for (int j = 0; j < 2; ++j) {
    const fs::path guion = dir / ("partida" + std::to_string(j) + ".keys");
    std::string g = "440 down 2\n441 up 2\n1418 down 77\n1460 up 77\n1500 down 1\n1501 up 1\n";
    for (const std::string& k : nombres[j]) g += "4000 down " + k + "\n4000 up " + k + "\n";
    Escribir(guion, g + "4000 down 28\n4000 up 28\n6000 quit\n");
    args[j] = {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--scores",
               tabla.string(), "--input", guion.string()};
  }
  constexpr int kPruebas = 300;
  int ambas = 0;
  for (int n = 0; n < kPruebas; ++n) {
    fs::remove(tabla);
    proceso::Salida s[2];
    std::thread otra([&] { s[1] = proceso::Ejecutar(args[1]); });
    s[0] = proceso::Ejecutar(args[0]);
    otra.join();
    const std::string t = Leer(tabla);
    const bool nueva = t.find(std::string("NEW\0", 4)) != std::string::npos;
    const bool vieja = t.find(std::string("OLD\0", 4)) != std::string::npos;
    EXPECT_TRUE(nueva && vieja && t.size() == 70u) << "trial " << n << ": " << s[0].err << s[1].err;
    for (const proceso::Salida& una : s) {
      EXPECT_EQ(una.estado, 0) << una.err;
      EXPECT_EQ(una.err, "");
    }
    ambas += nueva && vieja;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("[ figures  ] two games at once: both rows kept in %d of %d trials\n", ambas,
              kPruebas);
  EXPECT_EQ(Temporales(tabla), 0);
}

}  // namespace
