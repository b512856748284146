// basurix-server: the world score table. Every score comes with the replay
// of its run; the server plays it again with its own game and data and keeps
// the score only when the replay's last game gives exactly that name and
// score. Instances keep no state of their own: several on one PostgreSQL
// serve one table.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/digest.h"
#include "server/page.h"
#include "server/ratelimit.h"
#include "server/store.h"
#include "server/verifier.h"

// Where the packages put the game and the web page.
#ifndef BASURIX_INSTALL_GAME
#define BASURIX_INSTALL_GAME "/usr/local/games/basurix"
#endif
#ifndef BASURIX_INSTALL_WEB
#define BASURIX_INSTALL_WEB "/usr/local/share/basurix-server/web"
#endif

using nlohmann::json;

namespace {

constexpr size_t kMaxBody = 4u << 20;

const char kUsage[] =
    "usage: basurix-server [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...]\n"
    "                      [--game PATH] [--data DIR] [--web DIR] [--workers N] [--queue N]\n"
    "                      [--rate N] [--proxy] [--verify-seconds N] [--verify-cpu N] "
    "[--verify-memory MIB]\n"
    "\n"
    "  --listen HOST:PORT   where to serve (default 127.0.0.1:8080)\n"
    "  --db URL             the table: sqlite:PATH (default: scores.db in $XDG_DATA_HOME/basurix)\n"
    "                       or postgresql://USER@HOST:PORT/DB\n"
    "  --game PATH          the game that verifies (default: basurix beside this program,\n"
    "                       else " BASURIX_INSTALL_GAME
    ")\n"
    "  --data DIR           the game's data (default: where the game finds it)\n"
    "  --web DIR            the web page, served at /play/ (default: web/ beside this program,\n"
    "                       else " BASURIX_INSTALL_WEB
    ")\n"
    "  --workers N          replays verified at once (default: half the processors)\n"
    "  --queue N            replays waiting beyond those (default: twice the workers)\n"
    "  --rate N             submissions a minute from one client: an IPv4 address or an\n"
    "                       IPv6 /64 (default 10; 0: no limit)\n"
    "  --proxy              behind a reverse proxy: the address is the last of X-Forwarded-For\n"
    "  --verify-seconds N   wall time of one verification (default 60)\n"
    "  --verify-cpu N       CPU seconds of one verification (default 30)\n"
    "  --verify-memory MIB  address space of one verification (default 512; 0: no limit)\n";

struct Config {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string db, game, data, web;
  int workers = 0, queue = -1, rate = 10;
  bool proxy = false;
  server::Limits limits;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix-server: %s\n", why.c_str());
  return 2;
}

std::string Beside(const char* name) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return name;
  std::string dir(exe, static_cast<size_t>(n));
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

bool Number(const std::string& s, long lo, long hi, long* v) {
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || n < lo || n > hi) return false;
  *v = n;
  return true;
}

bool ParseArgs(int argc, char** argv, Config* c, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (a == "--proxy") {
      c->proxy = true;
      continue;
    }
    if (i + 1 >= argc) {
      *error =
          a.rfind("--", 0) == 0 ? "option " + a + " needs a value" : "unknown argument '" + a + "'";
      return false;
    }
    const std::string v = argv[++i];
    long n = 0;
    auto number = [&](long lo, long hi) {
      if (Number(v, lo, hi, &n)) return true;
      *error = a + " wants " + std::to_string(lo) + ".." + std::to_string(hi) + ", not '" + v + "'";
      return false;
    };
    if (a == "--listen") {
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos || !Number(v.substr(colon + 1), 0, 65535, &n)) {
        *error = "--listen wants HOST:PORT, not '" + v + "'";
        return false;
      }
      c->host = v.substr(0, colon);
      c->port = static_cast<int>(n);
    } else if (a == "--db") {
      c->db = v;
    } else if (a == "--game") {
      c->game = v;
    } else if (a == "--data") {
      c->data = v;
    } else if (a == "--web") {
      c->web = v;
    } else if (a == "--workers") {
      if (!number(1, 256)) return false;
      c->workers = static_cast<int>(n);
    } else if (a == "--queue") {
      if (!number(0, 4096)) return false;
      c->queue = static_cast<int>(n);
    } else if (a == "--rate") {
      if (!number(0, 1000000)) return false;
      c->rate = static_cast<int>(n);
    } else if (a == "--verify-seconds") {
      if (!number(1, 3600)) return false;
      c->limits.wall_seconds = static_cast<unsigned>(n);
    } else if (a == "--verify-cpu") {
      if (!number(1, 3600)) return false;
      c->limits.cpu_seconds = static_cast<unsigned>(n);
    } else if (a == "--verify-memory") {
      if (!number(0, 1 << 20)) return false;
      c->limits.memory_mib = static_cast<unsigned>(n);
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

// Names as the game lets a player type them: digits and capitals, at most 8.
bool GameName(const std::string& s) {
  if (s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why, int retry_after = 0) {
  if (retry_after > 0) res.set_header("Retry-After", std::to_string(retry_after));
  Reply(res, status, json{{"error", why}});
}

}  // namespace

int main(int argc, char** argv) {
  Config c;
  std::string error;
  if (!ParseArgs(argc, argv, &c, &error)) return Fail(error);
  signal(SIGPIPE, SIG_IGN);
  // Beside this program (a build directory), else where the packages put them.
  if (c.game.empty())
    c.game =
        access(Beside("basurix").c_str(), X_OK) == 0 ? Beside("basurix") : BASURIX_INSTALL_GAME;
  if (c.web.empty()) {
    for (const std::string& web : {Beside("web"), std::string(BASURIX_INSTALL_WEB)}) {
      struct stat st;
      if (stat(web.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        c.web = web;
        break;
      }
    }
  }
  if (c.db.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string dir = xdg && xdg[0] == '/'     ? std::string(xdg) + "/basurix"
                      : home && home[0] == '/' ? std::string(home) + "/.local/share/basurix"
                                               : "";
    if (dir.empty()) return Fail("no HOME for the default table: give --db");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Fail("cannot make " + dir + ": " + ec.message());
    c.db = "sqlite:" + dir + "/scores.db";
  }
  if (c.workers == 0) c.workers = std::max(1u, std::thread::hardware_concurrency() / 2);
  if (c.queue < 0) c.queue = 2 * c.workers;
#if defined(__SANITIZE_ADDRESS__)
  c.limits.memory_mib = 0;  // an address-sanitizing game reserves terabytes of address space
#endif

  // This server's game and data: a replay of any other is refused.
  std::vector<std::string> game = {c.game};
  if (!c.data.empty()) game.insert(game.end(), {"--data", c.data});
  std::vector<std::string> ask = game;
  ask.push_back("--version");
  std::string version_line;
  if (!server::Capture(ask, &version_line, &error)) return Fail(error);
  char version[256], data[256];
  if (std::sscanf(version_line.c_str(), "basurix %255s data %255s", version, data) != 2)
    return Fail("the game says '" + version_line + "', not its version and data");

  std::unique_ptr<server::Store> store = server::OpenStore(c.db, &error);
  if (!store) return Fail(error);
  server::Verifier verifier(game, c.limits, c.workers, c.queue);
  server::RateLimit rate(c.rate);

  httplib::Server http;
  http.new_task_queue = [&] {
    return new httplib::ThreadPool(static_cast<size_t>(c.workers + c.queue + 8));
  };
  // The library's default also sets SO_REUSEPORT, which would let a second
  // server share a port in use instead of saying so.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_payload_max_length(kMaxBody);
  http.set_read_timeout(30);
  http.set_write_timeout(30);
  // One line a request; never a body.
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(),
                 req.path.c_str(), res.status);
  });

  http.Post("/api/v1/scores", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > kMaxBody) return Refuse(res, 413, "the submission is larger than 4 MiB");
    // Behind a proxy every request comes from it; the proxy names the client last.
    std::string from = req.remote_addr;
    if (c.proxy && req.has_header("X-Forwarded-For")) {
      from = req.get_header_value("X-Forwarded-For");
      from.erase(0, from.find_last_of(',') == std::string::npos ? 0 : from.find_last_of(',') + 1);
      from.erase(0, from.find_first_not_of(' '));
    }
    if (const int wait = rate.Take(from))
      return Refuse(res, 429, "too many submissions from this address", wait);
    const json j = json::parse(req.body, nullptr, false);
    if (!j.is_object()) return Refuse(res, 400, "the body is no JSON object");
    for (const char* field : {"name", "version", "data", "replay"})
      if (!j.contains(field) || !j[field].is_string())
        return Refuse(res, 400, std::string("no ") + field + " string");
    if (!j.contains("score") || !j["score"].is_number_integer() ||
        j["score"].get<long long>() < 0 || j["score"].get<long long>() > INT32_MAX)
      return Refuse(res, 400, "no score from 0 to 2147483647");
    const std::string name = j["name"], replay = j["replay"];
    const long long score = j["score"];
    if (!GameName(name)) return Refuse(res, 400, "a name is up to 8 digits and capital letters");
    if (j["version"] != version)
      return Refuse(res, 422, std::string("other version: this server plays basurix ") + version);
    if (j["data"] != data)
      return Refuse(res, 422, std::string("other data: this server's data is ") + data);
    try {
      server::NewEntry e{name, static_cast<int32_t>(score), server::Sha256(replay), replay, version,
                         data};
      // A replay stored already was verified already: the answer is the same.
      server::Entry stored;
      server::Verdict v;
      if (store->Find(e.replay_sha, &stored)) {
        v.finished = true;
        v.name = stored.name;
        v.score = stored.score;
      } else if (!verifier.Verify(replay, &v)) {
        return Refuse(res, 503, "every verifier is busy", 5);
      }
      if (!v.finished) return Refuse(res, 422, v.other_game ? v.why : "did not finish: " + v.why);
      if (v.cheat) return Refuse(res, 422, "played in the cheat mode");
      if (v.score != score)
        return Refuse(res, 422,
                      "other score: the replay's last game scores " + std::to_string(v.score));
      if (v.name != name)
        return Refuse(res, 422, "other name: the replay's last game was named '" + v.name + "'");
      bool added = false;
      const server::Entry s = store->Add(e, &added);
      Reply(res, added ? 201 : 200, json{{"id", s.id}, {"rank", store->Rank(s)}});
    } catch (const server::Unavailable& e) {
      std::fprintf(stderr, "basurix-server: database: %s\n",
                   *e.what() ? e.what() : "the connection was lost");
      Refuse(res, 503, "the table cannot be reached", 5);
    }
  });

  http.Get("/api/v1/scores", [&](const httplib::Request& req, httplib::Response& res) {
    long limit = 100;
    if (req.has_param("limit") && !Number(req.get_param_value("limit"), 1, 1000, &limit))
      return Refuse(res, 400, "limit wants 1..1000");
    try {
      json scores = json::array();
      for (const server::Entry& e : store->Top(static_cast<int>(limit)))
        scores.push_back({{"id", e.id}, {"name", e.name}, {"score", e.score}, {"date", e.date}});
      Reply(res, 200, json{{"scores", scores}});
    } catch (const server::Unavailable&) {
      Refuse(res, 503, "the table cannot be reached", 5);
    }
  });

  http.Get(R"(/api/v1/scores/(\d{1,18})/replay)",
           [&](const httplib::Request& req, httplib::Response& res) {
             try {
               std::string replay;
               if (!store->Replay(std::stoll(req.matches[1]), &replay))
                 return Refuse(res, 404, "no such score");
               // A stored replay never changes.
               res.set_header("Cache-Control", "public, max-age=31536000, immutable");
               res.set_content(replay, "text/plain; charset=utf-8");
             } catch (const server::Unavailable&) {
               Refuse(res, 503, "the table cannot be reached", 5);
             }
           });

  http.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    try {
      res.set_content(server::TablePage(store->Top(100)), "text/html; charset=utf-8");
    } catch (const server::Unavailable&) {
      Refuse(res, 503, "the table cannot be reached", 5);
    }
  });
  if (!c.web.empty() && !http.set_mount_point("/play", c.web)) return Fail("cannot serve " + c.web);

  if (c.port == 0) {
    c.port = http.bind_to_any_port(c.host);
    if (c.port < 0) return Fail("cannot listen on " + c.host);
  } else if (!http.bind_to_port(c.host, c.port)) {
    return Fail("cannot listen on " + c.host + ":" + std::to_string(c.port));
  }
  std::fprintf(stderr,
               "basurix-server: basurix %s data %.12s, %s table, %d verifiers; on http://%s:%d/\n",
               version, data, c.db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", c.workers,
               c.host.c_str(), c.port);
  static httplib::Server* running = &http;
  signal(SIGTERM, [](int) { running->stop(); });
  signal(SIGINT, [](int) { running->stop(); });
  http.listen_after_bind();
  return 0;
}
