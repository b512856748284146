// The emulated PC on a web page. The game keeps its blocking waits: every
// retrace wait and key poll hands the thread back to the browser through
// emscripten_sleep (the build is asyncified). The page's side (canvas,
// keyboard, Web Audio, storage) is page.js; these are the calls across.
#include "pc/web/web_backend.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/web/keymap.h"

namespace {

EM_JS(void, basurix_present, (const uint8_t* rgba, int w, int h, double frame, int retrace), {
  BasurixPage.present(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, frame, retrace);
});
EM_JS(int, basurix_next_key, (), { return BasurixPage.nextKey(); });
EM_JS(void, basurix_speaker, (double hz), { BasurixPage.speaker(hz); });
EM_JS(void, basurix_persist, (), { BasurixPage.persist(); });
EM_JS(void, basurix_define_key, (const char* code, int scan), {
  BasurixPage.defineKey(UTF8ToString(code), scan);
});
// Mounts the browser's storage and reads back what it holds, before the game
// looks for its score table.
EM_ASYNC_JS(void, basurix_mount_saves, (const char* dir), {
  await BasurixPage.mountSaves(UTF8ToString(dir));
});
EM_JS(void, basurix_ended, (), { BasurixPage.ended(); });

}  // namespace

namespace pc::web {
namespace {

// Behind by more than this many frames (a hidden tab, a stopped debugger):
// start the clock again rather than rush the game to catch up.
constexpr int kMaxLag = 4;

// The player's files (the high scores) in the browser's storage.
constexpr const char* kSaveDir = "/save/basurix";

class WebBackend final : public Backend {
 public:
  // The program has ended: the page says how to play again.
  ~WebBackend() override { basurix_ended(); }

  void Present(const uint32_t* pixels, int w, int h) override { Show(pixels, w, h, true); }

  // Deadlines are counted from `base_` on the browser's clock, so the timer's
  // whole milliseconds never add up: the mean period stays 1/70.086 s.
  void WaitFrame() override {
    double now = emscripten_get_now();
    if (!paced_) {
      base_ = now;
      frames_ = 0;
      paced_ = true;
    }
    ++frames_;
    double deadline = base_ + kPeriod * static_cast<double>(frames_);
    if (now - deadline > kPeriod * kMaxLag) {
      base_ = now;
      frames_ = 0;
      deadline = now;
    }
    // A late frame still gives the browser its turn, or the page would
    // neither show the picture nor hear a key.
    double wait = deadline - now;
    emscripten_sleep(wait > 0 ? static_cast<unsigned>(std::lround(wait)) : 0);
  }

  void Pump() override {
    for (int b; (b = basurix_next_key()) >= 0;) HostKeyByte(static_cast<uint8_t>(b));
  }

  // A screen that waits for keys without waiting for retraces (the name
  // entry) still draws: the display shows its memory all the time, so the
  // picture is shown again once a frame's time has passed.
  void Yield() override {
    if (emscripten_get_now() - shown_ >= kPeriod) {
      int w = 0, h = 0;
      std::vector<uint32_t> px = Snapshot(&w, &h);
      Show(px.data(), w, h, false);
    }
    emscripten_sleep(1);
  }

  void SpeakerChanged(double hz) override { basurix_speaker(hz); }
  void Persist() override { basurix_persist(); }
  std::string PlayerDir() const override { return kSaveDir; }

 private:
  static constexpr double kPeriod = 1000.0 / kRetraceHz;  // ms

  void Show(const uint32_t* pixels, int w, int h, bool retrace) {
    size_t n = static_cast<size_t>(w) * h;
    rgba_.resize(n);
    // 0xRRGGBB to the canvas's bytes R, G, B, A in memory order.
    for (size_t i = 0; i < n; ++i) {
      uint32_t p = pixels[i];
      rgba_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    // At a retrace, the frame number is the one a native --screenshot N gives
    // this picture.
    basurix_present(reinterpret_cast<const uint8_t*>(rgba_.data()), w, h,
                    static_cast<double>(Retraces() + (retrace ? 1 : 0)), retrace);
    shown_ = emscripten_get_now();
  }

  std::vector<uint32_t> rgba_;
  double shown_ = 0;
  double base_ = 0;
  uint64_t frames_ = 0;
  bool paced_ = false;
};

}  // namespace

std::unique_ptr<Backend> Create(const BackendOptions&, std::string*) {
  int count = 0;
  const Key* keys = Keys(&count);
  for (int i = 0; i < count; ++i) basurix_define_key(keys[i].code, keys[i].scan);
  basurix_mount_saves(kSaveDir);
  return std::make_unique<WebBackend>();
}

}  // namespace pc::web
