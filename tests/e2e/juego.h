// Whole runs of the program, headless and in-process, on a copy of the game
// data (a saved score must not land in the build's data).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/azar.h"
#include "common/globales.h"
#include "pc/machine.h"
#include "pc/hooks.h"
#include "scores/fichero.h"
#include "shell/BASURIX.h"
#include "traza.h"

namespace juego {

class Juego : public ::testing::Test {
 protected:
  std::string data;
  FILE* trace = nullptr;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    data = ::testing::TempDir() + "basurix_e2e_" + info->name();
    const std::string cmd = "rm -rf '" + data + "' && cp -r '" BASURIX_DATA_DIR "' '" + data + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Encender();
  }

  void TearDown() override {
    pc::Reset();
    Liberar();
    if (trace) std::fclose(trace);
    trace = nullptr;
  }

  // A fresh process: the machine, the random source that is never seeded, the
  // cheat flag that only the attract loop sets.
  void Encender() {
    Liberar();
    pc::Reset();
    pc::SetDataDir(data);
    // The test's own table, as --scores gives it, and read as the game's
    // main tells the platform to.
    pc::SetPlayerFile("zampi.sco", data + "/zampi.sco");
    pc::GameHooks hooks;
    hooks.read_table = LeerFilas;
    pc::SetGameHooks(hooks);
    AzarFijarEstado(1);
    cheat = 0;
    if (trace) std::fclose(trace);
    trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    pc::SetTrace(trace);
  }

  // The program allocates its pictures anew on every start.
  static void Liberar() {
    for (uint8_t** b : {&Fondo, &Fondo2, &Sprites, &Sprites2, &letras}) {
      std::free(*b);
      *b = nullptr;
    }
  }

  // Runs the program on a script until it ends or quits.
  void Correr(const std::string& guion) {
    std::vector<pc::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(pc::ParseScript(guion, "script", &ev, &error)) << error;
    pc::SetScript(ev);
    try {
      BasurixMain();
    } catch (const pc::Quit&) {
    }
    std::fflush(trace);
  }

  std::vector<std::string> Texto() { return traza::Lineas(trace); }

  std::vector<traza::Valor> Lineas() {
    std::vector<traza::Valor> v;
    for (const std::string& s : Texto()) v.push_back(traza::Parse(s));
    return v;
  }

  // Where the screenshots go: BASURIX_E2E_SHOTS if set, else the temp dir.
  static std::string Foto(const std::string& nombre) {
    const char* dir = std::getenv("BASURIX_E2E_SHOTS");
    return std::string(dir ? dir : ::testing::TempDir().c_str()) + "/" + nombre;
  }
};

// The attract loop's first frame after the presentation (65 + 180 + 65) and
// the menu page (64 + 65): a key that arrives with it is seen at once.
constexpr uint64_t kMenu = 65 + 180 + 65 + 64 + 65 + 1;
constexpr uint64_t kFundidoMenu = 33;                  // PalCiclo to black, 32 steps
constexpr uint64_t kVerNivel = 65 + 9 * 35 + 30 + 64;  // 474
constexpr uint64_t kFundidoTablero = 65;
constexpr uint64_t kPlanear = 405;
constexpr uint64_t kFundidoNegro = 64;

}  // namespace juego
