// Scores sent to a score server: by hand with --submit, and in the
// background after each name entry, through a queue that outlives a server
// that cannot be reached.
#include "replay/submit.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "e2e/juego.h"
#include "support/process.h"
#include "support/replays.h"
#include "support/server.h"

namespace fs = std::filesystem;
using replays::Read;
using replays::Write;

namespace {

nlohmann::json Tabla(const std::string& url) {
  httplib::Client c(url);
  auto res = c.Get("/api/v1/scores");
  return res ? nlohmann::json::parse(res->body, nullptr, false)["scores"] : nlohmann::json();
}

class Submit : public juego::Juego {
 protected:
  test_server::Server server;
  std::string Start() {
    const std::string log = data + "/server.log";
    EXPECT_TRUE(
        server.Start({"--db", "sqlite:" + data + "/world.db", "--data", BASURIX_DATA_DIR}, log))
        << Read(log);
    return server.url;
  }
};

TEST_F(Submit, SubmitSendsTheLastFinishedGameOfARecordedRun) {
  const std::string url = Start();
  // A whole session of two games, which goes on to the attract pages.
  const std::string sesion = data + "/sesion.replay";
  const process::Result s =
      process::Run({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input",
                         BASURIX_SOURCE_DIR "/tests/golden/09_two_games.keys", "--scores",
                         data + "/t.sco", "--record", sesion});
  ASSERT_EQ(s.status, 0) << s.err;
  auto enviar = [&](const std::string& file, const std::string& to) {
    return process::Run(
        {BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--submit", file, "--server", to});
  };
  process::Result e = enviar(sesion, url);
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, "{\"id\":1,\"rank\":1}\n");
  const nlohmann::json t = Tabla(url);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["name"], "DOS");
  // Sent again: the server has it already.
  EXPECT_EQ(enviar(sesion, url).out, "{\"id\":1,\"rank\":1}\n");

  // A game of the cheat mode is refused, and the reason said.
  const std::string trampa = data + "/trampa.replay";
  ASSERT_EQ(process::Run({BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--input",
                               BASURIX_SOURCE_DIR "/tests/golden/04_cheat_levels.keys", "--scores",
                               data + "/c.sco", "--record", trampa})
                .status,
            0);
  e = enviar(trampa, url);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err.rfind("basurix: the score server refused game 1 (CHEAT, ", 0), 0u) << e.err;
  EXPECT_NE(e.err.find("): 422 played in the cheat mode\n"), std::string::npos) << e.err;
  // No server there; no game in the file.
  server.Stop();
  const test_server::ClosedPort nadie;
  e = enviar(sesion, nadie.url);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err.rfind("basurix: cannot send game 2 (DOS, ", 0), 0u) << e.err;
  Write(data + "/nada", "440 down 1\n");
  e = enviar(data + "/nada", url);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err, "basurix: no game in " + data + "/nada plays to the end of its name entry\n");
}

// A name saved with no server to take it: one line on stderr, the
// submission in the queue; the next start sends it.
TEST_F(Submit, WhatCannotBeSentWaitsInTheQueueForTheNextStart) {
  std::string error;
  const test_server::ClosedPort nadie;
  ASSERT_TRUE(pc::StartSubmitting(nadie.url, &error)) << error;
  ::testing::internal::CaptureStderr();
  pc::SetFrameLimit(60000);  // after the name entry, the attract pages until then
  Correr(replays::Script("COLA", 5));
  pc::StopSubmitting();
  const std::string dicho = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(dicho.find("basurix: cannot send a score to " + nadie.url + ": "), std::string::npos)
      << dicho;
  EXPECT_NE(dicho.find("; it waits in " + pc::QueueDir() + "\n"), std::string::npos) << dicho;
  std::vector<fs::path> cola;
  for (const auto& f : fs::directory_iterator(pc::QueueDir())) cola.push_back(f.path());
  ASSERT_EQ(cola.size(), 1u);
  const nlohmann::json envio = nlohmann::json::parse(Read(cola[0].string()));
  EXPECT_EQ(envio["name"], "COLA");
  EXPECT_NE(envio["replay"].get<std::string>().find("# basurix "), std::string::npos);

  // The next start, with a server there: the queue is sent and emptied.
  Encender();
  const std::string url = Start();
  ASSERT_TRUE(pc::StartSubmitting(url, &error)) << error;
  pc::StopSubmitting();
  EXPECT_TRUE(fs::is_empty(pc::QueueDir()));
  const nlohmann::json t = Tabla(url);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["name"], "COLA");
  EXPECT_EQ(t[0]["score"], envio["score"]);
}

// A score server of the test's own that answers every submission with the
// status its name asks for ("S422": 422), after `lento` ms.
class Falso {
 public:
  explicit Falso(int lento = 0) {
    server_.Post("/api/v1/scores", [this, lento](const httplib::Request& req,
                                                 httplib::Response& res) {
      for (int t = 0; t < lento && !parar_; t += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto j = nlohmann::json::parse(req.body, nullptr, false);
      const std::string name = j.is_object() ? j.value("name", "") : "";
      res.status = name.size() == 4 ? std::atoi(name.c_str() + 1) : 400;
      // What a hostile server might say: escapes and far too much.
      res.set_content(nlohmann::json{{"error", "\x1b]0;pwned\x07" + std::string(300, 'x')}}.dump(),
                      "application/json");
    });
    puerto_ = server_.bind_to_any_port("127.0.0.1");
    hilo_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    url = "http://127.0.0.1:" + std::to_string(puerto_);
  }
  ~Falso() {
    parar_ = true;
    server_.stop();
    hilo_.join();
  }
  std::string url;

 private:
  httplib::Server server_;
  std::atomic<bool> parar_{false};
  int puerto_ = 0;
  std::thread hilo_;
};

void Encolar(const std::string& nombre) {
  fs::create_directories(pc::QueueDir());
  Write(pc::QueueDir() + "/" + nombre + ".json",
           pc::SubmissionBody({nombre, 10, "v", "d", "440 quit\n"}));
}

// A queued score goes only when the server took it, or played its replay and
// found it does not prove the score (422); on anything else it is kept: the
// server's trouble (5xx, 429, no answer), a proxy's or ours (400, 413, ...),
// and the scores after one kept for its own fault are still sent.
TEST_F(Submit, AQueuedScoreIsDroppedOnlyWhenItsReplayDoesNotProveIt) {
  Falso servidor;
  const test_server::ClosedPort nadie;
  const std::string malo = "422 \\x1B]0;pwned\\x07" + std::string(190, 'x') + "...";
  struct Caso {
    const char* nombre;
    bool queda;
    std::string dice;  // in the one line on stderr ("": nothing said)
  } casos[] = {
      {"S201", false, ""},
      {"S200", false, ""},
      {"S422", false, "basurix: the score server refused a score: " + malo + "\n"},
      {"S400", true,
       "basurix: the score server did not take " + pc::QueueDir() + "/S400.json: 400 \\x1B]0;"},
      {"S413", true, "basurix: the score server did not take "},
      {"S415", true, "basurix: the score server did not take "},
      {"S429", true, "basurix: cannot send a score to " + servidor.url + ": 429 "},
      {"S500", true, "basurix: cannot send a score to " + servidor.url + ": 500 "},
      {"S503", true, "basurix: cannot send a score to " + servidor.url + ": 503 "},
      {"NADA", true, "basurix: cannot send a score to " + nadie.url + ": "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(pc::QueueDir());
    Encolar(c.nombre);
    std::string error;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(pc::StartSubmitting(std::string(c.nombre) == "NADA" ? nadie.url : servidor.url,
                                    &error))
        << error;
    pc::StopSubmitting();
    const std::string dicho = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::exists(pc::QueueDir() + "/" + c.nombre + ".json"), c.queda);
    if (c.dice.empty() || c.dice.back() == '\n')
      EXPECT_EQ(dicho, c.dice);
    else
      EXPECT_EQ(dicho.find(c.dice), 0u) << dicho;
    EXPECT_EQ(std::count(dicho.begin(), dicho.end(), '\n'), c.dice.empty() ? 0 : 1) << dicho;
    Encender();
  }
  // One the server will not take holds back none of the others.
  fs::remove_all(pc::QueueDir());
  Encolar("S400");
  Encolar("S401");
  Encolar("T201");
  std::string error;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(pc::StartSubmitting(servidor.url, &error));
  pc::StopSubmitting();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(pc::QueueDir() + "/T201.json"));
}

// The end of a run waits a second for the queue, not for all of it: a queue
// of files the server takes a while over each, and a server that answers
// nothing in time.
TEST_F(Submit, TheEndOfARunDoesNotWaitForTheQueue) {
  for (const int lento : {50, 20000}) {
    SCOPED_TRACE(lento);
    Falso servidor(lento);
    fs::remove_all(pc::QueueDir());
    for (int i = 0; i < 300; ++i) Encolar("S400" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::string error;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(pc::StartSubmitting(servidor.url, &error));
    const auto antes = std::chrono::steady_clock::now();
    pc::StopSubmitting();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
    ::testing::internal::GetCapturedStderr();
    // Without the bound: 15 s for the queue, 20 s for the one answer.
    EXPECT_LT(s, 5.0);
    Encender();
  }
}

// The settings decide: submit = on with a server sends the run's scores
// after each name entry, and nothing is sent without them.
TEST_F(Submit, TheSettingsSendTheScoresOfAPlayersRun) {
  const std::string url = Start();
  const std::string ini = data + "/basurix.ini";
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "submit = on" : "submit = off");
    Write(ini, std::string("submit = ") + (on ? "on" : "off") + "\nserver = " + url + "\n");
    const std::string home = data + (on ? "/on" : "/off");
    const process::Result s = process::Run(
        {BASURIX_BINARY, "--headless", "--data", BASURIX_DATA_DIR, "--config", ini, "--input",
         BASURIX_SOURCE_DIR "/tests/golden/02_steer_abandon.keys", "--scores", data + "/t.sco"},
        {{"XDG_DATA_HOME", home}});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "");
    fs::remove(data + "/t.sco");
    const nlohmann::json t = Tabla(url);
    ASSERT_EQ(t.size(), on ? 1u : 0u);
    if (on) {
      EXPECT_EQ(t[0]["name"], "AB");
    }
  }
}

}  // namespace
