// The replay of a session plays it again, and --verify says what each of its
// games ended with, or why it cannot; --version names the game and its data.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/sanitizer.h"
#include "replay/verify.h"
#include "support/process.h"
#include "support/replays.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;
using replays::Read;
using replays::Write;

namespace {

class Verify : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = test_dir::Fresh("verify-");
  }
  void TearDown() override { fs::remove_all(dir); }

  process::Result Verificar(const std::string& replay, std::vector<std::string> mas = {}) {
    Write(dir + "/r", replay);
    std::vector<std::string> args = {BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--verify",
                                     dir + "/r"};
    args.insert(args.end(), mas.begin(), mas.end());
    return process::Run(args);
  }

  // A session of a golden script, with its replay and the table it left.
  std::string Sesion(const std::string& guion, const std::string& tabla_inicial,
                     std::string* tabla) {
    const std::string sco = dir + "/sesion.sco";
    if (tabla_inicial.empty())
      fs::remove(sco);
    else
      Write(sco, tabla_inicial);
    const process::Result s = process::Run(
        {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input", guion, "--scores",
         sco, "--record", dir + "/sesion.replay", "--frames", "200000"});
    EXPECT_EQ(s.status, 0) << s.err;
    *tabla = Read(sco);
    return Read(dir + "/sesion.replay");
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
    Write(dir + "/replay.keys", replay);
    fs::remove(dir + "/otra.sco");
    const process::Result s =
        process::Run({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input",
                           dir + "/replay.keys", "--scores", dir + "/otra.sco"});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(Read(dir + "/otra.sco"), tabla) << guion;
  }
}

// The whole session as --record wrote it, with the attract pages and the
// quit after its last game: every game it finished, then the verdict.
TEST_F(Verify, PrintsEachFinishedGameWithTheNameAsSavedThenTheVerdict) {
  std::string tabla;
  const std::string replay = Sesion(Golden("09_two_games.keys"), "", &tabla);
  ASSERT_NE(replay.find("up 28\n", replay.rfind("down 28")), std::string::npos);
  const process::Result s = Verificar(replay);
  EXPECT_EQ(s.status, 0) << s.err;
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
  ASSERT_TRUE(std::getline(lineas, linea)) << s.out;
  EXPECT_EQ(nlohmann::json::parse(linea), nlohmann::json({{"verdict", "verified"}, {"games", 2}}));
  EXPECT_FALSE(std::getline(lineas, linea)) << s.out;
  EXPECT_EQ(s.err, "");
}

// The language changes words only, never a frame: a game played in English
// leaves the same replay and table as in Spanish, and a replay verifies the
// same in either language.
TEST_F(Verify, AReplayVerifiesTheSameInEitherLanguage) {
  const std::string guion = replays::Script("ZZ", 6);
  const std::string es = replays::Record(guion, dir);
  const std::string tabla_es = Read(dir + "/tabla.sco");
  const std::string en = replays::Record(guion, dir, BASURIX_DATA_DIR, {"--language", "en"});
  ASSERT_FALSE(es.empty());
  EXPECT_EQ(en, es);
  EXPECT_EQ(Read(dir + "/tabla.sco"), tabla_es);
  const process::Result visto = Verificar(es);
  ASSERT_EQ(visto.status, 0) << visto.err;
  EXPECT_NE(visto.out.find("\"name\":\"ZZ\""), std::string::npos) << visto.out;
  for (const std::string& replay : {es, en})
    for (const char* lengua : {"es", "en"}) {
      const process::Result s = Verificar(replay, {"--language", lengua});
      EXPECT_EQ(s.status, 0) << s.err;
      EXPECT_EQ(s.out, visto.out) << lengua;
    }
}

// The ways a replay ends: after its last finished game anything may follow
// (a session goes on to the menu, the key screen, a quit); without a game
// played to the end of its name entry, or not a replay of this game, it is
// refused, with the reason's code on the verdict's line and the reason in
// one line on stderr.
TEST_F(Verify, VerifiesWhateverFollowsTheLastGameAndRefusesWhatFinishesNone) {
  const std::string replay = replays::Record(replays::Script("ABC", 6), dir);
  const size_t enter = replay.rfind(" down 28\n");
  ASSERT_NE(enter, std::string::npos);
  const size_t linea_enter = replay.rfind('\n', enter) + 1;
  const std::string hasta_enter = replay.substr(0, enter + 9);
  const std::string cuerpo = replay.substr(0, linea_enter);
  const uint64_t frame = std::stoull(replay.substr(linea_enter, enter - linea_enter));
  auto en = [&](uint64_t mas, const char* evento) {
    return std::to_string(frame + mas) + " " + evento + "\n";
  };
  // A session of two games cut in the middle of the second one's name entry.
  std::string tabla;
  const std::string sesion = Sesion(Golden("09_two_games.keys"), "", &tabla);
  const std::string segunda = sesion.substr(0, sesion.rfind('\n', sesion.rfind(" down 28\n")) + 1);
  struct Caso {
    std::string replay;
    int juegos;         // games printed
    std::string razon;  // the verdict's reason; "" when verified
    std::string error;  // the line on stderr
  } casos[] = {
      {replay, 1, "", ""},
      {hasta_enter, 1, "", ""},                   // at the ENTER, no quit
      {hasta_enter + en(1, "up 28"), 1, "", ""},  // at its release
      {hasta_enter + en(1, "up 28") + en(300, "down 2") + en(301, "up 2") + en(2000, "down 77"), 1,
       "", ""},  // the menu's keys and a new game after
      {hasta_enter + en(70000, "down 2"), 1, "", ""},
      {replay.substr(0, replay.rfind("quit")) + "quit\n", 1, "", ""},
      {segunda, 1, "", ""},
      {cuerpo, 0, "no-game", "no game in " + dir + "/r plays to the end of its name entry"},
      {"# basurix 0.9 data 00ff\n" + replay.substr(replay.find('\n') + 1), 0, "other-game",
       dir + "/r is a replay of basurix 0.9 data 00ff, not of basurix "},
      {"# table 123\n" + replay, 0, "not-a-replay", dir + "/r: line 1: bad table line"},
      {"\x89PNG\r\n\x1a\n garbage", 0, "not-a-replay", dir + "/r:1: bad retrace number"},
      {"", 0, "no-game", "no game in " + dir + "/r plays to the end of its name entry"},
  };
  for (const Caso& c : casos) {
    const process::Result s = Verificar(c.replay);
    EXPECT_EQ(s.status, c.razon.empty() ? 0 : 2) << c.error << s.err;
    std::istringstream lineas(s.out);
    std::string linea;
    int juegos = 0;
    nlohmann::json veredicto;
    while (std::getline(lineas, linea)) {
      veredicto = nlohmann::json::parse(linea, nullptr, false);
      if (veredicto.contains("game")) ++juegos;
    }
    EXPECT_EQ(juegos, c.juegos) << c.error << s.out;
    if (c.juegos && c.replay != segunda) {
      EXPECT_NE(s.out.find("\"name\":\"ABC\""), std::string::npos) << s.out;
    }
    EXPECT_EQ(veredicto.value("verdict", ""), c.razon.empty() ? "verified" : "refused") << s.out;
    EXPECT_EQ(veredicto.value("reason", ""), c.razon) << s.out;
    if (c.error.empty()) {
      EXPECT_EQ(s.err, "");
    } else {
      EXPECT_EQ(s.err.rfind("basurix: " + c.error, 0), 0u) << s.err;
      EXPECT_EQ(veredicto.value("error", "").rfind(c.error, 0), 0u) << s.out;
    }
  }
}

// The table a run starts with decides which games reach a name entry: a
// replay carries it. With a full table of better scores the game earns no
// row, and its name keys fall on the attract pages.
TEST_F(Verify, PlaysFromTheTableTheRunStartedWith) {
  std::string lleno;
  for (int i = 0; i < 5; ++i) lleno += std::string("MEJOR\0\0\0\0\0\x3f\x42\x0f\0", 14);  // 999999
  Write(dir + "/g.keys", replays::Script("ABC", 4, "30000"));
  std::string tabla;
  const std::string replay = Sesion(dir + "/g.keys", lleno, &tabla);
  EXPECT_EQ(tabla, lleno);
  const size_t linea = replay.find("# table ");
  ASSERT_NE(linea, std::string::npos);
  process::Result s = Verificar(replay);
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.out.find("\"game\""), std::string::npos) << s.out;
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
  const process::Result s = Verificar(cortado);
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("\"name\":\"CHEAT\""), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\"cheat\":true"), std::string::npos) << s.out;
}

// A verifying run writes nothing: no table in the player's directory or
// beside the data, whatever the replay saves.
TEST_F(Verify, WritesNothingButItsReport) {
  fs::copy(BASURIX_DATA_DIR, dir + "/data", fs::copy_options::recursive);
  fs::remove(dir + "/data/zampi.sco");
  const std::string replay = replays::Record(replays::Script("NADA", 3), dir);
  Write(dir + "/r", replay);
  const std::string home = dir + "/home";
  fs::create_directories(home);
  const process::Result s =
      process::Run({BASURIX_BINARY, "--data", dir + "/data", "--verify", dir + "/r"},
                        {{"HOME", home}, {"XDG_DATA_HOME", home + "/share"}});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_FALSE(fs::exists(dir + "/data/zampi.sco"));
  // Options that would write are refused.
  for (const char* opcion : {"--record", "--trace", "--scores"}) {
    const process::Result e = process::Run(
        {BASURIX_BINARY, "--data", dir + "/data", "--verify", dir + "/r", opcion, dir + "/x"});
    EXPECT_EQ(e.status, 2) << opcion;
    EXPECT_FALSE(fs::exists(dir + "/x")) << opcion;
  }
}

TEST_F(Verify, VersionNamesTheGameAndADigestOfItsData) {
  fs::copy(BASURIX_DATA_DIR, dir + "/data", fs::copy_options::recursive);
  auto version = [&](const std::string& data) {
    const process::Result s = process::Run({BASURIX_BINARY, "--data", data, "--version"});
    EXPECT_EQ(s.status, 0) << s.err;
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
  Write(dir + "/data/zampi.sco", std::string(70, 'x'));
  EXPECT_EQ(version(dir + "/data"), original);
  // One byte of one file is other data; so is a renamed file.
  std::string maze = Read(dir + "/data/polo.dat");
  maze[0] = maze[0] == '1' ? '0' : '1';
  Write(dir + "/data/polo.dat", maze);
  const std::string otra = version(dir + "/data");
  EXPECT_NE(otra, original);
  fs::rename(dir + "/data/polo.dat", dir + "/data/polo2.dat");
  EXPECT_NE(version(dir + "/data"), otra);
}

}  // namespace

namespace {

// The score server's verifier, as the server drives it: requests on stdin,
// verdicts (and the claimed game's own replay) on stdout.
struct Veredicto {
  nlohmann::json j;
  std::string replay;
};

std::vector<Veredicto> Trabajar(const std::string& dir, const std::string& limites,
                                const std::vector<std::tuple<std::string, int, std::string>>& pedidos,
                                std::string* version) {
  std::string entrada;
  for (const auto& p : pedidos)
    entrada += std::to_string(std::get<2>(p).size()) + " " + std::to_string(std::get<1>(p)) + " " +
               std::get<0>(p) + "\n" + std::get<2>(p);
  Write(dir + "/pedidos", entrada);
  const process::Result s = process::Run(
      {"/bin/sh", "-c", "exec \"$0\" --data \"$1\" --verify-worker \"$2\" < \"$3\"", BASURIX_BINARY,
       BASURIX_DATA_DIR, limites, dir + "/pedidos"});
  EXPECT_EQ(s.status, 0) << s.err;
  std::vector<Veredicto> v;
  size_t at = s.out.find('\n');
  *version = s.out.substr(0, at);
  while (at != std::string::npos && at + 1 < s.out.size()) {
    const size_t fin = s.out.find('\n', at + 1);
    Veredicto x;
    x.j = nlohmann::json::parse(s.out.substr(at + 1, fin - at - 1), nullptr, false);
    at = fin;
    if (x.j.contains("bytes")) {
      const size_t n = x.j["bytes"];
      x.replay = s.out.substr(at + 1, n);
      at += n;
    }
    v.push_back(x);
  }
  return v;
}

// The game a submission claims: the last finished one of that name and score,
// given back as its own replay, which verifies to that game alone; a claim no
// game makes is refused with the last game's words; a bound too small for
// the game (memory) is this side's failure. One worker verifies one request
// after another.
TEST_F(Verify, TheWorkerFindsTheClaimedGameAndKeepsItsBounds) {
  std::string tabla;
  const std::string sesion = Sesion(Golden("09_two_games.keys"), "", &tabla);
  Write(dir + "/s", sesion);
  const process::Result todo =
      process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--verify", dir + "/s"});
  std::istringstream lineas(todo.out);
  std::string l1, l2;
  std::getline(lineas, l1);
  std::getline(lineas, l2);
  const nlohmann::json uno = nlohmann::json::parse(l1), dos = nlohmann::json::parse(l2);
  const int s1 = uno["score"], s2 = dos["score"];
  std::string version;
  const auto v = Trabajar(dir, "30:60:512",
                          {{"UNO", s1, sesion},
                           {"DOS", s2, sesion},
                           {"DOS", s2 + 10, sesion},
                           {"OTRO", s2, sesion},
                           {"UNO", s1, "garbage"},
                           {"UNO", s1, sesion}},
                          &version);
  EXPECT_EQ(version + "\n",
            process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--version"}).out);
  ASSERT_EQ(v.size(), 6u);
  for (int i : {0, 1, 5}) {
    EXPECT_EQ(v[i].j["verdict"], "verified") << v[i].j;
    EXPECT_EQ(v[i].j["games"], 2) << v[i].j;
  }
  EXPECT_EQ(v[0].j["claimed"]["game"], 1);
  EXPECT_EQ(v[1].j["claimed"]["game"], 2);
  EXPECT_EQ(v[5].replay, v[0].replay);  // the same game, the same replay
  EXPECT_EQ(v[2].j["reason"], "other-score");
  EXPECT_EQ(v[2].j["error"], "other score: the replay's last game scores " + std::to_string(s2));
  EXPECT_EQ(v[3].j["reason"], "other-name");
  EXPECT_EQ(v[4].j["reason"], "not-a-replay");
  // Each game's own replay ends with that game, and verifies to it.
  for (int i : {0, 1}) {
    const process::Result s = Verificar(v[i].replay);
    EXPECT_EQ(s.status, 0) << s.err;
    std::istringstream w(s.out);
    std::vector<nlohmann::json> juegos;
    for (std::string linea; std::getline(w, linea);) {
      const nlohmann::json j = nlohmann::json::parse(linea);
      if (j.contains("game")) juegos.push_back(j);
    }
    ASSERT_EQ(juegos.size(), static_cast<size_t>(i + 1)) << s.out;
    EXPECT_EQ(juegos.back()["name"], i == 0 ? "UNO" : "DOS");
  }
#if !defined(BASURIX_ASAN)
  const auto memoria = Trabajar(dir, "30:60:1", {{"UNO", s1, sesion}, {"UNO", s1, sesion}}, &version);
  ASSERT_EQ(memoria.size(), 2u);
  for (const auto& m : memoria) EXPECT_EQ(m.j["verdict"], "failed") << m.j;
#endif
}

// A verdict is one line of ASCII whatever bytes its texts hold (a replay's
// names are the sender's): each byte stands for the character of its
// number, quotes and control bytes escaped; the keys in their order.
TEST(VerdictJson, OneLineOfAsciiWithEveryByte) {
  pc::Verdict claimed;
  claimed.games = 2;
  claimed.game.game = 2;
  claimed.game.name = "A\"B\\\xE9\n";
  claimed.game.score = 1234;
  claimed.game.frames = 5000000000ull;
  pc::Verdict refused;
  refused.verdict = "refused";
  refused.reason = "unreadable";
  refused.error = "r\x01: \xFF";
  for (const pc::Verdict* v : {&claimed, &refused}) {
    const std::string line = pc::VerdictJson(*v);
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x80) << line;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(j.begin().key(), "verdict") << line;
    if (v == &claimed) {
      EXPECT_EQ(line.rfind("{\"verdict\":\"verified\",\"games\":2,\"claimed\":{\"game\":2,", 0), 0u) << line;
      EXPECT_EQ(j["claimed"]["name"], "A\"B\\\u00e9\n");
      EXPECT_EQ(j["claimed"]["frames"], 5000000000ull);
      EXPECT_EQ(j["claimed"]["cheat"], false);
    } else {
      EXPECT_EQ(j["error"], "r\x01: \u00ff");
      EXPECT_FALSE(j.contains("games"));
    }
  }
}

}  // namespace
