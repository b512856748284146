// The game killed with SIGKILL at every point of a save of a player's file:
// before each open, write, sync, close and rename the save makes (the shim
// support/kill_shim.cpp; for the table every write one byte long), and the file
// found after is always the whole old one or the whole new one: the high
// scores, the settings, and a score queued for the server (once the next
// start has made what it can of what the kill left).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/file_io.h"
#include "support/process.h"
#include "support/server.h"

namespace {

namespace fs = std::filesystem;

using file_io::Read;
using file_io::Write;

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

// A game from the menu, a few cells to the right, ESC, the name "NEW".
const char kPartida[] =
    "440 down 2\n441 up 2\n1418 down 77\n1460 up 77\n1500 down 1\n1501 up 1\n"
    "4000 down 49\n4000 up 49\n4000 down 18\n4000 up 18\n4000 down 17\n4000 up 17\n"
    "4000 down 28\n4000 up 28\n6000 quit\n";

// A save killed at each of its calls in turn, until one run completes it.
struct Guardado {
  const char* que;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> entorno;
  std::string vigilado;  // BASURIX_KILL_FILE
  bool cortas;           // every write one byte long
  std::function<void()> antes;  // the old state, before each run
  std::function<std::string()> estado;  // what a player finds
  // After a kill: what the next start makes of what was left (nothing to do
  // for a file saved whole).
  std::function<void()> siguiente;
};

TEST(SaveKilled, EveryFileIsEverTheWholeOldOneOrTheWholeNewOne) {
  const fs::path dir = fs::path(::testing::TempDir()) / "save_kill";
  fs::remove_all(dir);
  fs::create_directories(dir / "tabla");
  fs::create_directories(dir / "config");
  Write(dir / "partida.keys", kPartida);
  // A sanitizer's runtime wants to come first; the shim comes before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";

  const fs::path tabla = dir / "tabla" / "zampi.sco";
  const std::string vieja =
      Tabla({{"VIEJA", 5}, {"OLD", 4}, {"ALTE", 3}, {"ANCIENNE", 2}, {"ANTICA", 1}});
  const fs::path ajustes = dir / "config" / "basurix.ini";
  // The queue of a run that sends its scores to a server that is not there.
  const test_server::ClosedPort nadie;
  const fs::path envio = dir / "envio.ini", cola = dir / "share" / "basurix" / "submissions";
  Write(envio, "submit = on\nserver = " + nadie.url + "\n");
  const std::vector<std::pair<std::string, std::string>> datos_propios = {
      {"XDG_DATA_HOME", (dir / "share").string()}};
  const auto en_cola = [&] {
    std::string s;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cola, ec)) s += Read(e.path()) + "|";
    return s;
  };

  const Guardado guardados[] = {
      {"the score table",
       {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--scores", tabla.string(),
        "--input", (dir / "partida.keys").string()},
       {},
       tabla.string(),
       true,
       [&] { Write(tabla, vieja); },  // what a kill left in the temporary stays there
       [&] { return Read(tabla); },
       [] {}},
      {"the settings, written at the first start",
       {BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--mute", "--config", ajustes.string(),
        "--frames", "1"},
       {{"SDL_VIDEODRIVER", "dummy"}},
       ajustes.string(),
       false,
       [&] { Write(ajustes, ""); },
       [&] { return Read(ajustes); },
       [] {}},
      {"a score queued for the server",
       {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--config", envio.string(),
        "--scores", (dir / "cola.sco").string(), "--input", (dir / "partida.keys").string()},
       datos_propios,
       cola.string() + "/",
       false,
       [&] {
         fs::remove_all(cola);
         fs::remove(dir / "cola.sco");
       },
       en_cola,
       [&] {
         // The next start picks up a submission written whole, and removes
         // the rest of what the kill left.
         process::Run({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--config",
                            envio.string(), "--frames", "1"},
                           datos_propios);
       }},
  };
  for (const Guardado& g : guardados) {
    SCOPED_TRACE(g.que);
    g.antes();
    const std::string vieja_aqui = g.estado();
    const process::Result sin_corte = process::Run(g.args, g.entorno);
    ASSERT_EQ(sin_corte.status, 0) << sin_corte.err;
    const std::string nueva = g.estado();
    ASSERT_NE(nueva, vieja_aqui) << "nothing was saved";
    int muertes = 0, viejas = 0, nuevas = 0;
    bool completa = false;
    for (int n = 1; n <= 1000 && !completa; ++n) {
      g.antes();
      std::vector<std::pair<std::string, std::string>> entorno = g.entorno;
      entorno.insert(entorno.end(), {{"LD_PRELOAD", BASURIX_KILL_SHIM},
                                     {"ASAN_OPTIONS", asan_options},
                                     {"BASURIX_KILL_FILE", g.vigilado},
                                     {"BASURIX_KILL_AT", std::to_string(n)},
                                     {"BASURIX_KILL_SHORT", g.cortas ? "1" : "0"}});
      const process::Result s = process::Run(g.args, entorno);
      if (s.status == 128 + SIGKILL) {
        g.siguiente();
        const std::string hallada = g.estado();
        ++muertes;
        viejas += hallada == vieja_aqui;
        nuevas += hallada == nueva;
        EXPECT_TRUE(hallada == vieja_aqui || hallada == nueva)
            << "killed at call " << n << " of the save: " << hallada;
        continue;
      }
      ASSERT_EQ(s.status, 0) << "call " << n << ": " << s.err;
      EXPECT_EQ(g.estado(), nueva);
      completa = true;
    }
    ASSERT_TRUE(completa) << "the save never completed";
    std::printf("[ figures  ] %s: %d kills, %d left the old state, %d the new one\n", g.que,
                muertes, viejas, nuevas);
    // Kills came both before the rename and after it.
    EXPECT_GT(viejas, 0);
    EXPECT_GT(nuevas, 0);
    if (g.cortas) {
      EXPECT_GT(muertes, 70);  // every one-byte write of the 70 was a point to stop at
    }
    if (g.vigilado.back() != '/') {
      EXPECT_EQ(Temporales(g.vigilado), 0) << "the completed save left the temporary of a killed one";
    }
  }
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
    Write(guion, g + "4000 down 28\n4000 up 28\n6000 quit\n");
    args[j] = {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--scores",
               tabla.string(), "--input", guion.string()};
  }
  constexpr int kPruebas = 300;
  int ambas = 0;
  for (int n = 0; n < kPruebas; ++n) {
    fs::remove(tabla);
    process::Result s[2];
    std::thread otra([&] { s[1] = process::Run(args[1]); });
    s[0] = process::Run(args[0]);
    otra.join();
    const std::string t = Read(tabla);
    const bool nueva = t.find(std::string("NEW\0", 4)) != std::string::npos;
    const bool vieja = t.find(std::string("OLD\0", 4)) != std::string::npos;
    EXPECT_TRUE(nueva && vieja && t.size() == 70u) << "trial " << n << ": " << s[0].err << s[1].err;
    for (const process::Result& una : s) {
      EXPECT_EQ(una.status, 0) << una.err;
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
