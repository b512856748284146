// The world score server against SQLite and, where one is given
// (BASURIX_TEST_PG, which .ci/run provides), PostgreSQL: scores proven by
// their replays are kept and ranked, every other claim is refused with its
// code and reason, and the table and its page show what was kept.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sstream>
#include <string>
#include <thread>

#include "base/sanitizer.h"
#include "support/process.h"
#include "support/replays.h"
#include "support/server.h"

namespace fs = std::filesystem;
using nlohmann::json;
using replays::Write;
using replays::Read;

namespace {

struct Partida {
  std::string replay, name, version, data;
  long long score = 0;
  json Cuerpo() const {
    return {
        {"name", name}, {"score", score}, {"version", version}, {"data", data}, {"replay", replay}};
  }
};

std::string Version(const std::string& data) {
  return process::Run({BASURIX_BINARY, "--data", data, "--version"}).out;
}

// A scripted game recorded against `data`, with the claim its verifier makes.
Partida Jugar(const std::string& guion, const std::string& dir,
              const std::string& data = BASURIX_DATA_DIR) {
  fs::create_directories(dir);
  Partida p;
  p.replay = replays::Record(guion, dir, data);
  Write(dir + "/r", p.replay);
  const process::Result v =
      process::Run({BASURIX_BINARY, "--data", data, "--verify", dir + "/r"});
  EXPECT_EQ(v.status, 0) << v.err;
  const json j = json::parse(v.out.substr(0, v.out.find('\n')), nullptr, false);
  p.name = j.value("name", "");
  p.score = j.value("score", 0LL);
  std::istringstream version(Version(data));
  std::string basurix, palabra;
  version >> basurix >> p.version >> palabra >> p.data;
  EXPECT_EQ(basurix + palabra, "basurixdata");
  return p;
}

// The games every test submits, played once.
struct Juegos {
  Partida largo, corto, otros_datos, trampa;
  std::string cortado;  // the long one without its name entry's end
};
const Juegos& LosJuegos() {
  static Juegos* j = [] {
    auto* g = new Juegos;
    const std::string dir = ::testing::TempDir() + "juegos";
    fs::remove_all(dir);
    g->largo = Jugar(replays::Script("LARGO", 12), dir + "/largo");
    g->corto = Jugar(replays::Script("CORTO", 1), dir + "/corto");
    // The same keys on data where one maze differs.
    fs::copy(BASURIX_DATA_DIR, dir + "/datos", fs::copy_options::recursive);
    std::string maze = Read(dir + "/datos/desierto.dat");
    maze[maze.find('0')] = '1';
    Write(dir + "/datos/desierto.dat", maze);
    g->otros_datos = Jugar(replays::Script("LARGO", 12), dir + "/otros", dir + "/datos");
    // The cheat mode: K, M and P held on the menu, then a game cleared level
    // after level with the cheat key 4.
    g->trampa = Jugar(
        "440 down 37\n440 down 50\n440 down 25\n442 up 37\n442 up 50\n442 up 25\n445 down 2\n446 "
        "up 2\n"
        "1000 down 5\n3000 up 5\n3100 down 1\n3200 up 1\n9000 down 20\n9000 up 20\n9000 down 28\n",
        dir + "/trampa");
    const std::string& r = g->largo.replay;
    g->cortado = r.substr(0, r.rfind("down 28"));
    g->cortado = g->cortado.substr(0, g->cortado.rfind('\n') + 1);
    return g;
  }();
  return *j;
}

struct Respuesta {
  int status = 0;
  json body;
  std::string text, retry_after;
};

Respuesta Pedir(const std::string& url, const std::string& metodo, const std::string& path,
                const std::string& cuerpo = "", const httplib::Headers& cabeceras = {}) {
  httplib::Client c(url);
  c.set_read_timeout(120);
  auto res = metodo == "POST" ? c.Post(path.c_str(), cabeceras, cuerpo, "application/json")
                              : c.Get(path.c_str(), cabeceras);
  Respuesta r;
  if (!res) return r;
  r.status = res->status;
  r.text = res->body;
  r.body = json::parse(res->body, nullptr, false);
  r.retry_after = res->get_header_value("Retry-After");
  return r;
}

// ---- The stores ----------------------------------------------------------
// Each test gets a table of its own: a SQLite file in its directory, or a
// database of its own on the PostgreSQL given.
class Server : public ::testing::TestWithParam<std::string> {
 protected:
  std::string dir, db, pg_db;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string nombre = info->name();
    std::replace(nombre.begin(), nombre.end(), '/', '-');
    dir = ::testing::TempDir() + "server-" + std::to_string(getpid()) + "-" + nombre;
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (GetParam() == "sqlite") {
      db = "sqlite:" + dir + "/scores.db";
      return;
    }
    const char* pg = std::getenv("BASURIX_TEST_PG");
    if (!pg || !*pg) {
      if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
        FAIL() << "BASURIX_TEST_PG names no PostgreSQL (.ci/run starts one)";
      std::fprintf(stderr, "SKIPPED %s: no PostgreSQL (set BASURIX_TEST_PG, as .ci/run does)\n",
                   info->name());
      GTEST_SKIP() << "no PostgreSQL: BASURIX_TEST_PG is not set";
    }
    static std::atomic<int> n{0};
    pg_db = "basurix_test_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    pqxx::connection admin(pg);
    pqxx::nontransaction w(admin);
    w.exec("DROP DATABASE IF EXISTS " + pg_db);
    w.exec("CREATE DATABASE " + pg_db);
    db = std::string(pg).substr(0, std::string(pg).rfind('/') + 1) + pg_db;
  }

  void TearDown() override {
    for (auto& s : servers) s->Stop();
    servers.clear();
    if (!pg_db.empty()) {
      pqxx::connection admin(std::getenv("BASURIX_TEST_PG"));
      pqxx::nontransaction w(admin);
      w.exec("DROP DATABASE IF EXISTS " + pg_db);
    }
    fs::remove_all(dir);
  }

  std::string Start(std::vector<std::string> mas = {}) {
    servers.push_back(std::make_unique<test_server::Server>());
    std::vector<std::string> o = {"--db", db, "--data", BASURIX_DATA_DIR};
    o.insert(o.end(), mas.begin(), mas.end());
    const std::string log = dir + "/server" + std::to_string(servers.size()) + ".log";
    EXPECT_TRUE(servers.back()->Start(o, log)) << Read(log);
    return servers.back()->url;
  }

  std::vector<std::unique_ptr<test_server::Server>> servers;
};

TEST_P(Server, KeepsAndRanksTheScoresItsReplaysProve) {
  const Juegos& j = LosJuegos();
  ASSERT_NE(j.largo.score, j.corto.score);
  fs::create_directories(dir + "/web");
  Write(dir + "/web/index.html", "<title>BASURIX</title>");
  const std::string url = Start({"--web", dir + "/web"});
  const Respuesta a = Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump());
  ASSERT_EQ(a.status, 201) << a.text;
  EXPECT_EQ(a.body["rank"], 1);
  const Respuesta b = Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump());
  ASSERT_EQ(b.status, 201) << b.text;
  EXPECT_EQ(b.body["rank"], j.corto.score > j.largo.score ? 1 : 2);
  // The same replay again: stored once, the same answer.
  const Respuesta otra_vez = Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump());
  EXPECT_EQ(otra_vez.status, 200);
  EXPECT_EQ(otra_vez.body["id"], a.body["id"]);

  const Respuesta tabla = Pedir(url, "GET", "/api/v1/scores");
  ASSERT_EQ(tabla.status, 200);
  ASSERT_EQ(tabla.body["scores"].size(), 2u) << tabla.text;
  const json& mejor = tabla.body["scores"][0];
  const Partida& primero = j.largo.score > j.corto.score ? j.largo : j.corto;
  EXPECT_EQ(mejor["name"], primero.name);
  EXPECT_EQ(mejor["score"], primero.score);
  const std::string fecha = mejor["date"];  // 2024-01-31T23:59:59Z
  EXPECT_EQ(fecha.size(), 20u) << fecha;
  std::string forma = fecha;
  for (char& c : forma) c = std::isdigit(static_cast<unsigned char>(c)) ? '9' : c;
  EXPECT_EQ(forma, "9999-99-99T99:99:99Z");
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores?limit=1").body["scores"].size(), 1u);
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores?limit=0").status, 400);

  // Each replay as it was sent; the page links each row to watching it.
  const std::string id = std::to_string(a.body["id"].get<long long>());
  const Respuesta replay = Pedir(url, "GET", "/api/v1/scores/" + id + "/replay");
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.text, j.largo.replay);
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores/999999/replay").status, 404);
  const Respuesta pagina = Pedir(url, "GET", "/");
  EXPECT_EQ(pagina.status, 200);
  EXPECT_NE(pagina.text.find(">LARGO<"), std::string::npos);
  EXPECT_NE(pagina.text.find(">CORTO<"), std::string::npos);
  EXPECT_NE(pagina.text.find("href=\"/play/?replay=/api/v1/scores/" + id + "/replay\""),
            std::string::npos);
  EXPECT_EQ(Pedir(url, "GET", "/play/").text, "<title>BASURIX</title>");
  EXPECT_EQ(Pedir(url, "GET", "/play/../scores.db").status, 404);
  // Without a web page the rows have no link to one.
  const Respuesta sin_web = Pedir(Start({"--web", ""}), "GET", "/");
  EXPECT_NE(sin_web.text.find(">LARGO<"), std::string::npos);
  EXPECT_EQ(sin_web.text.find("href=\"/play"), std::string::npos);
}

TEST_P(Server, RefusesWhatTheReplayDoesNotProveWithItsReason) {
  const Juegos& j = LosJuegos();
  const std::string url = Start({"--rate", "0"});
  auto con = [&](const char* campo, json valor) {
    json c = j.largo.Cuerpo();
    c[campo] = valor;
    return c.dump();
  };
  const struct {
    std::string cuerpo;
    int status;
    std::string error;
  } casos[] = {
      {con("score", j.largo.score + 10), 422,
       "other score: the replay's last game scores " + std::to_string(j.largo.score)},
      {con("name", "OTRO"), 422, "other name: the replay's last game was named 'LARGO'"},
      {con("replay", j.cortado), 422,
       "did not finish: no game in the replay plays to the end of its name entry"},
      {j.otros_datos.Cuerpo().dump(), 422, "other data: this server's data is " + j.largo.data},
      {con("data", j.otros_datos.data), 422, "other data: "},
      {con("version", "0.0.1"), 422, "other version: this server plays basurix " + j.largo.version},
      // Claiming this server's data for a replay of other data.
      {[&] {
         json c = j.otros_datos.Cuerpo();
         c["data"] = j.largo.data;
         return c.dump();
       }(),
       422,
       "other version or data: the replay is a replay of basurix " + j.largo.version + " data " +
           j.otros_datos.data},
      {con("replay",
           "\x7f"
           "ELF garbage\n\x01\x02"),
       422, "did not finish: the replay is no record of keys: 1: bad retrace number"},
      {j.trampa.Cuerpo().dump(), 422, "played in the cheat mode"},
      {"{\"name\": \"LARGO\", \"score\": 1", 400, "the body is no JSON object"},
      {"[1, 2, 3]", 400, "the body is no JSON object"},
      {con("name", "largo"), 400, "a name is up to 8 digits and capital letters"},
      {con("name", "NUEVELETR"), 400, "a name is up to 8 digits and capital letters"},
      {con("score", -1), 400, "no score from 0 to 2147483647"},
      {con("replay", 7), 400, "no replay string"},
  };
  for (const auto& c : casos) {
    const Respuesta r = Pedir(url, "POST", "/api/v1/scores", c.cuerpo);
    EXPECT_EQ(r.status, c.status) << c.error << "\n" << r.text;
    EXPECT_EQ(r.body.value("error", "").rfind(c.error, 0), 0u) << r.text;
  }
  // Over 4 MiB: refused before it is read.
  const Respuesta grande =
      Pedir(url, "POST", "/api/v1/scores", con("replay", std::string(4u << 20, '1')));
  EXPECT_EQ(grande.status, 413);
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores").body["scores"].size(), 0u);
  // None of it reached the log: no replay, no body.
  const std::string log = Read(dir + "/server1.log");
  EXPECT_EQ(log.find("down 28"), std::string::npos);
  EXPECT_EQ(log.find("LARGO"), std::string::npos);
}

TEST_P(Server, TurnsAwayFloodsAndWhatItHasNoTimeFor) {
  const Juegos& j = LosJuegos();
  // Two a minute from one address.
  std::string url = Start({"--rate", "2"});
  EXPECT_EQ(Pedir(url, "POST", "/api/v1/scores", "x").status, 400);
  EXPECT_EQ(Pedir(url, "POST", "/api/v1/scores", "x").status, 400);
  const Respuesta tercero = Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump());
  EXPECT_EQ(tercero.status, 429);
  EXPECT_GE(std::atoi(tercero.retry_after.c_str()), 1) << tercero.text;
  EXPECT_LE(std::atoi(tercero.retry_after.c_str()), 30);
  // Behind a proxy, the address it names counts; without --proxy the header
  // is anyone's to write and counts for nothing.
  const std::string tras_proxy = Start({"--rate", "1", "--proxy"});
  auto desde = [&](const std::string& u, const char* quien) {
    return Pedir(u, "POST", "/api/v1/scores", "x",
                 {{"X-Forwarded-For", std::string("10.0.0.9, ") + quien}})
        .status;
  };
  EXPECT_EQ(desde(tras_proxy, "192.0.2.1"), 400);
  EXPECT_EQ(desde(tras_proxy, "192.0.2.2"), 400);
  EXPECT_EQ(desde(tras_proxy, "192.0.2.1"), 429);
  EXPECT_EQ(desde(url, "192.0.2.3"), 429);

  // One verifier, no queue, and a game whose verifier takes three seconds to
  // find a replay too long: the first keeps it busy, the second finds no room.
  Write(dir + "/lento",
           "#!/bin/sh\ncase \" $* \" in *' --verify-worker '*) ;; *) exec " BASURIX_BINARY
           " \"$@\";; esac\n" BASURIX_BINARY " --data " BASURIX_DATA_DIR " --version\n"
           "read pedido; sleep 3\n"
           "echo '{\"verdict\":\"refused\",\"reason\":\"too-long\",\"error\":\"the replay "
           "takes more than 2 s of CPU to verify\"}'\nexec sleep 60\n");
  fs::permissions(dir + "/lento", fs::perms::owner_all);
  url = Start({"--workers", "1", "--queue", "0", "--rate", "0", "--game", dir + "/lento"});
  Respuesta primero;
  std::thread t([&] { primero = Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Respuesta segundo = Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump());
  t.join();
  EXPECT_EQ(segundo.status, 503) << segundo.text;
  EXPECT_EQ(segundo.retry_after, "5");
  EXPECT_EQ(primero.status, 422);
  EXPECT_EQ(primero.body.value("error", ""),
            "did not finish: the replay takes more than 2 s of CPU to verify");
}

// A failure on this side is never the replay's: 503 with Retry-After, and
// the game keeps the score to send again. The replay is a good one each time.
TEST_P(Server, AnswersItsOwnFailuresWith503) {
  const Juegos& j = LosJuegos();
  const std::string bin = BASURIX_BINARY;
  // A verifier that ends on its first replay, and one that says nonsense.
  Write(dir + "/muere", "#!/bin/sh\ncase \" $* \" in *' --verify-worker '*) ;; *) exec " + bin +
                               " \"$@\";; esac\n" + bin + " --data " BASURIX_DATA_DIR
                               " --version\nread pedido; exit 1\n");
  Write(dir + "/dice", "#!/bin/sh\ncase \" $* \" in *' --verify-worker '*) ;; *) exec " + bin +
                              " \"$@\";; esac\n" + bin + " --data " BASURIX_DATA_DIR
                              " --version\nread pedido; echo 'basurix: 42'; exec sleep 60\n");
  for (const char* f : {"/muere", "/dice"}) fs::permissions(dir + f, fs::perms::owner_all);
  std::vector<std::vector<std::string>> casos = {
      {"--game", dir + "/muere"},
      {"--game", dir + "/dice"},
  };
#if !defined(BASURIX_ASAN)
  // An address-sanitizing server bounds no address space, so only a plain
  // build can run out of it.
  casos.push_back({"--verify-memory", "1"});  // too little for the game to start
#endif
  for (const auto& caso : casos) {
    std::vector<std::string> o = {"--rate", "0", "--workers", "1"};
    o.insert(o.end(), caso.begin(), caso.end());
    const std::string url = Start(o);
    const Respuesta r = Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump());
    EXPECT_EQ(r.status, 503) << caso[0] << " " << caso[1] << ": " << r.text;
    EXPECT_EQ(r.retry_after, "5") << caso[1];
    // And the server goes on: the next replay is answered the same way.
    EXPECT_EQ(Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump()).status, 503)
        << caso[1];
    servers.back()->Stop();
  }
}

// One game is one row: the replay of a game sent again in any spelling (a
// comment, CRLF, leading zeros, hex scan codes, tabs, blank lines, no
// `# keys` line for the keys the game starts with, the session's keys after
// the game) is the same game, answered 200 with the first id; the row keeps
// the game's own replay, which plays to that game. A NUL in a comment is
// kept by neither store nor lost: the game as played has none.
TEST_P(Server, KeepsOneRowForOneGameInAnySpelling) {
  const Juegos& j = LosJuegos();
  const std::string url = Start({"--rate", "0"});
  const Respuesta primera = Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump());
  ASSERT_EQ(primera.status, 201) << primera.text;
  const std::string& r = j.largo.replay;
  auto cada_linea = [&](const std::function<std::string(const std::string&)>& f) {
    std::string out, linea;
    std::istringstream in(r);
    while (std::getline(in, linea)) out += f(linea);
    return out;
  };
  auto eventos = [&](const std::function<std::string(const std::string&, const std::string&,
                                                     const std::string&)>& f) {
    return cada_linea([&](const std::string& l) {
      std::istringstream w(l);
      std::string retrace, que, codigo;
      w >> retrace >> que >> codigo;
      if (l[0] == '#' || que == "quit") return l + "\n";
      return f(retrace, que, codigo);
    });
  };
  std::string sin_keys = r;
  sin_keys.erase(sin_keys.find("# keys"), sin_keys.find('\n', sin_keys.find("# keys")) + 1 -
                                               sin_keys.find("# keys"));
  const std::string sin_quit = r.substr(0, r.rfind('\n', r.size() - 2) + 1);
  const std::string otras[] = {
      "# a comment\n" + r,
      cada_linea([](const std::string& l) { return l + "\r\n"; }),
      eventos([](const std::string& t, const std::string& q, const std::string& c) {
        return "000" + t + " " + q + " " + c + "\n";
      }),
      eventos([](const std::string& t, const std::string& q, const std::string& c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02x", std::atoi(c.c_str()));
        return t + " " + q + " " + hex + "\n";
      }),
      eventos([](const std::string& t, const std::string& q, const std::string& c) {
        return t + "\t" + q + "\t\t" + c + "   # \n\n";
      }),
      sin_keys,
      sin_quit + "99000 down 2\n99001 up 2\n99100 quit\n",
      std::string("#\0\n", 3) + r,
  };
  for (const std::string& otra : otras) {
    json c = j.largo.Cuerpo();
    c["replay"] = otra;
    const Respuesta a = Pedir(url, "POST", "/api/v1/scores", c.dump());
    EXPECT_EQ(a.status, 200) << a.text << "\n" << otra;
    EXPECT_EQ(a.body["id"], primera.body["id"]) << otra;
  }
  const Respuesta tabla = Pedir(url, "GET", "/api/v1/scores");
  EXPECT_EQ(tabla.body["scores"].size(), 1u) << tabla.text;
  const std::string id = std::to_string(primera.body["id"].get<long long>());
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores/" + id + "/replay").text, r);

  // A game first sent in another spelling: the row keeps the game's own
  // replay, and the replay as the game wrote it is that row.
  json c = j.corto.Cuerpo();
  c["replay"] = std::string("#\0\n", 3) + j.corto.replay;
  const Respuesta nul = Pedir(url, "POST", "/api/v1/scores", c.dump());
  ASSERT_EQ(nul.status, 201) << nul.text;
  const std::string guardada = Pedir(url, "GET", "/api/v1/scores/" +
                                                     std::to_string(nul.body["id"].get<long long>()) +
                                                     "/replay")
                                   .text;
  EXPECT_EQ(guardada, j.corto.replay);
  const Respuesta otra_vez = Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump());
  EXPECT_EQ(otra_vez.status, 200);
  EXPECT_EQ(otra_vez.body["id"], nul.body["id"]);
}

// The same game sent at once to two instances on one database, by several
// clients in two spellings: one row, one 201, every answer its id.
TEST_P(Server, StoresAGameOnceUnderConcurrentResends) {
  const Juegos& j = LosJuegos();
  const std::string urls[2] = {Start({"--rate", "0"}), Start({"--rate", "0"})};
  json crlf = j.largo.Cuerpo();
  std::string r;
  for (char ch : j.largo.replay) r += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  crlf["replay"] = r;
  const std::string cuerpos[2] = {j.largo.Cuerpo().dump(), crlf.dump()};
  std::vector<Respuesta> respuestas(12);
  std::vector<std::thread> t;
  for (size_t i = 0; i < respuestas.size(); ++i)
    t.emplace_back([&, i] {
      respuestas[i] = Pedir(urls[i % 2], "POST", "/api/v1/scores", cuerpos[(i / 2) % 2]);
    });
  for (auto& h : t) h.join();
  int nuevas = 0;
  for (const Respuesta& a : respuestas) {
    ASSERT_TRUE(a.status == 200 || a.status == 201) << a.status << " " << a.text;
    nuevas += a.status == 201;
    EXPECT_EQ(a.body["id"], respuestas[0].body["id"]);
    EXPECT_EQ(a.body["rank"], 1);
  }
  EXPECT_EQ(nuevas, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Pedir(urls[0], "GET", "/api/v1/scores").body["scores"].size(), 1u);
}

// The table outlives the server, and several servers on one database
// serve one table.
TEST_P(Server, TheTableIsTheDatabasesNotTheServers) {
  const Juegos& j = LosJuegos();
  std::string url = Start();
  ASSERT_EQ(Pedir(url, "POST", "/api/v1/scores", j.largo.Cuerpo().dump()).status, 201);
  servers.back()->Stop();
  url = Start();
  const std::string otra = Start();
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores").body["scores"].size(), 1u);
  ASSERT_EQ(Pedir(otra, "POST", "/api/v1/scores", j.corto.Cuerpo().dump()).status, 201);
  EXPECT_EQ(Pedir(otra, "GET", "/api/v1/scores").body["scores"].size(), 2u);
  // Another instance reads the table at most once a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Pedir(url, "GET", "/api/v1/scores").body["scores"].size(), 2u);
  EXPECT_EQ(Pedir(url, "POST", "/api/v1/scores", j.corto.Cuerpo().dump()).status, 200);
}

// With no --db, one command serves: the table is made in the player's data
// directory, and the directories on the way.
TEST(ServerAlone, KeepsItsTableInTheDataDirectoryByDefault) {
  const std::string xdg = ::testing::TempDir() + "solo/nueva/share";
  fs::remove_all(::testing::TempDir() + "solo");
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  test_server::Server s;
  ASSERT_TRUE(s.Start({"--data", BASURIX_DATA_DIR}, ::testing::TempDir() + "solo.log"))
      << Read(::testing::TempDir() + "solo.log");
  EXPECT_EQ(Pedir(s.url, "GET", "/api/v1/scores").text, "{\"scores\":[]}");
  EXPECT_TRUE(fs::exists(xdg + "/basurix/scores.db"));
  s.Stop();
  fs::remove_all(::testing::TempDir() + "solo");
}

INSTANTIATE_TEST_SUITE_P(Stores, Server, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& store) { return store.param; });

}  // namespace
