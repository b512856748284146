/*
 * Sends the scores of finished games to a server, in the background during play or once for a
 * replay. In the background, the callback for a finished game saves a submission file and wakes a
 * thread, which posts the waiting files and removes those accepted or refused for good. The files
 * are the queue, so an unsent score outlives the run; the mutex guards the two flags that wake or
 * end the thread. The replay path posts directly, without the queue.
 */
#include "pc/submit.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "pc/games.h"
#include "pc/parts.h"
#include "pc/pc.h"
#include "pc/replay.h"
#include "pc/tools.h"
#include "pc/version.h"

namespace pc {
namespace {

constexpr char kScoresPath[] = "/api/v1/scores";

void Say(const std::string& line) { std::fprintf(stderr, "basurix: %s\n", line.c_str()); }

// What the server said, as one line: its "error", else the body.
std::string Reason(const Reply& r) {
  if (r.status == 0) return r.error;
  // With exceptions off, a body that is not JSON parses to a discarded value, which is no object,
  // so the status number alone is returned.
  const auto j = nlohmann::json::parse(r.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string())
    return std::to_string(r.status) + " " + j["error"].get<std::string>();
  return std::to_string(r.status);
}

bool Accepted(const Reply& r) { return r.status == 200 || r.status == 201; }
// Sending again will not change the server's mind.
bool Refused(const Reply& r) {
  // A 408 or 429 may pass with time, so the score stays queued, as with a 503; a 404 drops it.
  return r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429;
}

// ---- The queue and its thread ----------------------------------------------
std::string server_url, version, data;
std::mutex mutex;
std::condition_variable wake;
bool pending = false, stop = false;
std::thread sender;
unsigned queued = 0;

std::vector<std::string> QueueFiles() {
  std::vector<std::string> files;
  if (DIR* d = opendir(QueueDir().c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0)
        files.push_back(QueueDir() + "/" + n);
    }
    closedir(d);
  }
  // readdir promises no order; the names begin with the time in milliseconds, so sorting puts the
  // oldest first.
  std::sort(files.begin(), files.end());
  return files;
}

// Sends what waits, oldest first, until the server cannot be had.
void SendQueue() {
  for (const std::string& file : QueueFiles()) {
    std::ifstream in(file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    const Reply r = Post(server_url, body);
    if (Accepted(r)) {
      std::remove(file.c_str());
    } else if (Refused(r)) {
      std::remove(file.c_str());
      Say("the score server refused a score: " + Reason(r));
    } else {
      Say("cannot send a score to " + server_url + ": " + Reason(r) + "; it waits in " +
          QueueDir());
      // The later files wait too, until the next finished game or the next start sets pending.
      return;
    }
  }
}

void Sender() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [] { return pending || stop; });
      // What was queued before the stop is still sent.
      if (!pending) return;
      pending = false;
    }
    // Runs with the mutex released, so a game finishing during a slow post is not held up; it sets
    // pending again, which causes another pass.
    SendQueue();
  }
}

void OnFinished(const FinishedGame& g) {
  if (g.cheat) {
    Say("a score played in the cheat mode is not sent");
    return;
  }
  Submission s{g.name, g.score, version, data, ReplayText(true)};
  const std::string body = SubmissionBody(s);
  char name[64];
  std::snprintf(name, sizeof name, "/%lld-%u.json",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()),
                queued++);
  std::string why;
  // Saved before pending is set, so the pass this wakes finds the file.
  if (!SaveFile(QueueDir() + name, body.data(), body.size(), &why)) {
    Say("cannot queue the score: " + why);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex);
  pending = true;
  wake.notify_one();
}

}  // namespace

std::string SubmissionBody(const Submission& s) {
  return nlohmann::json{{"name", s.name},
                        {"score", s.score},
                        {"version", s.version},
                        {"data", s.data},
                        {"replay", s.replay}}
      .dump();
}

Reply Post(const std::string& server, const std::string& body) {
  Reply r;
  const NetEntry* net = Net(&r.error);
  if (!net) return r;
  // The scheme, host and port, and a path prefix a proxy may put the server under.
  const size_t scheme = server.find("://");
  // The search starts past the scheme's own slashes. A path of /x/ is trimmed to /x and gives
  // /x/api/v1/scores; with no path, the whole string is the host part.
  const size_t slash = server.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string prefix = slash == std::string::npos ? "" : server.substr(slash);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  net->post(server.substr(0, slash), prefix + kScoresPath, body, &r.status, &r.body, &r.error);
  return r;
}

std::string QueueDir() { return PlayerDir() + "/submissions"; }

bool StartSubmitting(const std::string& server, std::string* error) {
  if (PlayerDir().empty()) {
    *error = "no place for the submission queue (no HOME)";
    return false;
  }
  // The thread starts last, after each step that can return false and after the strings it and the
  // callback read are set.
  if (!DataDigest(DataDir(), &data, error)) return false;
  if (!ReplayOn() && !BeginReplay(error)) return false;
  server_url = server;
  version = GameVersion();
  if (!WatchGames(TableNow(), false, OnFinished, error)) return false;
  stop = false;
  pending = true;  // what an earlier run left
  sender = std::thread(Sender);
  return true;
}

void StopSubmitting() {
  if (!sender.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    wake.notify_one();
  }
  // Waits for the pass under way, and for one more if a score was queued meanwhile; what could not
  // be sent stays on disk.
  sender.join();
}

// Returns 0 when the score is accepted, 1 when the server refuses it or cannot be reached, 2 when
// the replay or the digest fails and nothing is sent.
int Submit(const Options& o, int (*game)()) {
  FinishedGame g;
  Submission s;
  std::string error;
  if (!PlayToLastGame(o, game, &g, &s.replay, &error) || !DataDigest(DataDir(), &s.data, &error)) {
    Say(error);
    return 2;
  }
  s.name = g.name;
  s.score = g.score;
  s.version = GameVersion();
  const Reply r = Post(o.server, SubmissionBody(s));
  const std::string what = "game " + std::to_string(g.game) + " (" +
                           (g.name.empty() ? "no name" : g.name) + ", " + std::to_string(g.score) +
                           ")";
  if (!Accepted(r)) {
    Say((r.status ? "the score server refused " + what
                  : "cannot send " + what + " to " + o.server) +
        ": " + Reason(r));
    return 1;
  }
  std::printf("%s\n", r.body.c_str());
  return 0;
}

}  // namespace pc
