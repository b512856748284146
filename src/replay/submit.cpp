#include "replay/submit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "app/modules.h"
#include "pc/files.h"
#include "pc/pc.h"
#include "pc/words.h"
#include "replay/games.h"
#include "replay/replay.h"
#include "replay/verify.h"
#include "replay/version.h"

namespace pc {
namespace {

constexpr char kScoresPath[] = "/api/v1/scores";
constexpr size_t kMaxSubmission = 4u << 20;  // the server takes no more
// What a server says is shown at most this long, control bytes escaped.
constexpr size_t kMaxReason = 200;
// At the end of a run the sender goes on for this long, then stops between
// two files; what is left waits for the next start.
constexpr auto kStopGrace = std::chrono::milliseconds(1000);

void Say(const std::string& line) { std::fprintf(stderr, "basurix: %s\n", line.c_str()); }

// What the server said, as one line: its "error", else its status.
std::string Reason(const Reply& r) {
  if (r.status == 0) return Echo(r.error, kMaxReason);
  const auto j = nlohmann::json::parse(r.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string())
    return std::to_string(r.status) + " " + Echo(j["error"].get<std::string>(), kMaxReason);
  return std::to_string(r.status);
}

bool Accepted(const Reply& r) { return r.status == 200 || r.status == 201; }
// The server played the replay and it does not prove the score (422):
// sending it again would not change its mind. Anything else may be the
// server's trouble, a proxy's or ours, and the score is kept.
bool Disproved(const Reply& r) { return r.status == 422; }
// This submission, not the server, is the trouble: the next one may go.
bool RefusedThisOne(const Reply& r) {
  return r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429;
}

bool IsString(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string();
}

}  // namespace

bool IsSubmission(const std::string& body) {
  const auto j = nlohmann::json::parse(body, nullptr, false);
  return j.is_object() && IsString(j, "name") && j.contains("score") &&
         j["score"].is_number_integer() && IsString(j, "version") && IsString(j, "data") &&
         IsString(j, "replay");
}

bool ReadQueued(const std::string& path, std::string* body, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot read " + Echo(path, 200) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) <= kMaxSubmission;
  if (!ok) *why = Echo(path, 200) + (S_ISREG(st.st_mode) ? " is larger than 4 MiB"
                                                           : " is not a regular file");
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) *why = "cannot read " + Echo(path, 200) + ": " + std::strerror(errno);
      ok = n == 0;
      break;
    }
    body->append(buf, static_cast<size_t>(n));
    if (body->size() > kMaxSubmission) {
      *why = Echo(path, 200) + " is larger than 4 MiB";
      ok = false;
    }
  }
  close(fd);
  if (ok && !IsSubmission(*body)) {
    *why = Echo(path, 200) + " is not a submission";
    ok = false;
  }
  return ok;
}

namespace {

// ---- The queue and its thread ----------------------------------------------
// What the sender shares with the run. It outlives the run's own state when
// a send under way outlasts the end of the run (see StopSubmitting).
struct Sending {
  std::string server;
  std::mutex mutex;
  std::condition_variable wake, finished;
  bool pending = false, stop = false, done = false;
  std::chrono::steady_clock::time_point deadline;
  std::set<std::string> said;  // the queued files found wrong, each said once a run
};
std::shared_ptr<Sending> sending;
std::thread sender;
std::string version, data;
unsigned queued = 0;

bool Stopped(Sending& q) {
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.stop && std::chrono::steady_clock::now() >= q.deadline;
}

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
  std::sort(files.begin(), files.end());
  return files;
}

// Sends what waits, oldest first, until the server cannot be had or the
// run has ended.
void SendQueue(Sending& q) {
  for (const std::string& file : QueueFiles()) {
    if (Stopped(q)) return;
    std::string body, why;
    if (!ReadQueued(file, &body, &why)) {
      if (q.said.insert(file).second) Say(why + "; it is left in the queue");
      continue;
    }
    const Reply r = Post(q.server, body);
    if (Accepted(r)) {
      std::remove(file.c_str());
    } else if (Disproved(r)) {
      std::remove(file.c_str());
      Say("the score server refused a score: " + Reason(r));
    } else if (RefusedThisOne(r)) {
      if (q.said.insert(file).second)
        Say("the score server did not take " + Echo(file, 200) + ": " + Reason(r) +
            "; it is left in the queue");
    } else {
      if (!Stopped(q))
        Say("cannot send a score to " + Echo(q.server, 200) + ": " + Reason(r) + "; it waits in " +
            QueueDir());
      return;
    }
  }
}

void Sender(std::shared_ptr<Sending> q) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(q->mutex);
      q->wake.wait(lock, [&] { return q->pending || q->stop; });
      // What was queued before the stop is still sent, while the grace lasts.
      if (!q->pending) break;
      q->pending = false;
    }
    SendQueue(*q);
  }
  std::lock_guard<std::mutex> lock(q->mutex);
  q->done = true;
  q->finished.notify_all();
}

void OnFinished(const FinishedGame& g) {
  if (g.cheat) {
    Say("a score played in the cheat mode is not sent");
    return;
  }
  Submission s{g.name, g.score, version, data, ReplayText(true)};
  const std::string body = SubmissionBody(s);
  // Oldest first by name; two runs at the same moment name theirs apart.
  char name[80];
  std::snprintf(name, sizeof name, "/%lld-%ld-%u.json",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()),
                static_cast<long>(getpid()), queued++);
  std::string why;
  if (!SaveFile(QueueDir() + name, body.data(), body.size(), &why)) {
    Say("cannot queue the score: " + why);
    return;
  }
  std::lock_guard<std::mutex> lock(sending->mutex);
  sending->pending = true;
  sending->wake.notify_one();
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
  if (!DataDigest(DataDir(), &data, error)) return false;
  if (!ReplayOn() && !BeginReplay(error)) return false;
  version = GameVersion();
  if (!WatchGames(TableNow(), false, OnFinished, error)) return false;
  // A submission whose save a kill cut short is sent when it was written whole.
  RecoverTemporaries(QueueDir(), ".json", kMaxSubmission, IsSubmission);
  std::string unloaded;  // said at the first send
  if (const NetEntry* net = Net(&unloaded)) net->stop(false);
  sending = std::make_shared<Sending>();
  sending->server = server;
  sending->pending = true;  // what an earlier run left
  sender = std::thread(Sender, sending);
  return true;
}

void StopSubmitting() {
  if (!sender.joinable()) return;
  std::unique_lock<std::mutex> lock(sending->mutex);
  sending->stop = true;
  sending->deadline = std::chrono::steady_clock::now() + kStopGrace;
  sending->wake.notify_one();
  // The grace, then the send under way is cut off; a sender that still has
  // not ended (a connection that will not give up) is left to the end of
  // the program, with what it shares.
  if (!sending->finished.wait_for(lock, kStopGrace, [] { return sending->done; })) {
    lock.unlock();
    std::string ignored;
    if (const NetEntry* net = Net(&ignored)) net->stop(true);
    lock.lock();
    sending->finished.wait_for(lock, kStopGrace / 2, [] { return sending->done; });
  }
  const bool done = sending->done;
  lock.unlock();
  if (done)
    sender.join();
  else
    sender.detach();
  sending.reset();
}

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
