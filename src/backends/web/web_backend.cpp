// The emulated PC on a web page. The game keeps its blocking waits: every
// retrace wait and key poll hands the thread back to the browser (the build
// is asyncified). The page's side (canvas, keyboard, touch, gamepads, Web
// Audio, storage) is page.js; these are the calls across.
#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/pad.h"
#include "pc/pc.h"
#include "pc/hooks.h"
#include "pc/synth.h"
#include "backends/web/keymap.h"

// The data generator (tools/assetgen), built into the page with its main
// renamed: the page makes the game data from its sources at every start.
int basurix_assetgen_main(int argc, char** argv);

namespace {

EM_JS(void, basurix_present, (const uint8_t* rgba, int w, int h, double frame, int retrace), {
  BasurixPage.present(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, frame, retrace);
});
// The page's input as numbers: a keyboard byte (0..255), a gamepad's raw
// button or axis (kPadButton, kPadAxis), the touch d-pad's direction
// (kTouchDirection), the pointer (kPointer), or -1 when nothing waits.
EM_JS(int, basurix_next_input, (), { return BasurixPage.nextInput(); });
// The speaker at `hz` (0: off) from `stamp`, the page's clock (ms) of the
// frame it belongs to.
EM_JS(void, basurix_speaker, (double hz, double stamp), { BasurixPage.speaker(hz, stamp); });
EM_JS(void, basurix_speaker_flush, (), { BasurixPage.speakerFlush(); });
// What is laid over the picture (the theatre's bar): 320x200 0xAARRGGBB, or 0.
EM_JS(void, basurix_overlay, (const uint32_t* argb, int pointer), {
  BasurixPage.overlay(argb ? HEAPU32.subarray(argb >> 2, (argb >> 2) + 64000) : null, !!pointer);
});
EM_JS(void, basurix_persist, (), { BasurixPage.persist(); });
EM_JS(void, basurix_define_key, (const char* code, int scan), {
  BasurixPage.defineKey(UTF8ToString(code), scan);
});
// The Pad's thresholds for the stick, as fractions of its travel: the page's
// letters of the name entry follow the stick as the game's keys do.
EM_JS(void, basurix_pad_thresholds, (double press, double release), {
  BasurixPage.padThresholds(press, release);
});
EM_JS(int, basurix_hidden, (), { return BasurixPage.hidden() ? 1 : 0; });
EM_JS(void, basurix_paused, (int on), { BasurixPage.paused(!!on); });
// Sleeps `ms` in the browser; the page may wake it sooner, when it is going
// away (it then runs the game a few waits on before the page goes).
EM_JS(void, basurix_sleep, (double ms), {
  Asyncify.handleSleep(function(wakeUp) { BasurixPage.sleep(ms, wakeUp); });
});
EM_JS(void, basurix_ended, (), { BasurixPage.ended(); });
EM_JS(void, basurix_replay_over, (), { BasurixPage.replayOver(); });
// The name entry: the name typed so far, or null when it has ended.
EM_JS(void, basurix_entry, (const char* name), { BasurixPage.entry(name ? UTF8ToString(name) : null); });
EM_JS(void, basurix_fail, (const char* what), { BasurixPage.fail(UTF8ToString(what)); });

// A gamepad's button of the standard layout: | pad << 6 | button << 1 | down.
constexpr int kPadButton = 0x1000;
// A gamepad's axis of the standard layout: | pad << 18 | axis << 16 | value
// + 32768 (the axis's -1..1 as -32768..32767).
constexpr int kPadAxis = 1 << 30;
constexpr int kTouchDirection = 0x4000;  // | k << 1 | down
constexpr int kStandardPads = 4;
// The touch d-pad is a pad of its own beside the gamepads: its directions
// press the d-pad's buttons, so the bound direction keys.
constexpr int kTouchPad = kStandardPads;
constexpr int kTouchButtons[] = {15, 14, 12, 13};  // the standard d-pad: right, left, up, down, as BoundKey
// The pointer over the picture: | held << 18 | y << 9 | x, in its 320x200
// pixels (511, 511: away from it).
constexpr int kPointer = 0x100000;

}  // namespace

namespace pc::web {
namespace {

// Behind by more than this many frames (a stopped debugger, a slow machine):
// start the clock again rather than rush the game to catch up.
constexpr int kMaxLag = 4;
// While the page is hidden, how often the paused game looks whether it is
// shown again (a hidden page's timers are slowed to about this anyway).
constexpr double kHiddenPoll = 250;

// The player's files (the high scores) in the browser's storage. An earlier
// page kept them in IndexedDB by this name, which page.js takes over.
constexpr const char* kSaveDir = "/save/basurix";

class WebBackend final : public Backend {
 public:
  // The program has ended: the page says how to play again.
  ~WebBackend() override { basurix_ended(); }

  void Present(const uint32_t* pixels, int w, int h) override { Show(pixels, w, h, true); }

  // Deadlines are counted from `base_` on the browser's clock, so the timer's
  // whole milliseconds never add up: the mean period stays 1/70.086 s.
  void WaitFrame() override {
    NoticeNameEntry();
    if (basurix_hidden()) PauseWhileHidden();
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
    basurix_sleep(wait > 0 ? wait : 0);
    speaker_clock_.FrameBegan(deadline / 1000);
  }

  void Pump() override {
    for (int in; (in = basurix_next_input()) >= 0;) {
      if (in < 0x100) {
        HostKeyByte(static_cast<uint8_t>(in));
      } else if (in & kPadAxis) {
        HostPadAxis(in >> 18 & 3, in >> 16 & 3, (in & 0xFFFF) - 32768);
      } else if (in & kPointer) {
        const int x = in & 511, y = in >> 9 & 511;
        if (x >= kScreenW || y >= kScreenH)
          HostPointer(-1, -1, in >> 18 & 1);
        else
          HostPointer(x, y, in >> 18 & 1);
      } else if (in & kPadButton) {
        HostPadButton(in >> 6 & 3, StandardPadButton(in >> 1 & 31), in & 1);
      } else if (in & kTouchDirection) {
        HostPadButton(kTouchPad, StandardPadButton(kTouchButtons[in >> 1 & 3]), in & 1);
      }
    }
  }

  // A screen that waits for keys without waiting for retraces (the name
  // entry) still draws: the display shows its memory all the time, so the
  // picture is shown again once a frame's time has passed.
  void Yield() override {
    NoticeNameEntry();
    if (emscripten_get_now() - shown_ >= kPeriod) {
      int w = 0, h = 0;
      std::vector<uint32_t> px = Snapshot(&w, &h);
      Show(px.data(), w, h, false);
    }
    basurix_sleep(1);
  }

  // The page shows the replay's end and offers to watch it again or to play.
  void Ending() override { basurix_replay_over(); }

  void SpeakerChanged(double hz) override {
    basurix_speaker(hz, 1000 * speaker_clock_.Stamp(emscripten_get_now() / 1000, kPeriod / 1000));
  }
  void SpeakerFlush() override { basurix_speaker_flush(); }
  void Overlay(const uint32_t* argb, bool pointer) override { basurix_overlay(argb, pointer); }
  void Persist() override { basurix_persist(); }
  std::string PlayerDir() const override { return kSaveDir; }

 private:
  static constexpr double kPeriod = 1000.0 / kRetraceHz;  // ms

  // As the window when it loses focus: the game stops at this retrace wait,
  // its clock and sound with it, and takes no key until the page is shown
  // again; the page lays its word over the picture, never into the display.
  void PauseWhileHidden() {
    basurix_paused(1);
    for (int pad = 0; pad <= kTouchPad; ++pad) HostPadGone(pad);
    while (basurix_hidden()) basurix_sleep(kHiddenPoll);
    basurix_paused(0);
    paced_ = false;
  }

  // The page follows the name entry: a gamepad's letters, the phone's
  // keyboard put away at its end.
  void NoticeNameEntry() {
    const char* name = NameInEntry();
    if ((name != nullptr) == in_entry_ && (!name || entry_ == name)) return;
    in_entry_ = name != nullptr;
    entry_ = name ? name : "";
    basurix_entry(name);
  }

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
                    static_cast<double>(DisplayedFrame(retrace)), retrace);
    shown_ = emscripten_get_now();
  }

  std::vector<uint32_t> rgba_;
  pc::SpeakerClock speaker_clock_;
  bool in_entry_ = false;
  std::string entry_;
  double shown_ = 0;
  double base_ = 0;
  uint64_t frames_ = 0;
  bool paced_ = false;
};

// The game data, made from its sources (packed at /assets) into `dir`.
bool MakeData(const char* dir) {
  char prog[] = "assetgen", a[] = "--assets", src[] = "/assets", o[] = "--out";
  std::string out = dir;
  char* argv[] = {prog, a, src, o, out.data(), nullptr};
  // Called through a pointer, so that the generator is never inlined here,
  // into code that unwinds at the page's waits, and stays half the size.
  int (*volatile generator)(int, char**) = basurix_assetgen_main;
  return generator(5, argv) == 0;
}

}  // namespace

std::unique_ptr<Backend> Create(const BackendOptions&, const Host&, std::string*) {
  int count = 0;
  const Key* keys = Keys(&count);
  for (int i = 0; i < count; ++i) basurix_define_key(keys[i].code, keys[i].scan);
  basurix_pad_thresholds(Pad::kStickPress / 32768.0, Pad::kStickRelease / 32768.0);
  // Without its data the game would show black pictures: the page says why.
  if (!MakeData(DataDir().c_str())) basurix_fail("the game data could not be made (see the console)");
  return std::make_unique<WebBackend>();
}

}  // namespace pc::web

// The page, as it may be dropped in the background: the name entry's table
// kept with the name typed so far, the entry going on. 0 outside an entry.
extern "C" EMSCRIPTEN_KEEPALIVE int basurix_keep_name() { return pc::KeepNameSoFar() ? 1 : 0; }
