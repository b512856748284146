// The server against what an attacker or a broken client sends: each request
// of the table gets its answer, and after each, with the rest still open, an
// honest submission is answered within a second. Thousands of idle or slow
// connections cost the others nothing; no process of the server's holds a
// descriptor it does not need; the log has one line a request.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_dir.h"
#include "support/process.h"
#include "support/replays.h"
#include "support/server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// A connection from `from` (an address of the loopback) to the server.
int Conectar(int puerto, const char* from = "127.0.0.1", bool esperar = true) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (esperar ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from, &a.sin_addr);
  // The port is found at the connect: thousands of binds stay quick.
  int yes = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  a.sin_port = htons(static_cast<uint16_t>(puerto));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `pedido` and reads the answer until the server closes or `segundos` pass.
std::string Crudo(int puerto, const std::string& pedido, double segundos = 5) {
  const int fd = Conectar(puerto);
  std::string out;
  if (fd < 0) return out;
  fcntl(fd, F_SETFL, O_NONBLOCK);
  size_t sent = 0;
  const auto fin = Clock::now() + std::chrono::duration<double>(segundos);
  char buf[1 << 16];
  while (Clock::now() < fin) {
    pollfd p{fd, static_cast<short>(POLLIN | (sent < pedido.size() ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 50) <= 0) continue;
    if (p.revents & POLLOUT) {
      const ssize_t n = send(fd, pedido.data() + sent, pedido.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) break;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      // A whole answer read: the connection may stay open for the next.
      const size_t head = out.find("\r\n\r\n");
      const size_t length = out.find("Content-Length: ");
      if (head != std::string::npos && length != std::string::npos && length < head &&
          out.size() >= head + 4 + std::stoul(out.substr(length + 16)))
        break;
    }
  }
  close(fd);
  return out;
}

int Estado(const std::string& respuesta) {
  return respuesta.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(respuesta.c_str() + 9) : 0;
}

class Hostile : public ::testing::Test {
 protected:
  std::string dir;
  test_server::Server s;
  std::string cuerpo;  // an honest submission

  void SetUp() override {
    // Room for ten thousand connections in this process too.
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    dir = test_dir::Fresh("hostil-");
    const std::string replay = replays::Record(replays::Script("HONRADO", 3), dir);
    replays::Write(dir + "/r", replay);
    const process::Result v =
        process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--verify", dir + "/r"});
    const json j = json::parse(v.out.substr(0, v.out.find('\n')), nullptr, false);
    std::istringstream version(
        process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--version"}).out);
    std::string b, ver, d, data;
    version >> b >> ver >> d >> data;
    cuerpo = json{{"name", j.value("name", "")},
                  {"score", j.value("score", 0)},
                  {"version", ver},
                  {"data", data},
                  {"replay", replay}}
                 .dump();
  }
  void TearDown() override {
    s.Stop();
    fs::remove_all(dir);
  }

  // An honest submission: its status, and whether it came within a second.
  int Honrado(const char* caso) {
    httplib::Client c(s.url);
    c.set_connection_timeout(1);
    c.set_read_timeout(1);
    const auto t0 = Clock::now();
    auto res = c.Post("/api/v1/scores", cuerpo, "application/json");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_LT(ms, 1000) << caso;
    return res ? res->status : 0;
  }

  std::vector<int> Hijos() {
    std::vector<int> pids;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream stat(e.path() / "stat");
      std::string pid, nombre, estado;
      int ppid = 0;
      if (stat >> pid >> nombre >> estado >> ppid && ppid == s.pid()) pids.push_back(std::stoi(pid));
    }
    return pids;
  }
};

TEST_F(Hostile, AnswersAnHonestClientWhateverTheOthersSend) {
  ASSERT_TRUE(s.Start({"--db", "sqlite:" + dir + "/scores.db", "--data", BASURIX_DATA_DIR,
                          "--rate", "0", "--workers", "2", "--per-client", "0"},
                         dir + "/server.log"))
      << replays::Read(dir + "/server.log");
  ASSERT_EQ(Honrado("first"), 201);
  const std::string id = "1";
  const std::string replay =
      Crudo(s.port, "GET /api/v1/scores/" + id + "/replay HTTP/1.1\r\nConnection: close\r\n\r\n");
  const size_t largo = replay.size() - replay.find("\r\n\r\n") - 4;

  std::string rangos = "0-";
  for (int i = 0; i < 999; ++i) rangos += ",0-";
  std::string cabeceras, muchas;
  for (int i = 0; i < 10000; ++i) cabeceras += "X-" + std::to_string(i) + ": " + std::string(90, 'a') + "\r\n";
  for (int i = 0; i < 5000; ++i) muchas += "X-" + std::to_string(i) + ":\r\n";
  std::string trozos;
  for (int i = 0; i < 8; ++i) trozos += "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
  std::string sin_fin;
  for (int i = 0; i < 20; ++i) sin_fin += "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
  const struct {
    const char* caso;
    std::string pedido;
    int estado;  // 0: the connection is closed with no answer
    // A server that closes on a client still sending may have its answer
    // cut by the reset that the unread bytes bring: no answer is as good.
    bool o_cerrada = false;
  } casos[] = {
      {"a thousand ranges", "GET /api/v1/scores/" + id + "/replay HTTP/1.1\r\nRange: bytes=" +
                                rangos + "\r\nConnection: close\r\n\r\n",
       200},
      {"a megabyte of headers", "GET / HTTP/1.1\r\n" + cabeceras + "\r\n", 431, true},
      {"five thousand empty headers", "GET / HTTP/1.1\r\n" + muchas + "\r\n", 431, true},
      {"a gzipped body",
       "POST /api/v1/scores HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x08",
       415},
      {"a body of 5 MiB announced", "POST /api/v1/scores HTTP/1.1\r\nContent-Length: 5242880\r\n\r\n" +
                                        std::string(5 << 20, 'x'),
       413},
      {"8 MiB in chunks", "POST /api/v1/scores HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              trozos + "0\r\n\r\n",
       413},
      {"20 MiB in chunks and more", "POST /api/v1/scores HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + sin_fin,
       0},
      {"a line for the log", "GET /x%0A1.2.3.4%20POST%20/api/v1/scores%20201 HTTP/1.1\r\nConnection: close\r\n\r\n",
       404},
  };
  for (const auto& c : casos) {
    const std::string r = Crudo(s.port, c.pedido);
    if (!(c.o_cerrada && Estado(r) == 0)) {
      EXPECT_EQ(Estado(r), c.estado) << c.caso << ": " << r.substr(0, 200);
    }
    EXPECT_EQ(Honrado(c.caso), 200) << c.caso;
  }
  // The ranges are ignored: the replay is sent once, whole.
  const std::string r = Crudo(s.port, casos[0].pedido);
  EXPECT_EQ(r.size() - r.find("\r\n\r\n") - 4, largo);
  // One line a request: the one that tried to write a second has it escaped.
  const std::string log = replays::Read(dir + "/server.log");
  EXPECT_EQ(log.find("\n1.2.3.4 POST"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /x\\x0A1.2.3.4 POST /api/v1/scores 201 404\n"), std::string::npos) << log;

  // Ten thousand idle connections and two hundred slow ones, all open.
  std::vector<int> abiertas;
  for (int i = 0; i < 10000; ++i) {
    const int fd = Conectar(s.port, "127.0.0.2", false);
    if (fd >= 0) abiertas.push_back(fd);
  }
  for (int i = 0; i < 200; ++i) {
    const int fd = Conectar(s.port, "127.0.0.3");
    if (fd < 0) continue;
    const std::string mitad = i % 2 ? "POST /api/v1/scores HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{"
                                    : "GET / HTTP/1.1\r\nX-Slow: a";
    send(fd, mitad.data(), mitad.size(), MSG_NOSIGNAL);
    abiertas.push_back(fd);
  }
  EXPECT_GE(abiertas.size(), 10000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Honrado("ten thousand idle, two hundred slow"), 200);

  // No process of the server holds a client's socket, and every descriptor
  // of the server's own is closed on exec.
  const std::vector<int> hijos = Hijos();
  EXPECT_EQ(hijos.size(), 2u);  // the workers
  for (int pid : hijos) {
    for (const auto& f : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      std::error_code ec;
      const std::string to = fs::read_symlink(f.path(), ec).string();
      EXPECT_EQ(to.rfind("socket:", 0), std::string::npos) << pid << " holds " << to;
    }
  }
  // The server takes the idle connections from its backlog as it can (a
  // sanitizing build is slow to): look once it holds them.
  const std::string fds = "/proc/" + std::to_string(s.pid()) + "/fd";
  for (int i = 0; i < 300; ++i) {
    const auto held = std::distance(fs::directory_iterator(fds), fs::directory_iterator());
    if (held > 10000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int vistos = 0;
  for (const auto& f : fs::directory_iterator("/proc/" + std::to_string(s.pid()) + "/fdinfo")) {
    const int fd = std::stoi(f.path().filename().string());
    if (fd <= 2) continue;
    std::ifstream info(f.path());
    std::string clave, flags;
    while (info >> clave >> flags && clave != "flags:") {
    }
    EXPECT_TRUE(std::stoul(flags, nullptr, 8) & O_CLOEXEC) << "descriptor " << fd << " of the server";
    ++vistos;
  }
  EXPECT_GT(vistos, 10000);
  for (int fd : abiertas) close(fd);
}

// One client holds at most --per-client connections at once; the others
// are served.
TEST_F(Hostile, BoundsTheConnectionsOfOneClient) {
  ASSERT_TRUE(s.Start({"--db", "sqlite:" + dir + "/scores.db", "--data", BASURIX_DATA_DIR,
                          "--rate", "0", "--workers", "1", "--per-client", "32"},
                         dir + "/server.log"));
  std::vector<int> abiertas;
  for (int i = 0; i < 100; ++i) abiertas.push_back(Conectar(s.port, "127.0.0.4"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int cerradas = 0;
  for (int fd : abiertas) {
    char c;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && recv(fd, &c, 1, MSG_DONTWAIT) == 0) ++cerradas;
  }
  EXPECT_EQ(cerradas, 100 - 32);
  EXPECT_EQ(Honrado("one client at its bound"), 201);
  for (int fd : abiertas) close(fd);
}

}  // namespace
