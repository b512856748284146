#include "replay/stage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/speaker.h"
#include "pc/steps.h"
#include "pc/vga.h"
#include "replay/replay.h"
#include "replay/watch.h"

namespace pc {
namespace {

// A day of play at 70 frames a second, as for a verifying run.
constexpr uint64_t kMaxFrames = 70ull * 3600 * 24;
// Snapshots at least this many frames apart (a few milliseconds of play),
// and about this many of them over a replay at most: a snapshot costs a
// process and the memory its game changed since.
constexpr uint64_t kMinSpacing = 1000, kSnapshots = 240;
// A fork costs about as much as playing this many frames: a live process
// this close before a frame plays on to it rather than give way to a
// snapshot.
constexpr uint64_t kForkFrames = 256;

enum Kind : uint32_t {
  kGoto = 1,  // theatre to live: play to `frame` (within `budget_ns` when > 0) and answer
  kResume,    // theatre to snapshot, with a socket: fork a live process on it
  kFrame,     // live to theatre: the frame reached, its picture in `Shared`
  kSnap,      // scanner to theatre, with a snapshot's socket: a snapshot at `frame`
  kMark,      // scanner to theatre: a mark
  kEnd,       // scanner to theatre: the replay's last frame
};

struct Msg {
  uint32_t kind = 0;
  uint32_t mark = 0;
  uint64_t frame = 0;
  int64_t budget_ns = 0;
  int32_t score = 0;
  int32_t level = 0, lives = 0;
  uint32_t last = 0;
  double speaker = 0;
};

// The picture of the frame last answered: the live process writes it, the
// theatre reads it after the answer.
struct Shared {
  uint32_t mode;
  uint8_t vram[kScreenBytes];
  uint8_t dac[768];
};

Shared* shared = nullptr;

int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool Send(int sock, const Msg& m, int fd = -1) {
  iovec iov{const_cast<Msg*>(&m), sizeof m};
  msghdr h{};
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  for (;;) {
    const ssize_t n = sendmsg(sock, &h, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof m);
  }
}

// 1: a message (and in `fd` a descriptor sent with it, or -1); 0: none
// waiting (when not `wait`); -1: the other end is closed.
int Recv(int sock, Msg* m, int* fd, bool wait) {
  iovec iov{m, sizeof *m};
  msghdr h{};
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  if (fd) *fd = -1;
  for (;;) {
    const ssize_t n = recvmsg(sock, &h, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      int got;
      std::memcpy(&got, CMSG_DATA(c), sizeof got);
      if (fd && *fd < 0)
        *fd = got;
      else
        close(got);
    }
    if (n == static_cast<ssize_t>(sizeof *m)) return 1;
    if (fd && *fd >= 0) close(*fd);
    return -1;
  }
}

// ---- The stage's processes ------------------------------------------------------
enum Role { kNone, kScanner, kSnapshot, kLive };
Role role = kNone;
int link = -1;  // to the theatre
uint64_t spacing = kMinSpacing, next_snapshot = 1;
uint64_t target = 0;   // the live process plays to this frame
int64_t deadline = 0;  // or until then (0: no limit)
StageFrame now;        // the frame the game is at, as its trace tells it
std::vector<StageMark> found;
bool ended = false;  // the replay is over: its last frame is `now`

// A process of the stage ends when the theatre is done with it; it waits
// for its own children first (a snapshot's live copies, the scanner's
// snapshots), which end the same way, so that none is left to the system.
[[noreturn]] void Leave() {
  if (link >= 0) close(link);
  while (wait(nullptr) > 0 || errno == EINTR) {
  }
  _exit(0);
}

// The live process: the frame reached, its picture where the theatre reads it.
void Answer() {
  shared->mode = static_cast<uint32_t>(GetMode());
  std::memcpy(shared->vram, FrameBuffer(), kScreenBytes);
  std::memcpy(shared->dac, Dac(), sizeof shared->dac);
  Msg m;
  m.kind = kFrame;
  m.frame = now.frame;
  m.score = now.score;
  m.level = now.level;
  m.lives = now.lives;
  m.speaker = now.speaker;
  m.last = ended;
  if (!Send(link, m)) Leave();
}

// The live process waits for the next frame asked for, and answers at once
// while it is there already (or can go no further).
void Orders() {
  for (;;) {
    Msg m;
    if (Recv(link, &m, nullptr, true) <= 0) Leave();
    if (m.kind != kGoto) continue;
    target = m.frame;
    deadline = m.budget_ns > 0 ? NowNs() + m.budget_ns : 0;
    if (target > now.frame && !ended) return;
    Answer();
  }
}

// Only the scanner speaks: the others would say the same again.
void Quiet() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 2);
    close(null);
  }
}

// The scanner forks a snapshot of itself: the child waits, the game's whole
// state and call stack in it, and forks a live copy of itself whenever the
// theatre asks, which goes on from here.
void Snapshot(uint64_t frame) {
  int sv[2];
  std::fflush(nullptr);
  // Without a snapshot here the theatre goes on from the one before.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return;
  const pid_t pid = fork();
  if (pid != 0) {
    Msg m;
    m.kind = kSnap;
    m.frame = frame;
    const bool sent = pid > 0 && Send(link, m, sv[0]);
    close(sv[0]);
    close(sv[1]);
    if (pid > 0 && !sent) Leave();  // the theatre is over
    return;
  }
  close(link);
  close(sv[0]);
  link = sv[1];
  role = kSnapshot;
  Quiet();
  for (;;) {
    Msg m;
    int fd = -1;
    if (Recv(link, &m, &fd, true) <= 0) Leave();
    if (m.kind != kResume || fd < 0) {
      if (fd >= 0) close(fd);
      continue;
    }
    // A copy that cannot be made closes its socket: the theatre says so.
    if (fork() == 0) {
      close(link);
      link = fd;
      role = kLive;
      Orders();
      return;  // on with the game, from this snapshot's retrace
    }
    close(fd);
  }
}

void OnRetrace(uint64_t frame) {
  if (role == kNone) return;
  now.frame = frame;
  now.speaker = SpeakerFrequency();
  if (role == kScanner) {
    for (const StageMark& k : found) {
      Msg m;
      m.kind = kMark;
      m.mark = k.kind;
      m.frame = k.frame;
      if (!Send(link, m)) Leave();
    }
    found.clear();
    if (frame >= next_snapshot) {
      next_snapshot = frame + spacing;
      Snapshot(frame);  // returns in a live copy too, later
    }
    return;
  }
  found.clear();
  if (frame < target && !(deadline && NowNs() >= deadline)) return;
  Answer();
  Orders();
}

[[noreturn]] void Scanner(int (*game)(), std::vector<ScriptEvent> replay,
                          const ReplayStart& start) {
  // The window's keys and a signal end the theatre, which ends the stage.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGCHLD, SIG_IGN);  // the live copies a snapshot forks are gone when they end
  SetBackend(nullptr);
  BeginWatch(start);
  SetScript(std::move(replay));
  SetFrameLimit(kMaxFrames);
  SetTrace(TraceReader(&now, &found));
  role = kScanner;
  try {
    game();
  } catch (const Quit&) {
  }
  ended = true;
  now.last = true;
  if (role == kLive) {
    Answer();  // the frame it was on its way to is beyond the end
    Orders();  // never returns: there is no frame to go on to
  }
  Msg m;
  m.kind = kEnd;
  m.frame = now.frame;
  if (Send(link, m))
    while (Recv(link, &m, nullptr, true) > 0) {
    }
  Leave();
}

// ---- The theatre's side -------------------------------------------------------
struct Snap {
  uint64_t frame;
  int sock;
};

pid_t scanner_pid = -1;
int scanner = -1;
int live = -1;
uint64_t live_frame = 0;
bool live_last = false;
std::vector<Snap> snaps;
std::vector<StageMark> news;
uint64_t end_found = 0, end_guess = 1;

// The scanner's messages waiting, or (with `wait`) at least one; false
// once it is gone.
bool Listen(bool wait) {
  while (scanner >= 0) {
    Msg m;
    int fd = -1;
    const int got = Recv(scanner, &m, &fd, wait);
    if (got == 0) return true;
    if (got < 0) {
      close(scanner);
      scanner = -1;
      return false;
    }
    wait = false;
    if (m.kind == kSnap && fd >= 0) {
      snaps.push_back({m.frame, fd});
      continue;
    }
    if (fd >= 0) close(fd);
    if (m.kind == kMark && m.mark <= StageMark::Over)
      news.push_back({m.frame, static_cast<StageMark::Kind>(m.mark)});
    else if (m.kind == kEnd)
      end_found = std::max<uint64_t>(m.frame, 1);
  }
  return false;
}

// The snapshot nearest at or before `frame`, or nullptr.
Snap* Before(uint64_t frame) {
  Snap* best = nullptr;
  for (Snap& s : snaps)
    if (s.frame <= frame && (!best || s.frame > best->frame)) best = &s;
  return best;
}

// A live copy of `s`, in place of the live process there was.
bool Resume(Snap* s) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return false;
  Msg m;
  m.kind = kResume;
  const bool sent = Send(s->sock, m, sv[1]);
  close(sv[1]);
  if (!sent) {
    close(sv[0]);
    return false;
  }
  if (live >= 0) close(live);  // it ends at its next order
  live = sv[0];
  live_frame = s->frame;
  live_last = false;
  return true;
}

}  // namespace

bool OpenStage(int (*game)(), std::vector<ScriptEvent> replay, const ReplayStart& start,
               std::string* error) {
  end_found = 0;
  news.clear();
  end_guess = std::min(EndWithQuit(&replay), kMaxFrames);
  spacing = std::max(kMinSpacing, end_guess / kSnapshots);
  void* mem =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    *error = std::string("cannot set up the replay's stage: ") + std::strerror(errno);
    return false;
  }
  shared = static_cast<Shared*>(mem);
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
    *error = std::string("cannot set up the replay's stage: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot set up the replay's stage: ") + std::strerror(errno);
    close(sv[0]);
    close(sv[1]);
    return false;
  }
  if (pid == 0) {
    close(sv[0]);
    link = sv[1];
    Scanner(game, std::move(replay), start);
  }
  close(sv[1]);
  scanner = sv[0];
  scanner_pid = pid;
  return true;
}

uint64_t StageEndGuess() { return end_guess; }

void StageRetrace(uint64_t retrace) { OnRetrace(retrace); }
void StageEnd() {}  // the stage's processes end their game as any run does

int PlayTheatre(int (*)(), const std::vector<ScriptEvent>& keys, uint64_t frames,
                Language language) {
  auto h = std::make_unique<TheatreHost>(StageEndGuess(), language);
  h->backend = CurrentBackend();
  h->trace = Trace();
  h->frames = frames;
  TheatreControls& c = h->controls;
  ControlTheatre(&c);
  std::vector<StageMark> marks;
  int status = 0;
  std::string error;
  for (;;) {
    // Headless, the whole replay is scanned first: the same keys meet the
    // same marks and end, however fast the machine.
    uint64_t end = 0;
    StageNews(&marks, &end, h->host == 0 && !h->backend);
    for (const StageMark& m : marks) c.AddMark(m);
    if (end) c.SetEnd(end);
    if (!h->Begin(keys)) break;
    StageFrame f;
    // As fast as it goes: a host frame's time, less the drawing's.
    if (!StageGoto(c.Wanted(), c.Fastest() ? 0.7 / kRetraceHz : 0, &f, &error)) {
      std::fprintf(stderr, "basurix: %s\n", error.c_str());
      status = 2;
      break;
    }
    if (!h->Show(f)) break;
  }
  if (h->backend) {
    if (h->speaker != 0) h->backend->SpeakerChanged(0);
    h->backend->Overlay(nullptr, false);
  }
  ControlTheatre(nullptr);
  CloseStage();
  return status;
}

bool StageGoto(uint64_t frame, double budget, StageFrame* f, std::string* error) {
  Listen(false);
  frame = std::max<uint64_t>(frame, 1);
  for (;;) {
    Snap* s = Before(frame);
    const bool on = live >= 0 && live_frame <= frame &&
                    (live_last || !s || s->frame <= live_frame + kForkFrames);
    if (on) break;
    if (s) {
      if (Resume(s)) break;
      close(s->sock);
      snaps.erase(snaps.begin() + (s - snaps.data()));
      continue;
    }
    if (!Listen(true) && snaps.empty()) {
      *error = "the replay's game could not start";
      return false;
    }
  }
  Msg m;
  m.kind = kGoto;
  m.frame = frame;
  m.budget_ns = budget > 0 ? static_cast<int64_t>(budget * 1e9) : 0;
  if (!Send(live, m) || Recv(live, &m, nullptr, true) <= 0 || m.kind != kFrame) {
    *error = "the replay's game stopped";
    return false;
  }
  live_frame = m.frame;
  live_last = m.last != 0;
  const Mode mode = static_cast<Mode>(shared->mode);
  if (mode != GetMode()) SetMode(mode);
  // Written into the display as the game writes: a window shows what
  // changed, and only that, from the writes it is told of.
  uint8_t* vram = FrameBuffer();
  for (int y = 0; y < kScreenH; ++y) {
    uint8_t* to = vram + y * kScreenW;
    const uint8_t* from = shared->vram + y * kScreenW;
    int a = 0, b = kScreenW - 1;
    while (a <= b && to[a] == from[a]) ++a;
    if (a > b) continue;
    while (to[b] == from[b]) --b;
    std::memcpy(to + a, from + a, static_cast<size_t>(b - a + 1));
    DisplayWritten(to + a, b - a + 1, 1);
  }
  LoadDac(shared->dac);
  f->frame = m.frame;
  f->score = m.score;
  f->level = m.level;
  f->lives = m.lives;
  f->speaker = m.speaker;
  f->last = live_last;
  return true;
}

void StageNews(std::vector<StageMark>* marks, uint64_t* end, bool scanned) {
  Listen(false);
  while (scanned && !end_found && Listen(true)) {
  }
  marks->swap(news);
  news.clear();
  *end = end_found;
}

void CloseStage() {
  if (live >= 0) close(live);
  for (const Snap& s : snaps) close(s.sock);
  if (scanner >= 0) close(scanner);
  live = scanner = -1;
  snaps.clear();
  if (scanner_pid > 0)
    while (waitpid(scanner_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  scanner_pid = -1;
  if (shared) munmap(shared, sizeof(Shared));
  shared = nullptr;
}

}  // namespace pc
