// server_load: real replays of scripted games sent by several clients at once
// to one or more score servers, bounded in count and time. It prints the
// verified submissions a second, the latency (p50, p99) and the share of
// 503s; with --retry each submission is sent again (to the next server)
// until a server has answered it, and the answers are listed for a check.
//   server_load --make N --dir DIR              make N replays of different lengths
//   server_load --dir DIR --servers URL[,URL] [--clients N] [--seconds S]
//               [--retry] [--accepted FILE] [--pace PER_SECOND] [--game PATH]
//   (--game: the game whose version and verdicts the submissions claim)
//   server_load --get URL                       the status of a GET
// A 503 without Retry-After counts as an answer of another kind.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/digest.h"
#include "support/process.h"
#include "support/replays.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A name of its own for every replay: digits and capitals.
std::string NameOf(int i) {
  static const char kLetras[] = "QWERTYUIOPASDFGHJKLZXCVBNM3456789";
  std::string n;
  for (int k = i + 1; k > 0; k /= 33) n += kLetras[k % 33];
  return n;
}

int Make(int n, const std::string& dir) {
  fs::create_directories(dir);
  std::atomic<int> next{0}, failed{0};
  std::vector<std::thread> t;
  for (int w = 0; w < 8; ++w)
    t.emplace_back([&] {
      for (int i; (i = next++) < n;) {
        const std::string work = dir + "/work" + std::to_string(i);
        fs::create_directories(work);
        // From one turn to thirty: games of different lengths.
        const std::string replay =
            replays::Record(replays::Script(NameOf(i), 1 + (i * 7) % 30), work);
        fs::remove_all(work);
        if (replay.find(" down 28\n") == std::string::npos) {
          ++failed;
          continue;
        }
        replays::Write(dir + "/" + std::to_string(i) + ".replay", replay);
      }
    });
  for (auto& th : t) th.join();
  std::printf("made %d replays in %s\n", n - failed.load(), dir.c_str());
  return failed ? 1 : 0;
}

struct Claim {
  std::string body, sha;
  size_t bytes;
};

std::vector<Claim> Claims(const std::string& dir, const std::string& game) {
  const process::Result v = process::Run({game, "--data", BASURIX_DATA_DIR, "--version"});
  std::istringstream w(v.out);
  std::string basurix, version, data_word, data;
  w >> basurix >> version >> data_word >> data;
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(dir))
    if (f.path().extension() == ".replay") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  // Each replay's claim, as the game's own verifier makes it (8 at once).
  std::vector<std::optional<Claim>> hechos(files.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> t;
  for (int k = 0; k < 8; ++k)
    t.emplace_back([&] {
      for (size_t i; (i = next++) < files.size();) {
        const process::Result r =
            process::Run({game, "--data", BASURIX_DATA_DIR, "--verify", files[i].string()});
        const json j = json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
        if (r.status != 0 || !j.is_object()) continue;
        const std::string replay = replays::Read(files[i].string());
        hechos[i] = Claim{json{{"name", j["name"]},
                               {"score", j["score"]},
                               {"version", version},
                               {"data", data},
                               {"replay", replay}}
                              .dump(),
                          server::Sha256(replay), replay.size()};
      }
    });
  for (auto& th : t) th.join();
  std::vector<Claim> envios;
  for (auto& h : hechos)
    if (h) envios.push_back(std::move(*h));
  return envios;
}

int Load(const std::string& dir, std::vector<std::string> servers, int clients, double seconds,
         bool retry, const std::string& accepted_file, double pace, const std::string& game) {
  const std::vector<Claim> envios = Claims(dir, game);
  if (envios.empty()) {
    std::fprintf(stderr, "server_load: no replays in %s\n", dir.c_str());
    return 2;
  }
  size_t menor = SIZE_MAX, mayor = 0;
  for (const Claim& e : envios) menor = std::min(menor, e.bytes), mayor = std::max(mayor, e.bytes);
  std::mutex mutex;
  std::vector<double> latencias;  // of the answers 201 and 200
  std::vector<std::string> aceptados;
  long long enviados = 0, verificados = 0, rechazos503 = 0, otros = 0, sin_respuesta = 0;
  std::atomic<size_t> next{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  // With --retry a submission under way is seen through, up to this long.
  const auto grace = deadline + std::chrono::seconds(60);
  std::vector<std::thread> t;
  for (int c = 0; c < clients; ++c)
    t.emplace_back([&, c] {
      size_t server = static_cast<size_t>(c) % servers.size();
      for (size_t i, k = 0; Clock::now() < deadline && (i = next++) < envios.size(); ++k) {
        // Paced: the k-th of this client at its time, whatever came back before.
        if (pace > 0)
          std::this_thread::sleep_until(
              start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                          (static_cast<double>(k) * clients + c) / pace)));
        for (int attempt = 0;; ++attempt) {
          httplib::Client http(servers[server]);
          http.set_connection_timeout(2);
          http.set_read_timeout(60);
          const auto t0 = Clock::now();
          auto res = http.Post("/api/v1/scores", envios[i].body, "application/json");
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          const int status = res ? res->status : 0;
          bool again = false;
          {
            std::lock_guard<std::mutex> lock(mutex);
            ++enviados;
            if (status == 201 || status == 200) {
              ++verificados;
              latencias.push_back(ms);
              aceptados.push_back(envios[i].sha + " " + json::parse(res->body)["id"].dump() + " " +
                                  std::to_string(status));
            } else if (status == 503 && res->has_header("Retry-After")) {
              ++rechazos503;
              again = retry;
            } else if (status == 0) {
              ++sin_respuesta;
              again = retry;
            } else {
              ++otros;
              std::fprintf(stderr, "server_load: %d %s\n", status, res->body.c_str());
            }
          }
          if (!again || Clock::now() > grace) break;
          server = (server + 1) % servers.size();
          std::this_thread::sleep_for(std::chrono::milliseconds(50 * std::min(attempt + 1, 10)));
        }
      }
    });
  for (auto& th : t) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(latencias.begin(), latencias.end());
  auto pct = [&](double p) {
    return latencias.empty() ? 0.0
                             : latencias[std::min(latencias.size() - 1,
                                                  static_cast<size_t>(p * latencias.size()))];
  };
  std::printf("%zu replays of %zu to %zu bytes, %d clients, %zu server(s), %.1f s\n", envios.size(),
              menor, mayor, clients, servers.size(), elapsed);
  std::printf(
      "requests %lld: verified %lld (%.1f/s), 503 %lld (%.1f%%), no answer %lld, other %lld\n",
      enviados, verificados, verificados / elapsed, rechazos503,
      enviados ? 100.0 * rechazos503 / enviados : 0.0, sin_respuesta, otros);
  std::printf("latency of the verified: p50 %.0f ms, p99 %.0f ms\n", pct(0.50), pct(0.99));
  if (!accepted_file.empty()) {
    std::string text;
    for (const std::string& a : aceptados) text += a + "\n";
    replays::Write(accepted_file, text);
  }
  return otros ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, accepted, game = BASURIX_BINARY;
  std::vector<std::string> servers;
  int make = 0, clients = 8;
  double seconds = 20, pace = 0;
  bool retry = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::string v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--retry") {
      retry = true;
      continue;
    }
    if (a == "--get") {
      // The status of one GET of a URL: http://HOST:PORT/PATH.
      const size_t path = v.find('/', v.find("://") + 3);
      httplib::Client http(v.substr(0, path));
      http.set_read_timeout(10);
      auto res = http.Get(path == std::string::npos ? "/" : v.substr(path).c_str());
      std::printf("%d\n", res ? res->status : 0);
      return 0;
    }
    ++i;
    if (a == "--make")
      make = std::atoi(v.c_str());
    else if (a == "--dir")
      dir = v;
    else if (a == "--clients")
      clients = std::max(1, std::atoi(v.c_str()));
    else if (a == "--seconds")
      seconds = std::atof(v.c_str());
    else if (a == "--accepted")
      accepted = v;
    else if (a == "--game")
      game = v;
    else if (a == "--pace")
      pace = std::atof(v.c_str());
    else if (a == "--servers") {
      std::istringstream in(v);
      for (std::string s; std::getline(in, s, ',');) servers.push_back(s);
    } else {
      std::fprintf(stderr, "server_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (dir.empty()) return std::fprintf(stderr, "server_load: --dir DIR\n"), 2;
  if (make > 0) return Make(make, dir);
  if (servers.empty()) return std::fprintf(stderr, "server_load: --servers URL[,URL]\n"), 2;
  return Load(dir, servers, clients, seconds, retry, accepted, pace, game);
}
