#include "replay/theatre.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/backend.h"
#include "pc/keyboard.h"
#include "pc/language.h"
#include "pc/lettering.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/steps.h"
#include "replay/stage.h"

namespace pc {
namespace {

// The number after `key` in the line, or `otherwise`.
long long Field(const char* s, size_t n, const char* key, long long otherwise) {
  const size_t k = std::strlen(key);
  const void* at = memmem(s, n, key, k);
  if (!at) return otherwise;
  const char* p = static_cast<const char*>(at) + k;
  const char* end = s + n;
  const bool minus = p < end && *p == '-';
  if (minus) ++p;
  if (p >= end || *p < '0' || *p > '9') return otherwise;
  long long v = 0;
  for (; p < end && *p >= '0' && *p <= '9' && v < 100000000000LL; ++p) v = v * 10 + (*p - '0');
  return minus ? -v : v;
}

bool Starts(const char* s, size_t n, const char* prefix) {
  const size_t k = std::strlen(prefix);
  return n >= k && std::memcmp(s, prefix, k) == 0;
}

// The trace's lines as the game writes them, which may come in parts.
struct Reader {
  StageFrame* now;
  std::vector<StageMark>* marks;
  std::string partial;
};

ssize_t WriteTrace(void* cookie, const char* buf, size_t n) {
  Reader* r = static_cast<Reader*>(cookie);
  size_t done = 0;
  while (done < n) {
    const char* nl = static_cast<const char*>(std::memchr(buf + done, '\n', n - done));
    if (!nl) {
      r->partial.append(buf + done, n - done);
      break;
    }
    const size_t len = static_cast<size_t>(nl - (buf + done));
    if (r->partial.empty()) {
      ReadTraceLine(buf + done, len, r->now, r->marks);
    } else {
      r->partial.append(buf + done, len);
      ReadTraceLine(r->partial.data(), r->partial.size(), r->now, r->marks);
      r->partial.clear();
    }
    done += len + 1;
  }
  return static_cast<ssize_t>(n);
}

}  // namespace

void ReadTraceLine(const char* s, size_t n, StageFrame* now, std::vector<StageMark>* marks) {
  // A pass, a life and a game over are shown at the retrace after the one
  // the line was written at.
  const uint64_t shown = static_cast<uint64_t>(std::max(0LL, Field(s, n, "\"r\":", 0))) + 1;
  if (Starts(s, n, "{\"ev\":\"pass\"")) {
    now->score = static_cast<int32_t>(Field(s, n, "\"sc\":", now->score));
    now->lives = static_cast<int>(Field(s, n, "\"vi\":", now->lives));
    const long fin = Field(s, n, "\"fin\":", 0);
    if (fin == 2) marks->push_back({shown, StageMark::Lost});
    if (fin == 3) marks->push_back({shown, StageMark::Cleared});
  } else if (Starts(s, n, "{\"ev\":\"life\"")) {
    now->level = static_cast<int>(Field(s, n, "\"lv\":", -1)) + 1;
    now->lives = static_cast<int>(Field(s, n, "\"vi\":", now->lives));
    now->score = static_cast<int32_t>(Field(s, n, "\"sc\":", now->score));
    marks->push_back({shown, StageMark::Life});
  } else if (Starts(s, n, "{\"ev\":\"over\"")) {
    now->score = static_cast<int32_t>(Field(s, n, "\"sc\":", now->score));
    now->level = 0;
    marks->push_back({shown, StageMark::Over});
  }
}

FILE* TraceReader(StageFrame* now, std::vector<StageMark>* marks) {
  static Reader reader;
  reader = {now, marks, {}};
  cookie_io_functions_t io{};
  io.write = WriteTrace;
  FILE* f = fopencookie(&reader, "w", io);
  // Unbuffered: each line of the game's comes whole, at once.
  if (f) setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// ---- The controls ---------------------------------------------------------------
constexpr int TheatreControls::kSpeeds[];

const char* TheatreControls::SpeedName() const {
  static const char* const kNames[kSpeedCount] = {"1/4X", "1/2X", "1X",  "2X",
                                                  "4X",   "8X",   "16X", "MAX"};
  return kNames[speed_];
}

void TheatreControls::SeekTo(uint64_t frame) { pos_ = 4 * std::clamp<uint64_t>(frame, 1, end_); }

void TheatreControls::SeekBy(int64_t frames) {
  const int64_t at = static_cast<int64_t>(Frame()) + frames;
  SeekTo(at < 1 ? 1 : static_cast<uint64_t>(at));
}

void TheatreControls::Key(uint8_t byte) {
  if (byte == 0xE0) {
    extended_ = true;
    return;
  }
  extended_ = false;
  const int code = byte & 0x7F;
  const bool down = !(byte & 0x80);
  if (down) idle_ = 0;
  if (code == 42 || code == 54) {  // the Shifts
    shift_[code == 54] = down;
    return;
  }
  if (!down) return;
  const bool shift = shift_[0] || shift_[1];
  switch (code) {
    case 1:  // ESC
      over_ = true;
      break;
    case 57:  // the bar key: on and off; at the end, from the start
      if (paused_ && shown_.last && Frame() >= shown_.frame)
        SeekTo(1), paused_ = false;
      else
        paused_ = !paused_;
      break;
    case 52:  // '.'
    case 51:  // ','
      paused_ = true;
      SeekBy(code == 52 ? 1 : -1);
      break;
    case 12:  // '-', and '-' where a Spanish keyboard has it
    case 53:
    case 26:  // '['
    case 74:  // the keypad's
      speed_ = std::max(speed_ - 1, 0);
      break;
    case 13:  // '+' ('=' unshifted), and '+' where a Spanish keyboard has it
    case 27:  // ']'
    case 78:  // the keypad's
      speed_ = std::min(speed_ + 1, kSpeedCount - 1);
      break;
    case 75:  // Left (the arrow or the keypad's)
    case 77:  // Right
      SeekBy((code == 75 ? -1 : 1) * static_cast<int64_t>(shift ? kMinute : kTenSeconds));
      break;
    case 73:    // PgUp: the start of this life, or of the one before within its first second
    case 81: {  // PgDn: the start of the next life
      const uint64_t at = Frame();
      uint64_t to = code == 73 ? 1 : end_;
      for (int i = 0; i < mark_count_; ++i) {
        const StageMark& m = marks_[i];
        if (m.kind != StageMark::Life) continue;
        if (code == 73 && m.frame + 70 < at) to = m.frame;
        if (code == 81 && m.frame > at) {
          to = m.frame;
          break;
        }
      }
      SeekTo(to);
      break;
    }
    case 71:  // Home
      SeekTo(1);
      break;
    default:
      break;
  }
}

void TheatreControls::Pointer(int x, int y, bool held) {
  if (x != pointer_x_ || y != pointer_y_ || held) idle_ = 0;
  pointer_x_ = x;
  pointer_y_ = y;
  const bool on_bar = x >= 0 && y >= kBarTop && y < kScreenH;
  if (!held) {
    dragging_ = false;
    return;
  }
  if (!dragging_ && !on_bar) return;
  dragging_ = true;
  // The track's ends stand for the first and the last frame.
  const int from = std::clamp(x, kTrackX0, kTrackX1) - kTrackX0;
  const uint64_t span = end_ > 1 ? end_ - 1 : 0;
  SeekTo(1 + span * static_cast<uint64_t>(from) / (kTrackX1 - kTrackX0));
}

void TheatreControls::Tick() {
  ++idle_;
  if (paused_ || dragging_) return;
  if (kSpeeds[speed_] == 0) return;  // the stage goes as far as it can; Shown says where
  pos_ += static_cast<uint64_t>(kSpeeds[speed_]);
  if (Frame() >= end_) {
    pos_ = 4 * end_;
    paused_ = true;
  }
}

void TheatreControls::Shown(const StageFrame& f) {
  shown_ = f;
  if (f.last) end_ = f.frame, end_known_ = true;
  if (end_known_ && f.frame >= end_) shown_.last = true;
  // Short of the frame asked for: the end came first, or the frame's time
  // was up (as fast as it goes).
  if (f.frame < Frame()) pos_ = 4 * f.frame;
  if (Fastest()) pos_ = 4 * f.frame;
  if (shown_.last && f.frame <= Frame()) paused_ = true;
}

void TheatreControls::AddMark(const StageMark& m) {
  if (mark_count_ < kMaxMarks) marks_[mark_count_++] = m;
}

void TheatreControls::SetEnd(uint64_t end) {
  end_ = std::max<uint64_t>(end, 1);
  end_known_ = true;
  if (Frame() > end_) pos_ = 4 * end_;
}

uint64_t TheatreControls::Wanted() const {
  return Fastest() ? end_ : std::clamp<uint64_t>(Frame(), 1, end_);
}

bool TheatreControls::BarShown() const {
  const bool pointer_on_bar = pointer_x_ >= 0 && pointer_y_ >= kBarTop;
  return paused_ || speed_ != kOneX || idle_ < kBarShows || dragging_ || pointer_on_bar;
}

// ---- The bar --------------------------------------------------------------------
namespace {

constexpr uint32_t kBand = 0xF0000000u;  // dark enough for its letters over the game's own
constexpr uint32_t kTrack = 0xFF404850u, kPlayed = 0xFF8098B0u, kHead = 0xFFFFFFFFu;
constexpr uint32_t kLostInk = 0xFFFF5050u, kClearedInk = 0xFF50E050u, kOverInk = 0xFFFFC040u;
constexpr uint32_t kWords = 0xFFFFFFu, kState = 0xFFE070u;  // the letters' ink
// The game's letters closer than its own 16: two rows of them say it all.
constexpr int kAdvance = 12;

void Fill(uint32_t* argb, int x0, int y0, int x1, int y1, uint32_t c) {
  for (int y = std::max(y0, 0); y <= std::min(y1, kScreenH - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, kScreenW - 1); ++x) argb[y * kScreenW + x] = c;
}

// The time a frame is shown at, from the first: M:SS, or H:MM:SS.
std::string Time(uint64_t frame) {
  const auto s = static_cast<unsigned long long>(static_cast<double>(frame - 1) / kRetraceHz);
  char t[32];
  if (s >= 3600)
    std::snprintf(t, sizeof t, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(t, sizeof t, "%llu:%02llu", s / 60, s % 60);
  return t;
}

}  // namespace

void TheatreControls::DrawBar(uint32_t* argb) const {
  std::fill(argb, argb + kScreenW * kScreenH, 0u);
  if (!BarShown()) return;
  Fill(argb, 0, kBarTop, kScreenW - 1, kScreenH - 1, kBand);
  const uint64_t span = end_ > 1 ? end_ - 1 : 1;
  auto at = [&](uint64_t frame) {
    const uint64_t f = std::clamp<uint64_t>(frame, 1, end_) - 1;
    return kTrackX0 + static_cast<int>(f * (kTrackX1 - kTrackX0) / span);
  };
  const int head = at(shown_.frame);
  Fill(argb, kTrackX0, kTrackY0, head, kTrackY1, kPlayed);
  Fill(argb, head + 1, kTrackY0, kTrackX1, kTrackY1, kTrack);
  for (int i = 0; i < mark_count_; ++i) {
    const StageMark& m = marks_[i];
    if (m.kind == StageMark::Life) continue;
    const uint32_t c = m.kind == StageMark::Lost      ? kLostInk
                       : m.kind == StageMark::Cleared ? kClearedInk
                                                      : kOverInk;
    const int x = at(m.frame);
    Fill(argb, x, kTrackY0 + 2, x, kTrackY1 + 1, c);
  }
  Fill(argb, head - 1, kTrackY0 - 2, head + 1, kTrackY1 + 2, kHead);

  char text[48];
  const int time_w = DrawWords(argb, Time(shown_.frame).c_str(), kTrackX0, kRow1, kAdvance, kWords);
  const TheatreWords words = TheatreBar(language_);
  DrawWords(argb, paused_ ? words.paused : SpeedName(), kTrackX0 + time_w + 2 * kAdvance, kRow1,
            kAdvance, kState);
  std::snprintf(text, sizeof text, "%s %llu", words.frame,
                static_cast<unsigned long long>(shown_.frame));
  DrawWords(argb, text, kTrackX1 + 1 - WordsWidth(text, kAdvance), kRow1, kAdvance, kWords);
  if (shown_.level > 0) {
    std::snprintf(text, sizeof text, "%s %d", words.level, shown_.level);
    DrawWords(argb, text, kTrackX0, kRow2, kAdvance, kWords);
  }
  if (shown_.level > 0 || shown_.score > 0) {
    std::snprintf(text, sizeof text, "%s %ld", words.score, static_cast<long>(shown_.score));
    DrawWords(argb, text, kTrackX1 + 1 - WordsWidth(text, kAdvance), kRow2, kAdvance, kWords);
  }
}

// ---- The theatre ----------------------------------------------------------------
namespace {

TheatreControls* controls = nullptr;
void OnHostKey(uint8_t byte) {
  if (controls) controls->Key(byte);
}
void OnHostPointer(int x, int y, bool held) {
  if (controls) controls->Pointer(x, y, held);
}

void TraceShown(FILE* t, uint64_t host, const TheatreControls& c) {
  const StageFrame& f = c.Current();
  std::fprintf(t,
               "{\"ev\":\"shown\",\"h\":%llu,\"r\":%llu,\"end\":%llu,\"speed\":\"%s\","
               "\"paused\":%s,\"bar\":%s,\"sc\":%ld,\"lv\":%d,\"vi\":%d,\"last\":%s}\n",
               static_cast<unsigned long long>(host), static_cast<unsigned long long>(f.frame),
               static_cast<unsigned long long>(c.End()), c.SpeedName(),
               c.Paused() ? "true" : "false", c.BarShown() ? "true" : "false",
               static_cast<long>(f.score), f.level, f.lives, f.last ? "true" : "false");
}

}  // namespace

void ControlTheatre(TheatreControls* c) {
  controls = c;
  if (!c) ShowingFrame(0);
  SendHostKeysTo(c ? OnHostKey : nullptr);
  SendHostPointerTo(c ? OnHostPointer : nullptr);
}

bool TheatreHost::Begin(const std::vector<ScriptEvent>& keys) {
  if (host > 0) controls.Tick();
  // The script's keys due by this host frame (the host's came at the last
  // wait's pump).
  for (; next_key < keys.size() && keys[next_key].retrace <= host + 1; ++next_key) {
    const ScriptEvent& e = keys[next_key];
    if (e.kind == ScriptEvent::QuitEv) return false;
    if (e.kind != ScriptEvent::Down && e.kind != ScriptEvent::Up) continue;
    if (e.code >= 0xE000) controls.Key(0xE0);
    controls.Key(static_cast<uint8_t>((e.code & 0x7F) | (e.kind == ScriptEvent::Up ? 0x80 : 0)));
  }
  key_count = keys.size();
  return !controls.Over() && !QuitRequested();
}

bool TheatreHost::Show(const StageFrame& f) {
  ++host;
  TheatreControls& c = controls;
  c.Shown(f);
  // The speaker plays at 1x only.
  const bool now_audible = c.Audible() && backend;
  const double hz = now_audible ? c.Current().speaker : 0;
  // After a seek what the sound card still holds belongs to another moment.
  const uint64_t frame = c.Current().frame;
  if (backend && frame != shown + 1 && frame != shown) {
    backend->SpeakerFlush();  // silent from now on
    speaker = 0;
  }
  shown = frame;
  if (backend && (hz != speaker || now_audible != audible)) backend->SpeakerChanged(hz);
  speaker = hz;
  audible = now_audible;
  ShowingFrame(c.Current().frame);
  if (backend) {
    c.DrawBar(bar);
    backend->Overlay(c.BarShown() ? bar : nullptr, true);
    ShowDisplay(backend);
    backend->WaitFrame();
  }
  TakeScreenshots(host);
  if (trace) TraceShown(trace, host, c);
  if (QuitRequested() || host == frames) return false;
  if (backend) backend->Pump();
  // Headless, nothing more can happen once the keys are over and the
  // replay stands still.
  if (!backend && next_key >= key_count && (c.Paused() || c.Current().last) && !c.Fastest())
    return false;
  return !c.Over() && !QuitRequested();
}

}  // namespace pc
