// The replay of a session plays it again, and --verify says what each of its
// games ended with, or why it cannot; --version names the game and its data.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/carpeta.h"
#include "support/proceso.h"
#include "support/repeticion.h"

namespace fs = std::filesystem;
using repeticion::Escribir;
using repeticion::Leer;

namespace {

class Verify : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = carpeta::Nueva("verify-");
  }
  void TearDown() override { fs::remove_all(dir); }

  proceso::Salida Verificar(const std::string& replay, std::vector<std::string> mas = {}) {
    Escribir(dir + "/r", replay);
    std::vector<std::string> args = {BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--verify",
                                     dir + "/r"};
    args.insert(args.end(), mas.begin(), mas.end());
    return proceso::Ejecutar(args);
  }

  // A session of a golden script, with its replay and the table it left.
  std::string Sesion(const std::string& guion, const std::string& tabla_inicial,
                     std::string* tabla) {
    const std::string sco = dir + "/sesion.sco";
    if (tabla_inicial.empty())
      fs::remove(sco);
    else
      Escribir(sco, tabla_inicial);
    const proceso::Salida s = proceso::Ejecutar(
        {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input", guion, "--scores",
         sco, "--record", dir + "/sesion.replay", "--frames", "200000"});
    EXPECT_EQ(s.estado, 0) << s.err;
    *tabla = Leer(sco);
    return Leer(dir + "/sesion.replay");
  }
};

std::string Golden(const char* nombre) {
  return BASURIX_SOURCE_DIR "/tests/golden/" + std::string(nombre);
}

// Names typed, keys redefined, a pause and two games in one run: their
// replays, played as input scripts from the same table, leave the same
// table behind, byte for byte.
TEST_F(Verify, TheReplayOfASessionPlaysItAgain) {
  for (const char* guion :
       {"09_two_games.keys", "05_redefine.keys", "07_pause_mute.keys", "12_natural_play.keys"}) {
    std::string tabla;
    const std::string replay = Sesion(Golden(guion), "", &tabla);
    ASSERT_FALSE(tabla.empty()) << guion;
    Escribir(dir + "/replay.keys", replay);
    fs::remove(dir + "/otra.sco");
    const proceso::Salida s =
        proceso::Ejecutar({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input",
                           dir + "/replay.keys", "--scores", dir + "/otra.sco"});
    ASSERT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(Leer(dir + "/otra.sco"), tabla) << guion;
  }
}

TEST_F(Verify, PrintsEachFinishedGameWithTheNameAsSaved) {
  std::string tabla;
  const std::string replay = Sesion(Golden("09_two_games.keys"), "", &tabla);
  // The session goes on to the attract pages after its second game: cut
  // there, it is the replay of that game.
  const std::string cortado = replay.substr(0, replay.find("\n7000 up 28\n") + 1) + "7001 quit\n";
  ASSERT_NE(cortado.find("down 28"), std::string::npos);
  const proceso::Salida s = Verificar(cortado);
  EXPECT_EQ(s.estado, 0) << s.err;
  std::istringstream lineas(s.out);
  std::string linea;
  for (const char* nombre : {"UNO", "DOS"}) {
    ASSERT_TRUE(std::getline(lineas, linea)) << s.out;
    const nlohmann::json j = nlohmann::json::parse(linea);
    EXPECT_EQ(j.size(), 5u) << linea;
    EXPECT_EQ(j["game"], nombre[0] == 'U' ? 1 : 2);
    EXPECT_EQ(j["name"], nombre);
    EXPECT_GT(j["score"].get<int>(), 0);
    EXPECT_GT(j["frames"].get<int>(), 1000);
    EXPECT_EQ(j["cheat"], false);
  }
  EXPECT_FALSE(std::getline(lineas, linea)) << s.out;
  EXPECT_EQ(s.err, "");
}

// The language changes words only, never a frame: a game played in English
// leaves the same replay and table as in Spanish, and a replay verifies the
// same in either language.
TEST_F(Verify, AReplayVerifiesTheSameInEitherLanguage) {
  const std::string guion = repeticion::Guion("ZZ", 6);
  const std::string es = repeticion::Grabar(guion, dir);
  const std::string tabla_es = Leer(dir + "/tabla.sco");
  const std::string en = repeticion::Grabar(guion, dir, BASURIX_DATA_DIR, {"--language", "en"});
  ASSERT_FALSE(es.empty());
  EXPECT_EQ(en, es);
  EXPECT_EQ(Leer(dir + "/tabla.sco"), tabla_es);
  const proceso::Salida visto = Verificar(es);
  ASSERT_EQ(visto.estado, 0) << visto.err;
  EXPECT_NE(visto.out.find("\"name\":\"ZZ\""), std::string::npos) << visto.out;
  for (const std::string& replay : {es, en})
    for (const char* lengua : {"es", "en"}) {
      const proceso::Salida s = Verificar(replay, {"--language", lengua});
      EXPECT_EQ(s.estado, 0) << s.err;
      EXPECT_EQ(s.out, visto.out) << lengua;
    }
}

TEST_F(Verify, RefusesWhatDoesNotPlayToTheEndOfAGame) {
  const std::string replay = repeticion::Grabar(repeticion::Guion("ABC", 6), dir);
  ASSERT_NE(replay.find("down 28"), std::string::npos);
  const std::string sin_enter = replay.substr(0, replay.rfind("down 28"));
  const std::string cuerpo = sin_enter.substr(0, sin_enter.rfind('\n') + 1);
  struct Caso {
    std::string replay, salida, error;
  } casos[] = {
      {replay, "\"name\":\"ABC\"", ""},
      {cuerpo, "", "no game in " + dir + "/r plays to the end of its name entry"},
      {replay.substr(0, replay.rfind("quit")) + "quit\n", "\"name\":\"ABC\"", ""},
      {replay.substr(0, replay.rfind('\n', replay.size() - 2) + 1) + "70000 down 2\n",
       "\"name\":\"ABC\"", dir + "/r goes on after the end of game 1"},
      {"# basurix 0.9 data 00ff\n" + replay.substr(replay.find('\n') + 1), "",
       dir + "/r is a replay of basurix 0.9 data 00ff, not of basurix "},
      {"# table 123\n" + replay, "", dir + "/r: line 1: bad table line"},
      {"\x89PNG\r\n\x1a\n garbage", "", dir + "/r:1: bad retrace number"},
      {"", "", "no game in " + dir + "/r plays to the end of its name entry"},
  };
  for (const Caso& c : casos) {
    const proceso::Salida s = Verificar(c.replay);
    EXPECT_EQ(s.estado, c.error.empty() ? 0 : 2) << c.error << s.err;
    if (c.salida.empty())
      EXPECT_EQ(s.out, "") << c.error;
    else
      EXPECT_NE(s.out.find(c.salida), std::string::npos) << s.out;
    if (c.error.empty())
      EXPECT_EQ(s.err, "");
    else
      EXPECT_EQ(s.err.rfind("basurix: " + c.error, 0), 0u) << s.err;
  }
}

// The table a run starts with decides which games reach a name entry: a
// replay carries it. With a full table of better scores the game earns no
// row, and its name keys fall on the attract pages.
TEST_F(Verify, PlaysFromTheTableTheRunStartedWith) {
  std::string lleno;
  for (int i = 0; i < 5; ++i) lleno += std::string("MEJOR\0\0\0\0\0\x3f\x42\x0f\0", 14);  // 999999
  Escribir(dir + "/g.keys", repeticion::Guion("ABC", 4, "30000"));
  std::string tabla;
  const std::string replay = Sesion(dir + "/g.keys", lleno, &tabla);
  EXPECT_EQ(tabla, lleno);
  const size_t linea = replay.find("# table ");
  ASSERT_NE(linea, std::string::npos);
  proceso::Salida s = Verificar(replay);
  EXPECT_EQ(s.estado, 2);
  EXPECT_EQ(s.out, "");
  // The same keys from a fresh table do reach a name entry.
  std::string sin_tabla = replay;
  sin_tabla.erase(linea, replay.find('\n', linea) + 1 - linea);
  s = Verificar(sin_tabla);
  EXPECT_NE(s.out.find("\"name\":\"ABC\""), std::string::npos) << s.err;
}

TEST_F(Verify, SaysWhenAGameWasPlayedInTheCheatMode) {
  std::string tabla;
  const std::string replay = Sesion(Golden("04_cheat_levels.keys"), "", &tabla);
  const std::string cortado = replay.substr(0, replay.find("\n22000 up 28\n") + 1) + "22001 quit\n";
  const proceso::Salida s = Verificar(cortado);
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_NE(s.out.find("\"name\":\"CHEAT\""), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\"cheat\":true"), std::string::npos) << s.out;
}

// A verifying run writes nothing: no table in the player's directory or
// beside the data, whatever the replay saves.
TEST_F(Verify, WritesNothingButItsReport) {
  fs::copy(BASURIX_DATA_DIR, dir + "/data", fs::copy_options::recursive);
  fs::remove(dir + "/data/zampi.sco");
  const std::string replay = repeticion::Grabar(repeticion::Guion("NADA", 3), dir);
  Escribir(dir + "/r", replay);
  const std::string home = dir + "/home";
  fs::create_directories(home);
  const proceso::Salida s =
      proceso::Ejecutar({BASURIX_BINARY, "--data", dir + "/data", "--verify", dir + "/r"},
                        {{"HOME", home}, {"XDG_DATA_HOME", home + "/share"}});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_FALSE(fs::exists(dir + "/data/zampi.sco"));
  // Options that would write are refused.
  for (const char* opcion : {"--record", "--trace", "--scores"}) {
    const proceso::Salida e = proceso::Ejecutar(
        {BASURIX_BINARY, "--data", dir + "/data", "--verify", dir + "/r", opcion, dir + "/x"});
    EXPECT_EQ(e.estado, 2) << opcion;
    EXPECT_FALSE(fs::exists(dir + "/x")) << opcion;
  }
}

TEST_F(Verify, VersionNamesTheGameAndADigestOfItsData) {
  fs::copy(BASURIX_DATA_DIR, dir + "/data", fs::copy_options::recursive);
  auto version = [&](const std::string& data) {
    const proceso::Salida s = proceso::Ejecutar({BASURIX_BINARY, "--data", data, "--version"});
    EXPECT_EQ(s.estado, 0) << s.err;
    return s.out;
  };
  const std::string original = version(BASURIX_DATA_DIR);
  std::istringstream w(original);
  std::string basurix, v, data, digest, mas;
  w >> basurix >> v >> data >> digest;
  EXPECT_EQ(basurix + " " + data, "basurix data") << original;
  EXPECT_EQ(digest.size(), 32u) << original;  // XXH3's 128 bits
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << original;
  EXPECT_FALSE(w >> mas);
  EXPECT_EQ(original.back(), '\n');
  // A copy is the same data, whatever score table lies beside it.
  Escribir(dir + "/data/zampi.sco", std::string(70, 'x'));
  EXPECT_EQ(version(dir + "/data"), original);
  // One byte of one file is other data; so is a renamed file.
  std::string maze = Leer(dir + "/data/polo.dat");
  maze[0] = maze[0] == '1' ? '0' : '1';
  Escribir(dir + "/data/polo.dat", maze);
  const std::string otra = version(dir + "/data");
  EXPECT_NE(otra, original);
  fs::rename(dir + "/data/polo.dat", dir + "/data/polo2.dat");
  EXPECT_NE(version(dir + "/data"), otra);
}

}  // namespace
