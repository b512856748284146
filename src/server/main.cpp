// basurix-server: the world score table. Every score comes with the replay
// of its run; the server plays it again with its own game and data and keeps
// the score only when a game of the replay gives exactly that name and
// score, as one row for that game however the replay was written. Instances
// keep no state of their own but the rate limit: several on one PostgreSQL
// serve one table.
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "base/dirs.h"
#include "base/sanitizer.h"
#include "server/digest.h"
#include "server/http.h"
#include "server/page.h"
#include "server/ratelimit.h"
#include "server/store.h"
#include "server/verifier.h"

// Where the packages put the game and the web page.
#ifndef BASURIX_INSTALL_GAME
#define BASURIX_INSTALL_GAME "/usr/local/games/basurix"
#endif
#ifndef BASURIX_INSTALL_WEB
// Has to be a string literal, as kUsage joins it into its text at compile time.
#define BASURIX_INSTALL_WEB "/usr/local/share/basurix-server/web"
#endif

using nlohmann::json;

namespace {

// The defaults named here are plain text, so a change to those in Config or server::HttpLimits has
// to be made here as well.
const char kUsage[] =
    "usage: basurix-server [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...]\n"
    "                      [--game PATH] [--data DIR] [--web DIR] [--workers N] [--queue N]\n"
    "                      [--rate N] [--proxy] [--verify-seconds N] [--verify-cpu N]\n"
    "                      [--verify-memory MIB] [--connections N] [--per-client N]\n"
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
    "; --web '' or none there: the table has no links to watch a replay)\n"
    "  --workers N          replays verified at once (default: half the processors)\n"
    "  --queue N            replays waiting beyond those (default: twice the workers)\n"
    "  --rate N             submissions a minute from one client of this instance: an IPv4\n"
    "                       address or an IPv6 /64 (default 10; 0: no limit)\n"
    "  --proxy              behind a reverse proxy: the address is the last of X-Forwarded-For,\n"
    "                       and the proxy bounds the connections of each client\n"
    "  --verify-seconds N   wall time of one verification (default 60)\n"
    "  --verify-cpu N       CPU seconds of one verification (default 30)\n"
    "  --verify-memory MIB  address space of one verification (default 512; 0: no limit)\n"
    "  --connections N      connections open at once (default 20000)\n"
    "  --per-client N       connections open at once from one address (default 32; 0: no limit)\n";

struct Config {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string db, game, data, web;
  // 0 workers and a queue of -1 mean "not given", and main works them out; the queue cannot use 0
  // for that, since `--queue 0` is a valid choice.
  int workers = 0, queue = -1, rate = 10;
  // `web_given` tells `--web ''`, which turns the page off, from no --web at all, which makes main
  // look for one.
  bool proxy = false, web_given = false;
  server::Limits limits;
  server::HttpLimits http;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "basurix-server: %s\n", why.c_str());
  return 2;
}

// With the program's directory unknown, the bare name is left, which is then taken from the
// current directory.
std::string Beside(const char* name) {
  const std::string dir = base::ProgramDir();
  return dir.empty() ? name : dir + "/" + name;
}

// The whole string has to be a number, so "12x" fails at the x, and an empty one is refused apart
// because strtol would read it as 0. `*v` is written only on success, so a caller can put its
// default there first.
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
    // The one setting without a value, so it is handled before the check that another argument
    // follows.
    if (a == "--proxy") {
      c->proxy = true;
      continue;
    }
    if (i + 1 >= argc) {
      *error =
          a.rfind("--", 0) == 0 ? "option " + a + " needs a value" : "unknown argument '" + a + "'";
      return false;
    }
    // The next argument is the value whatever it looks like, even when it begins with two dashes.
    const std::string v = argv[++i];
    long n = 0;
    // Leaves the value in `n` for the branch that called it, or sets the error with the range that
    // the branch gave.
    auto number = [&](long lo, long hi) {
      if (Number(v, lo, hi, &n)) return true;
      *error = a + " wants " + std::to_string(lo) + ".." + std::to_string(hi) + ", not '" + v + "'";
      return false;
    };
    if (a == "--listen") {
      // An IPv6 host has colons of its own, so the last one marks the port. Brackets round the
      // host are taken off below, because getaddrinfo wants the bare address; main puts them back
      // when it prints the URL.
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos || !Number(v.substr(colon + 1), 0, 65535, &n)) {
        *error = "--listen wants HOST:PORT, not '" + v + "'";
        return false;
      }
      c->host = v.substr(0, colon);
      if (c->host.size() > 2 && c->host.front() == '[' && c->host.back() == ']')
        c->host = c->host.substr(1, c->host.size() - 2);
      c->port = static_cast<int>(n);
    } else if (a == "--db") {
      c->db = v;
    } else if (a == "--game") {
      c->game = v;
    } else if (a == "--data") {
      c->data = v;
    } else if (a == "--web") {
      c->web = v;
      c->web_given = true;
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
    } else if (a == "--connections") {
      if (!number(16, 1000000)) return false;
      c->http.connections = static_cast<unsigned>(n);
    } else if (a == "--per-client") {
      if (!number(0, 1000000)) return false;
      c->http.per_client = static_cast<unsigned>(n);
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

// Names as the game lets a player type them: digits and capitals, at most 8.
bool GameName(const std::string& s) {
  // An empty name passes, since the loop then has nothing to refuse.
  if (s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

void Reply(server::Response* res, int status, const json& body) {
  res->status = status;
  res->type = "application/json";
  res->body = body.dump();
}

// Returns nothing, like the handlers, so that `return Refuse(...)` can answer and leave in one
// statement. A `retry_after` of 0 leaves the header out.
void Refuse(server::Response* res, int status, const std::string& why, int retry_after = 0) {
  if (retry_after > 0) res->headers.emplace_back("Retry-After", std::to_string(retry_after));
  Reply(res, status, json{{"error", why}});
}

// The refusal of a replay, in the words a player reads.
std::string RefusalText(const server::Verdict& v) {
  std::string why = v.error;
  if (v.reason == "not-a-replay") {
    // 11 is the length of "the replay:", which the sentence built below says in its own words.
    // "the replay: bad line" ends as "did not finish: the replay is no record of keys: bad line".
    if (why.rfind("the replay:", 0) == 0) why.erase(0, 11);
    while (!why.empty() && why[0] == ' ') why.erase(0, 1);
    return "did not finish: the replay is no record of keys: " + why;
  }
  if (v.reason == "other-game") return "other version or data: " + why;
  if (v.reason == "no-game" || v.reason == "too-long") return "did not finish: " + why;
  return why;
}

// The best 1000 rows, read at most once a second (and after each row this
// instance adds): reads cost the table nothing however many come.
class TopCache {
 public:
  // The store is borrowed and has to outlive the cache.
  explicit TopCache(server::Store* store) : store_(store) {}
  std::vector<server::Entry> Top(size_t limit) {
    // Held through the read of the store as well: when the rows are too old, one thread reads them
    // and the others wait and share the result.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!read_ || now - at_ >= std::chrono::seconds(1)) {
      // Reads 1000 rows whatever `limit` is, so one cache serves every limit the API accepts. If
      // the store throws, the time and the flag stay as they were and the next call tries again.
      rows_ = store_->Top(1000);
      at_ = now;
      read_ = true;
    }
    // A copy, so the caller can go through the rows after the lock is released; a table shorter
    // than `limit` gives all it has.
    return std::vector<server::Entry>(rows_.begin(),
                                      rows_.begin() + static_cast<long>(std::min(limit, rows_.size())));
  }
  // Only drops the flag; the next call of Top does the reading.
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    read_ = false;
  }

 private:
  server::Store* store_;
  std::mutex mutex_;
  bool read_ = false;
  std::chrono::steady_clock::time_point at_;
  std::vector<server::Entry> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  Config c;
  std::string error;
  if (!ParseArgs(argc, argv, &c, &error)) return Fail(error);
  // Writing to a connection or pipe whose other end has closed then fails with an error and does
  // not end the process. The HTTP daemon is started with the option that leaves this signal to the
  // program.
  signal(SIGPIPE, SIG_IGN);
  // What the server was started with stays with it: none of it goes on to
  // the verifiers (its own descriptors are made close-on-exec).
  close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  // Beside this program (a build directory), else where the packages put them.
  if (c.game.empty())
    c.game =
        access(Beside("basurix").c_str(), X_OK) == 0 ? Beside("basurix") : BASURIX_INSTALL_GAME;
  // The first directory with an index.html wins. With none, `web` stays empty, which is no error:
  // the server runs without the page.
  if (!c.web_given) {
    for (const std::string& web : {Beside("web"), std::string(BASURIX_INSTALL_WEB)}) {
      struct stat st;
      if (stat((web + "/index.html").c_str(), &st) == 0) {
        c.web = web;
        break;
      }
    }
  }
  // A directory found above has just passed this test, so in practice it is a --web given by hand
  // that fails here.
  if (!c.web.empty()) {
    struct stat st;
    if (stat((c.web + "/index.html").c_str(), &st) != 0) return Fail("no web page in " + c.web);
  }
  if (c.db.empty()) {
    const std::string dir = base::DataHome();
    if (dir.empty()) return Fail("no HOME for the default table: give --db");
    std::error_code ec;
    // A directory that exists already makes this return false without an error, so `ec` is what
    // gets tested.
    std::filesystem::create_directories(dir, ec);
    if (ec) return Fail("cannot make " + dir + ": " + ec.message());
    c.db = "sqlite:" + dir + "/scores.db";
  }
  // hardware_concurrency may return 0, and one processor halves to 0: both give one worker. Eight
  // processors give 4 workers, and then a queue of 8.
  if (c.workers == 0) c.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
  if (c.queue < 0) c.queue = 2 * c.workers;
  // Behind a proxy every connection comes from the proxy.
  if (c.proxy) c.http.per_client = 0;
  // A submission holds its handler thread while its replay waits and is verified. The 8 threads
  // beyond the workers and the queue keep the table and the pages answering meanwhile: 4 workers
  // and a queue of 8 make 20 handlers.
  c.http.handlers = static_cast<unsigned>(c.workers + c.queue + 8);
#if defined(BASURIX_ASAN)
  c.limits.memory_mib = 0;  // an address-sanitizing game reserves terabytes of address space
#endif
  // The signals that stop the server are taken by the main thread alone.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Threads inherit this mask, so it has to be set before the verifier and the HTTP server start
  // theirs. A thread without it could take the signal, whose default action ends the process
  // without the orderly stop below.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // This server's game and data: a replay of any other is refused.
  std::vector<std::string> game = {c.game};
  if (!c.data.empty()) game.insert(game.end(), {"--data", c.data});
  server::Verifier verifier(game, c.limits, c.workers, c.queue);
  std::string version_line;
  if (!verifier.Start(&version_line, &error)) return Fail(error);
  char version[256], data[256];
  // 255 characters and the closing 0 fill each array. Both words have to be there, as submissions
  // are compared with them and new rows are stored with them.
  if (std::sscanf(version_line.c_str(), "basurix %255s data %255s", version, data) != 2)
    return Fail("the game says '" + version_line + "', not its version and data");

  std::unique_ptr<server::Store> store = server::OpenStore(c.db, &error);
  if (!store) return Fail(error);
  server::RateLimit rate(c.rate);
  TopCache top(store.get());
  const bool watch_links = !c.web.empty();

  // The checks go from cheap to costly: the rate, the shape of the body, the version and data, a
  // row already stored, and only then a verification.
  auto submit = [&](const server::Request& req, server::Response* res) {
    // Behind a proxy every request comes from it; the proxy names the client last.
    std::string from = req.remote;
    const std::string forwarded = req.Header("x-forwarded-for");
    // Without --proxy the header is ignored, since a client can write anything in it. With it, "a,
    // b" gives " b" and then "b": what stands before the last comma came with the request to the
    // proxy.
    if (c.proxy && !forwarded.empty()) {
      from = forwarded.substr(forwarded.find_last_of(',') == std::string::npos
                                  ? 0
                                  : forwarded.find_last_of(',') + 1);
      from.erase(0, from.find_first_not_of(' '));
    }
    // 0 lets the request through; another value is the wait sent as Retry-After. This comes before
    // the body is parsed, so malformed submissions count against the rate too.
    if (const int wait = rate.Take(from))
      return Refuse(res, 429, "too many submissions from this address", wait);
    // With exceptions turned off, bad JSON gives a discarded value, which is no object and so gets
    // the same 400.
    const json j = json::parse(req.body, nullptr, false);
    if (!j.is_object()) return Refuse(res, 400, "the body is no JSON object");
    for (const char* field : {"name", "version", "data", "replay"})
      if (!j.contains(field) || !j[field].is_string())
        return Refuse(res, 400, std::string("no ") + field + " string");
    // A number with a fraction or an exponent is no integer here. One too large for long long but
    // held as unsigned turns negative in the conversion, and the test against 0 refuses it.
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
      // A game's own replay sent again (as the game sends it): the row is
      // the answer, with no play.
      server::Entry stored;
      // Rows are stored under the digest of the replay the verifier gives back, so this finds a
      // row only when the body holds those very bytes. The same game written otherwise is
      // verified, and Add settles whether it has a row.
      if (store->Find(server::Sha256(replay), &stored) && stored.name == name &&
          stored.score == score)
        return Reply(res, 200, json{{"id", stored.id}, {"rank", store->Rank(stored)}});
      server::Verdict v;
      // False means that no place was free and nothing was verified, so `v` is not read.
      if (!verifier.Verify(replay, name, score, &v))
        return Refuse(res, 503, "every verifier is busy", 5);
      // A failure says nothing about the replay, so the client is told to try again and the cause
      // goes to the log. A refusal is a verdict on the replay and gets 422, with no Retry-After.
      if (v.kind == server::Verdict::kFailed) {
        std::fprintf(stderr, "basurix-server: verifier: %s (%s)\n", server::LogField(v.error).c_str(),
                     server::LogField(v.reason, 32).c_str());
        return Refuse(res, 503, "the replay could not be verified now", 5);
      }
      if (v.kind == server::Verdict::kRefused) return Refuse(res, 422, RefusalText(v));
      bool added = false;
      const server::Entry e =
          store->Add({name, static_cast<int32_t>(score), server::Sha256(v.replay), v.replay,
                      version, data},
                     &added);
      // Without a new row the cached table still stands, and the answer is 200 with the row that
      // was there, not 201.
      if (added) top.Forget();
      Reply(res, added ? 201 : 200, json{{"id", e.id}, {"rank", store->Rank(e)}});
    } catch (const server::Unavailable& e) {
      std::fprintf(stderr, "basurix-server: database: %s\n",
                   *e.what() ? server::LogField(e.what()).c_str() : "the connection was lost");
      Refuse(res, 503, "the table cannot be reached", 5);
    }
  };

  // Runs on several handler threads at once, so whatever it shares and changes needs its own lock,
  // as TopCache has.
  auto handle = [&](const server::Request& req, server::Response* res) {
    // HEAD takes the same path as GET; libmicrohttpd sends the headers and leaves the body out.
    const bool get = req.method == "GET" || req.method == "HEAD";
    try {
      if (req.path == "/api/v1/scores") {
        if (req.method == "POST") return submit(req, res);
        if (!get) return Refuse(res, 405, "GET or POST");
        // Stays 100 when the query has no limit, since Number writes only on success.
        long limit = 100;
        const auto l = req.params.find("limit");
        if (l != req.params.end() && !Number(l->second, 1, 1000, &limit))
          return Refuse(res, 400, "limit wants 1..1000");
        json scores = json::array();
        for (const server::Entry& e : top.Top(static_cast<size_t>(limit)))
          scores.push_back({{"id", e.id}, {"name", e.name}, {"score", e.score}, {"date", e.date}});
        return Reply(res, 200, json{{"scores", scores}});
      }
      static const std::string kReplays = "/api/v1/scores/";
      if (req.path.rfind(kReplays, 0) == 0) {
        // "/api/v1/scores/42/replay" leaves "42/replay", so the id is 42 and what follows has to
        // be exactly "/replay". A bare "/api/v1/scores/42" has no slash left and gets 404.
        const std::string rest = req.path.substr(kReplays.size());
        const size_t slash = rest.find('/');
        long id = 0;
        if (slash == std::string::npos || rest.substr(slash) != "/replay" ||
            !Number(rest.substr(0, slash), 1, LONG_MAX, &id))
          return Refuse(res, 404, "no such page");
        if (!get) return Refuse(res, 405, "GET");
        std::string replay;
        // Comes before the cache header is added, so a missing score is not answered with leave to
        // keep the 404 for 31536000 seconds, which is 365 days.
        if (!store->Replay(id, &replay)) return Refuse(res, 404, "no such score");
        // A stored replay never changes; it is sent whole (no ranges).
        res->headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
        res->type = "text/plain; charset=utf-8";
        res->body = std::move(replay);
        return;
      }
      // Every path from here on is read-only, so other methods get 405 even where no page exists.
      if (!get) return Refuse(res, 405, "GET");
      if (req.path == "/") {
        res->type = "text/html; charset=utf-8";
        res->body = server::TablePage(top.Top(100), watch_links);
        return;
      }
      // The slash in the prefix keeps out paths such as "/player". Dropping five characters turns
      // "/play/index.html" into "/index.html", and "/play" into an empty path.
      if (watch_links && (req.path == "/play" || req.path.rfind("/play/", 0) == 0))
        return server::WebFile(c.web, req.path.substr(5),
                               req.Header("accept-encoding").find("gzip") != std::string::npos,
                               res);
      Refuse(res, 404, "no such page");
    } catch (const server::Unavailable&) {
      Refuse(res, 503, "the table cannot be reached", 5);
    }
  };

  // Declared after all that the handlers capture by reference, so on a return it is destroyed
  // first, and its threads have ended before the store and the verifier go.
  server::HttpServer http;
  if (!http.Start(c.host, c.port, c.http, handle, &error)) return Fail(error);
  // A colon in the host means an IPv6 address, which needs brackets in a URL. The port printed is
  // the one really bound, which matters when port 0 was asked for.
  const bool v6 = c.host.find(':') != std::string::npos;
  std::fprintf(stderr,
               "basurix-server: basurix %s data %.12s, %s table, %d verifiers; on http://%s%s%s:%d/\n",
               version, data, c.db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", c.workers,
               v6 ? "[" : "", c.host.c_str(), v6 ? "]" : "", http.Port());
  std::fprintf(stderr, "basurix-server: %s\n",
               watch_links ? ("the web page from " + c.web + " at /play/").c_str()
                           : "no web page (--web DIR): the table shows no links to watch replays");
  int sig = 0;
  // Works because both signals are blocked: one that came during the start is still pending and is
  // taken here at once.
  sigwait(&stop_signals, &sig);
  // Returns after the queued requests have been handled, while the store and the verifier they use
  // still exist.
  http.Stop();
  return 0;
}
