// The window, keyboard, gamepads and speaker of a player's machine, through SDL2.
#include "backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BASURIX_X11)
#include <X11/Xatom.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/host.h"
#include "backends/sdl/keymap.h"
#include "backends/sdl/layout.h"
#include "backends/sdl/overlay.h"
#include "backends/sdl/scaler.h"
#include "pc/backend.h"
#include "pc/pad.h"
#include "pc/pc.h"
#include "pc/synth.h"

namespace pc::sdl {
namespace {

using Clock = std::chrono::steady_clock;
const std::chrono::duration<double> kPeriod(1.0 / kRetraceHz);
// Behind by more than this many frames (a dragged window, a stopped process):
// start the clock again rather than rush the game to catch up.
constexpr int kMaxLag = 4;
// The window's icon in the data directory: 64x64 RGBA, made with the data.
constexpr char kIcon[] = "icon.rgba";
constexpr int kIconSize = 64;

// The sound card's block: about 21 ms. The changes' time stamps keep every
// note its frames whatever the block, so the block is chosen for a busy
// machine, where a smaller one runs dry.
constexpr int kAudioBlock = 1024;
// How long after its frame a change is played: the block, and the margin a
// pass needs to hand over its change before the block that plays it is
// asked for (a late one plays at once, and is counted).
constexpr double kAudioMargin = 0.006;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// OpenGL drawn by the processor (a machine without a graphics driver, a
// virtual or remote display) costs several times what SDL's own software
// renderer does for a picture this small, and starting it loads a compiler
// (a tenth of a second, 70 MB). An X server that can hand its clients a
// graphics processor says so by direct rendering (DRI2, DRI3) or by the
// extension of the one driver that does it its own way (NV-GLX); one that
// has none of them, as a virtual or remote server, can only give the
// processor's OpenGL. Other displays are taken to have a graphics processor,
// which the renderer's own name then confirms (ProcessorGl).
bool MayHaveGpu(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BASURIX_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    int opcode, event, error;
    for (const char* ext : {"DRI3", "DRI2", "NV-GLX"})
      if (XQueryExtension(info.info.x11.display, ext, &opcode, &event, &error)) return true;
    return false;
  }
#else
  (void)window;
#endif
  return true;
}

// Whether a window manager hands the focus from window to window. Without
// one (a bare virtual X server, as in tests and benchmarks) the focus follows
// the pointer: a window opened under it takes the focus from the one below,
// which is no player leaving the game.
bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BASURIX_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* d = info.info.x11.display;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* value = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &left, &value) == Success &&
                       type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return found;
  }
#else
  (void)window;
#endif
  return true;
}

bool ProcessorGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return false;
  std::string s(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (s.find(soft) != std::string::npos) return true;
  return false;
}

SDL_Rect Rect(const Box& b) { return {b.x, b.y, b.w, b.h}; }

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override;
  bool Open(const BackendOptions& o, std::string* error);

  bool ShowDisplay() override;
  void WaitFrame() override;
  void Pump() override;
  void Yield() override;
  void SpeakerChanged(double hz) override {
    speaker_hz_ = hz;
    if (stream_) stream_->Change(speaker_clock_.Stamp(Seconds(Clock::now()), kPeriod.count()), hz);
  }
  void SpeakerFlush() override {
    if (stream_) stream_->Flush();
  }
  WindowState Window() const override;
  void Overlay(const uint32_t* argb, bool pointer) override;

 private:
  bool MakeRenderer(std::string* error);
  void SetIcon();
  bool Texture(SDL_Texture** t, int* tw, int* th, int w, int h, int access, Uint32 format);
  void Refresh();
  void Draw();
  void DrawIntoSurface();
  void Handle(const SDL_Event& e);
  void OnKey(const SDL_KeyboardEvent& e);
  void OnWindow(const SDL_WindowEvent& e);
  void OnPointer(int x, int y, bool held);
  bool AltIsADirection() const;
  void Compose(uint32_t* px, int pitch, int w, int h);
  void Send(SDL_Scancode key, bool down);
  void SendHeldAlt();
  void ToggleFullscreen();
  void HoldWhilePaused();
  void AfterFirstFrame();
  void OpenPad(int device);
  bool HasPad(SDL_JoystickID id) const;
  void OpenAudio();
  SDL_AudioDeviceID OpenDevice();
  static void AudioCallback(void* self, Uint8* stream, int len);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the display, at its own size
  int tex_w_ = 0, tex_h_ = 0;
  SDL_Texture* sharp_ = nullptr;  // the display magnified by whole numbers, for Scaling::Sharp
  int sharp_w_ = 0, sharp_h_ = 0;

  // Without a graphics processor: the picture straight into the window's
  // own pixels, from the display as last shown.
  bool into_surface_ = false;
  Scaler scaler_;
  ShownPicture picture_;       // the display as last put up, and what changed since
  bool picture_some_ = false;  // only the parts picture_ names changed
  int frame_w_ = 0, frame_h_ = 0;
  std::vector<uint32_t> notice_;    // the pause notice's pixels
  const uint32_t* over_ = nullptr;  // laid over the picture (the theatre's bar), or none
  bool pointer_ = false;            // its moves to HostPointer; shown with an overlay
  int laid_w_ = 0, laid_h_ = 0, laid_pw_ = 0, laid_ph_ = 0;  // what the scaler was set up for
  // Whether the next picture must go up whole (the window was exposed,
  // resized, or something laid over the picture came or went): otherwise
  // only the rows that changed are scaled and put up.
  bool put_whole_ = true, put_over_ = false;
  // While something lies over the picture (the pause notice, the theatre's
  // bar): the picture with it, which goes up whole.
  bool over_now_ = false;
  std::vector<uint32_t> laid_over_;

  Scaling scaling_ = Scaling::Sharp;
  Aspect aspect_ = Aspect::FourThree;
  Clock::time_point shown_;  // when the last picture went to the screen
  bool first_frame_ = true;

  // The window as it was opened and as it is kept out of full screen.
  bool fullscreen_ = false, opened_fullscreen_ = false;
  int open_w_ = 0, open_h_ = 0, windowed_w_ = 0, windowed_h_ = 0;

  // Keys the host keeps to itself (the Enter of Alt+Enter, an Alt taken with
  // it): their repeats and release stay out of the game too.
  bool swallowed_[SDL_NUM_SCANCODES] = {};
  // In a key wait (a screen waiting for any key) an Alt waits for the next
  // key: with Enter it is the host's and never reaches the game, else the
  // game gets it before that key (or at its release).
  bool waiting_ = false;
  SDL_Scancode held_alt_ = SDL_SCANCODE_UNKNOWN;

  // The host's pause: the window lost the focus or was minimised.
  bool pause_unfocused_ = true;
  Language language_ = Language::Spanish;  // of the pause notice
  bool unfocused_ = false, minimized_ = false, paused_ = false;

  // Pacing: deadlines counted from `base_`, so rounding never accumulates.
  Clock::time_point base_;
  uint64_t frames_since_base_ = 0;
  bool paced_ = false;

  // The machine keeps what each pad holds (pc::HostPadButton); the window
  // knows its pads by SDL's instance ids.
  struct OpenedPad {
    SDL_JoystickID id;
    SDL_GameController* controller;
  };
  std::vector<OpenedPad> pads_;
  int button_of_[SDL_CONTROLLER_BUTTON_MAX] = {};  // SDL's button to pc::PadButton
  int axis_of_[SDL_CONTROLLER_AXIS_MAX] = {};

  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerStream> stream_;
  bool audio_wanted_ = false;  // opened after the first frame is up
  double speaker_hz_ = 0;
  SpeakerClock speaker_clock_;
  float gain_ = 1;

  // BASURIX_FRAME_LOG=FILE: steady-clock time stamps (ns) per presented frame,
  // kept in memory and written when the window closes.
  const char* frame_log_path_ = nullptr;
  std::vector<int64_t> frame_log_;
  int64_t open_stamps_[4] = {};  // Open entered, SDL ready, window, renderer
};

SdlBackend::~SdlBackend() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (frame_log_path_ && stream_)
    std::fprintf(stderr, "basurix: speaker %.1f ms behind its frames, %llu changes late\n",
                 stream_->Latency() * 1000, static_cast<unsigned long long>(stream_->Late()));
  for (OpenedPad& p : pads_) SDL_GameControllerClose(p.controller);
  for (SDL_Texture* t : {texture_, sharp_})
    if (t) SDL_DestroyTexture(t);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  if (frame_log_path_) {
    if (FILE* f = std::fopen(frame_log_path_, "w")) {
      std::fprintf(f, "# open %lld sdl %lld window %lld renderer %lld\n",
                   static_cast<long long>(open_stamps_[0]), static_cast<long long>(open_stamps_[1]),
                   static_cast<long long>(open_stamps_[2]),
                   static_cast<long long>(open_stamps_[3]));
      for (size_t i = 0; i + 1 < frame_log_.size(); i += 2)
        std::fprintf(f, "%lld %lld\n", static_cast<long long>(frame_log_[i]),
                     static_cast<long long>(frame_log_[i + 1]));
      std::fclose(f);
    } else {
      std::fprintf(stderr, "basurix: cannot write frame log %s\n", frame_log_path_);
    }
  }
}

namespace {

// The video drivers SDL may try: its own, in its order, without the ones that
// draw nowhere (offscreen, dummy), which it would fall back to when no
// display answers, and without Wayland where it cannot be reached (no
// XDG_RUNTIME_DIR, nor a socket's full path in WAYLAND_DISPLAY), whose library
// would only say so on stderr. A driver named in SDL_VIDEODRIVER wins over
// this list.
std::string DisplayDrivers() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  const bool wayland = (runtime && *runtime) || (socket && socket[0] == '/');
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string d = SDL_GetVideoDriver(i);
    if (d == "offscreen" || d == "dummy" || d == "evdev" || (d == "wayland" && !wayland)) continue;
    list += (list.empty() ? "" : ",") + d;
  }
  return list;
}

}  // namespace

bool SdlBackend::Open(const BackendOptions& o, std::string* error) {
  frame_log_path_ = std::getenv("BASURIX_FRAME_LOG");
  if (frame_log_path_ && !*frame_log_path_) frame_log_path_ = nullptr;
  if (frame_log_path_) frame_log_.reserve(1 << 17);
  open_stamps_[0] = NowNs();

  // The game keeps its own time; the monitor's refresh must not hold it back.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // With no session bus named, SDL's input methods and screensaver calls
  // would have the bus library fork and search the PATH for a program to
  // start one: a tenth of the start-up, for a bus no desktop listens on.
  // (The X server's own screensaver is held off without it.)
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // The game reads scan codes, never text: the X library's table of compose
  // sequences, a third of a megabyte read and parsed when SDL opens its input
  // method, would be a seventh of the start-up for nothing.
  if (!std::getenv("XCOMPOSEFILE")) setenv("XCOMPOSEFILE", "/dev/null", 0);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayDrivers().c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    *error = (x11 && *x11) || (wayland && *wayland)
                 ? std::string("cannot open a window (") + SDL_GetError() + ")"
                 : "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    *error += ": --headless runs the game without one";
    return false;
  }
  open_stamps_[1] = NowNs();
  scaling_ = o.scaling;
  aspect_ = o.aspect;
  pause_unfocused_ = o.pause_unfocused;
  language_ = o.language;
  gain_ = static_cast<float>(std::clamp(o.volume, 0, 100)) / 100.0f;
  if (o.window_w > 0 && o.window_h > 0) {
    open_w_ = o.window_w;
    open_h_ = o.window_h;
  } else {
    WindowSize(std::max(o.scale, 1), aspect_, &open_w_, &open_h_);
  }
  windowed_w_ = open_w_;
  windowed_h_ = open_h_;
  fullscreen_ = opened_fullscreen_ = o.fullscreen;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow("BASURIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, open_w_,
                             open_h_, flags);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  open_stamps_[2] = NowNs();
  SDL_SetWindowMinimumSize(window_, kScreenW, kScreenH);
  if (!MakeRenderer(error)) return false;
  open_stamps_[3] = NowNs();
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();  // scan codes only: no input method in the way
  if (renderer_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (frame_log_path_) {
    SDL_RendererInfo info;
    if (into_surface_)
      std::fprintf(stderr, "basurix: renderer software (straight into the window)\n");
    else if (SDL_GetRendererInfo(renderer_, &info) == 0)
      std::fprintf(stderr, "basurix: renderer %s\n", info.name);
  }
  audio_wanted_ = !o.mute;
  return true;
}

// The graphics processor's renderer when there is one to draw with;
// otherwise the picture goes straight into the window's own pixels, put up
// through shared memory (not through OpenGL again), or, when those pixels
// are of another format, through SDL's software renderer.
// SDL_RENDER_DRIVER chooses for itself ("software": the window's pixels).
bool SdlBackend::MakeRenderer(std::string* error) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool software = chosen ? std::strcmp(chosen, "software") == 0 : !MayHaveGpu(window_);
  if (!software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && !chosen && ProcessorGl(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    software = !renderer_;
  }
  if (software) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const Uint32 format = surface ? surface->format->format : 0;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      into_surface_ = true;
      return true;
    }
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  return true;
}

void SdlBackend::SetIcon() {
  FILE* f = OpenData(kIcon, "rb");
  if (!f) return;
  std::vector<uint8_t> px(kIconSize * kIconSize * 4);
  const bool whole = std::fread(px.data(), 1, px.size(), f) == px.size();
  std::fclose(f);
  if (!whole) {
    std::fprintf(stderr, "basurix: data file %s is not a %dx%d picture\n", kIcon, kIconSize,
                 kIconSize);
    return;
  }
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kIconSize, kIconSize, 32,
                                                          kIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }
}

// Some sound libraries write a page of their own complaints to stderr when a
// machine has no sound card; while the device opens they talk to /dev/null, and
// one line of ours says what happened.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

void SdlBackend::OpenAudio() {
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_ = OpenDevice();
  }
  if (!audio_) {
    std::fprintf(stderr, "basurix: no sound: %s\n", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(audio_, paused_ ? 1 : 0);
}

SDL_AudioDeviceID SdlBackend::OpenDevice() {
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioBlock;
  want.callback = AudioCallback;
  want.userdata = this;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  // A device opens paused: its thread calls back only once OpenAudio unpauses it.
  if (dev) {
    const double block = static_cast<double>(have.samples) / have.freq;
    stream_ = std::make_unique<SpeakerStream>(have.freq, block + kAudioMargin);
    stream_->Change(speaker_clock_.Stamp(Seconds(Clock::now()), kPeriod.count()), speaker_hz_);
  }
  return dev;
}

void SdlBackend::AudioCallback(void* self, Uint8* stream, int len) {
  auto* b = static_cast<SdlBackend*>(self);
  float* out = reinterpret_cast<float*>(stream);
  const int n = len / static_cast<int>(sizeof(float));
  b->stream_->Render(out, n, Seconds(Clock::now()));
  if (b->gain_ != 1)
    for (int i = 0; i < n; ++i) out[i] *= b->gain_;
}

// The sound device and the gamepads can take a while to answer, and the
// icon is not what a player waits for: the window shows first.
void SdlBackend::AfterFirstFrame() {
  first_frame_ = false;
  SetIcon();
  if (audio_wanted_) OpenAudio();
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
    button_of_[b] = name ? PadButtonNamed(name, std::strlen(name)) : -1;
  }
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
    const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a));
    axis_of_[a] = name ? PadAxisNamed(name, std::strlen(name)) : -1;
  }
  // The pads already there come as SDL_CONTROLLERDEVICEADDED events.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "basurix: no gamepads: %s\n", SDL_GetError());
}

bool SdlBackend::Texture(SDL_Texture** t, int* tw, int* th, int w, int h, int access,
                         Uint32 format) {
  if (*t && *tw == w && *th == h) return true;
  if (*t) SDL_DestroyTexture(*t);
  *t = SDL_CreateTexture(renderer_, format, access, w, h);
  *tw = *t ? w : 0;
  *th = *t ? h : 0;
  return *t != nullptr;
}

// The display converted straight into the texture's memory: no picture of
// its own in between.
bool SdlBackend::ShowDisplay() {
  // Two stamps: when the frame is handed over (the game's pacing) and when the
  // display server has taken it (what start-up costs until a player sees it).
  if (frame_log_path_) frame_log_.push_back(NowNs());
  Refresh();
  if (frame_log_path_) frame_log_.push_back(NowNs());
  if (first_frame_) AfterFirstFrame();
  return true;
}

// The display and what lies over it, shown.
void SdlBackend::Refresh() {
  int w, h;
  DisplaySize(&w, &h);
  if (into_surface_) {
    picture_some_ = picture_.Update();
    frame_w_ = picture_.Width();
    frame_h_ = picture_.Height();
    over_now_ = over_ || paused_;
    if (over_now_) {
      laid_over_.assign(picture_.Pixels(),
                        picture_.Pixels() + static_cast<size_t>(kMaxDisplayW) * frame_h_);
      Compose(laid_over_.data(), kMaxDisplayW, frame_w_, frame_h_);
    }
  } else if (Texture(&texture_, &tex_w_, &tex_h_, w, h, SDL_TEXTUREACCESS_STREAMING,
                     SDL_PIXELFORMAT_RGB888)) {
    void* dst;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
      SnapshotInto(static_cast<uint32_t*>(dst), pitch / 4, &w, &h);
      Compose(static_cast<uint32_t*>(dst), pitch / 4, w, h);
      SDL_UnlockTexture(texture_);
    }
  }
  Draw();
}

// What the host lays over the picture goes into it before it is scaled:
// the theatre's bar, and the pause notice over all.
void SdlBackend::Compose(uint32_t* px, int pitch, int w, int h) {
  if (over_) BlendOverlay(over_, px, pitch, w, h);
  if (!paused_) return;
  if (notice_.empty()) {
    notice_.resize(kOverlayW * kOverlayH);
    PauseOverlay(notice_.data(), language_);
  }
  BlendOverlay(notice_.data(), px, pitch, w, h);
}

// The picture where the scaling puts it; black only where it does not
// reach, since the picture covers the rest.
void SdlBackend::Draw() {
  if (into_surface_) return DrawIntoSurface();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  if (!texture_ || ow <= 0 || oh <= 0) return;
  const Box box = PictureBox(ow, oh, tex_w_, tex_h_, scaling_, aspect_);
  const SDL_Rect dst = Rect(box);
  const SDL_Rect bars[4] = {{0, 0, ow, dst.y},
                            {0, dst.y + dst.h, ow, oh - dst.y - dst.h},
                            {0, dst.y, dst.x, dst.h},
                            {dst.x + dst.w, dst.y, ow - dst.x - dst.w, dst.h}};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& r : bars)
    if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
  const Box big = scaling_ == Scaling::Sharp ? SharpTarget(box, tex_w_, tex_h_) : Box();
  if (big.w && Texture(&sharp_, &sharp_w_, &sharp_h_, big.w, big.h, SDL_TEXTUREACCESS_TARGET,
                       SDL_PIXELFORMAT_RGB888)) {
    SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    SDL_SetRenderTarget(renderer_, sharp_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  } else {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  shown_ = Clock::now();
}

// The same in the window's own pixels: the bars are blacked when the layout
// changes, and only the picture's part of the window is put up each frame.
void SdlBackend::DrawIntoSurface() {
  SDL_Surface* s = SDL_GetWindowSurface(window_);  // a new one after a resize
  // What changed is taken: a picture not put up now goes up whole next time.
  if (!s || !frame_w_ || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) {
    put_whole_ = true;
    return;
  }
  const Box box = PictureBox(s->w, s->h, frame_w_, frame_h_, scaling_, aspect_);
  const bool laid =
      s->w == laid_w_ && s->h == laid_h_ && frame_w_ == laid_pw_ && frame_h_ == laid_ph_;
  if (!laid) {
    SDL_FillRect(s, nullptr, 0);
    scaler_.Configure(box, frame_w_, frame_h_, scaling_);
    laid_w_ = s->w, laid_h_ = s->h, laid_pw_ = frame_w_, laid_ph_ = frame_h_;
  }
  uint32_t* px = static_cast<uint32_t*>(s->pixels);
  const int pitch = s->pitch / 4;
  const bool whole = !laid || put_whole_ || over_now_ || put_over_ || !picture_some_;
  // The parts of the window that changed: bands of changed rows, each as wide
  // as its changes. A game frame changes a few actors and a digit; a page of
  // text, its text.
  std::vector<SDL_Rect> parts;
  if (whole) {
    scaler_.Draw(over_now_ ? laid_over_.data() : picture_.Pixels(), kMaxDisplayW, px, pitch);
    parts.push_back(laid ? Rect(box) : SDL_Rect{0, 0, s->w, s->h});
  } else {
    int band = -1, bx0 = 0, bx1 = 0;
    auto flush = [&](int last_row) {
      if (band < 0) return;
      const Box b =
          scaler_.DrawPart(picture_.Pixels(), kMaxDisplayW, px, pitch, bx0, bx1, band, last_row);
      if (b.w > 0 && b.h > 0) parts.push_back(Rect(b));
      band = -1;
    };
    for (int y = 0; y < frame_h_; ++y) {
      const int x0 = picture_.X0(y), x1 = picture_.X1(y);
      if (x0 > x1) {
        flush(y - 1);
        continue;
      }
      if (band < 0) {
        band = y, bx0 = x0, bx1 = x1;
      } else {
        bx0 = std::min(bx0, x0), bx1 = std::max(bx1, x1);
      }
    }
    flush(frame_h_ - 1);
  }
  put_whole_ = false;
  put_over_ = over_now_;
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!parts.empty())
    SDL_UpdateWindowSurfaceRects(window_, parts.data(), static_cast<int>(parts.size()));
  shown_ = Clock::now();
}

// While the game waits for a key without waiting for a retrace (the name
// entry, the key screen, its own pause) what it draws must still appear, as
// the display shows its memory all the time: once a frame's time has passed,
// show it. Between frames the wait sleeps until the next one is due or an
// event comes, whichever is first.
void SdlBackend::Yield() {
  waiting_ = true;
  Clock::time_point now = Clock::now();
  if (now - shown_ >= kPeriod) {
    ShowDisplay();
    now = Clock::now();
  }
  const double left = std::chrono::duration<double>(shown_ + kPeriod - now).count();
  const int ms = std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, 15);
  // With a gamepad SDL looks at it every millisecond while it waits for
  // events: a plain sleep to the next frame costs less.
  SDL_Event e;
  if (pads_.empty()) {
    if (SDL_WaitEventTimeout(&e, ms)) Handle(e);
  } else {
    SDL_Delay(ms);
  }
  // And what came meanwhile: SDL's round of events ends here, not at the
  // start of the next pump, which would leave what comes later for the one after.
  while (SDL_PollEvent(&e)) Handle(e);
}

void SdlBackend::WaitFrame() {
  waiting_ = false;
  // The game plays on: an Alt held back is the game's only as a direction.
  if (held_alt_ != SDL_SCANCODE_UNKNOWN) {
    if (AltIsADirection())
      SendHeldAlt();
    else
      swallowed_[held_alt_] = true, held_alt_ = SDL_SCANCODE_UNKNOWN;
  }
  Clock::time_point now = Clock::now();
  if (!paced_) {
    base_ = now;
    frames_since_base_ = 0;
    paced_ = true;
  }
  ++frames_since_base_;
  Clock::time_point deadline = base_ + std::chrono::duration_cast<Clock::duration>(
                                           kPeriod * static_cast<double>(frames_since_base_));
  if (now - deadline > kPeriod * kMaxLag) {
    base_ = now;
    frames_since_base_ = 0;
    speaker_clock_.FrameBegan(Seconds(now));
    return;
  }
  std::this_thread::sleep_until(deadline);
  speaker_clock_.FrameBegan(Seconds(deadline));
}

void SdlBackend::Send(SDL_Scancode key, bool down) {
  // An auto-repeat is a make code again, as the keyboard itself sends it.
  uint8_t bytes[2];
  const int n = KeyBytes(key, down, bytes);
  for (int i = 0; i < n; ++i) HostKeyByte(bytes[i]);
}

void SdlBackend::SendHeldAlt() {
  const SDL_Scancode alt = held_alt_;
  held_alt_ = SDL_SCANCODE_UNKNOWN;
  Send(alt, true);
}

void SdlBackend::ToggleFullscreen() {
  if (!fullscreen_) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlBackend::OnKey(const SDL_KeyboardEvent& e) {
  const SDL_Scancode key = e.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return;
  const bool down = e.state == SDL_PRESSED;
  // The host's keys: F12 takes a screenshot, Alt+Enter switches full screen.
  if (key == SDL_SCANCODE_F12) {
    if (down && !e.repeat) ScreenshotKey();
    return;
  }
  const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
  if (enter && down && !e.repeat && (e.keysym.mod & KMOD_ALT)) {
    ToggleFullscreen();
    swallowed_[key] = true;
    if (held_alt_ != SDL_SCANCODE_UNKNOWN) swallowed_[held_alt_] = true;
    held_alt_ = SDL_SCANCODE_UNKNOWN;
    return;
  }
  if (swallowed_[key]) {
    if (!down) swallowed_[key] = false;
    return;
  }
  if (held_alt_ != SDL_SCANCODE_UNKNOWN) {
    if (key == held_alt_ && down) return;  // its auto-repeat
    SendHeldAlt();                         // another key, or the Alt let go alone
  }
  // An Alt is the window's, for Alt+Enter, unless the player steers with it.
  // While a screen waits for any key it waits for the next one (the key
  // screen may be binding it); in play it never reaches the game.
  const bool alt = key == SDL_SCANCODE_LALT || key == SDL_SCANCODE_RALT;
  if (alt && down && !e.repeat && !paused_) {
    if (waiting_) {
      held_alt_ = key;
      return;
    }
    if (!AltIsADirection()) {
      swallowed_[key] = true;
      return;
    }
  }
  // While the host pauses the game no key reaches it, but every release does,
  // so that nothing stays held down when it goes on.
  if (paused_ && down) return;
  Send(key, down);
}

bool SdlBackend::AltIsADirection() const {
  for (int k = 0; k < 4; ++k)
    if (BoundKey(k) == 56) return true;  // either Alt: the game's table has one
  return false;
}

void SdlBackend::Overlay(const uint32_t* argb, bool pointer) {
  const bool shown = pointer && argb, was = pointer_ && over_;
  if (shown != was) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  over_ = argb;
  pointer_ = pointer;
}

// A pointer at (x, y) in the window's coordinates, to the picture's pixels.
void SdlBackend::OnPointer(int x, int y, bool held) {
  int ww = 0, wh = 0, pw = kScreenW, ph = kScreenH;
  SDL_GetWindowSize(window_, &ww, &wh);
  const Box box = PictureBox(ww, wh, pw, ph, scaling_, aspect_);
  if (box.w <= 0 || box.h <= 0) return;
  const int px = x < box.x ? -1 : (x - box.x) * pw / box.w;
  const int py = y < box.y ? -1 : (y - box.y) * ph / box.h;
  if (px < 0 || py < 0 || px >= pw || py >= ph)
    HostPointer(-1, -1, held);
  else
    HostPointer(px, py, held);
}

void SdlBackend::OnWindow(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      unfocused_ = HasWindowManager(window_);
      // An Alt held back has not reached the game: nor does its release.
      if (held_alt_ != SDL_SCANCODE_UNKNOWN) swallowed_[held_alt_] = true;
      held_alt_ = SDL_SCANCODE_UNKNOWN;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      unfocused_ = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimized_ = false;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // While the game waits for a key no frame comes: keep the window drawn,
      // all of it, whatever the display server lost.
      put_whole_ = true;
      Draw();
      break;
    default:
      break;
  }
  // The pause follows an event: a window that never had the focus plays on.
  paused_ = pause_unfocused_ && (unfocused_ || minimized_);
}

bool SdlBackend::HasPad(SDL_JoystickID id) const {
  for (const OpenedPad& p : pads_)
    if (p.id == id) return true;
  return false;
}

void SdlBackend::OpenPad(int device) {
  SDL_GameController* c = SDL_GameControllerOpen(device);
  if (!c) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (HasPad(id)) {
    SDL_GameControllerClose(c);  // opened twice: SDL counts, so close the second
    return;
  }
  pads_.push_back({id, c});
}

void SdlBackend::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      HostQuit();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      break;
    case SDL_WINDOWEVENT:
      OnWindow(e.window);
      break;
    case SDL_MOUSEMOTION:
      if (pointer_) OnPointer(e.motion.x, e.motion.y, e.motion.state & SDL_BUTTON_LMASK);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (pointer_ && e.button.button == SDL_BUTTON_LEFT)
        OnPointer(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto p = pads_.begin(); p != pads_.end(); ++p) {
        if (p->id != e.cdevice.which) continue;
        PadGone(p->id);
        SDL_GameControllerClose(p->controller);
        pads_.erase(p);
        break;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (HasPad(e.cbutton.which) && !paused_ && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
        PadButton(e.cbutton.which, button_of_[e.cbutton.button],
                  e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (HasPad(e.caxis.which) && !paused_ && e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
        PadAxis(e.caxis.which, axis_of_[e.caxis.axis], e.caxis.value);
      break;
    default:
      break;
  }
}

void SdlBackend::Pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  if (paused_) HoldWhilePaused();
}

// The host's pause: the game stays in this wait, its frame clock and its
// sound stopped, the picture shown with the notice over it, until the window
// has the focus again (or is closed).
void SdlBackend::HoldWhilePaused() {
  for (OpenedPad& p : pads_) PadGone(p.id);
  if (audio_) SDL_PauseAudioDevice(audio_, 1);
  Refresh();  // with the notice
  while (paused_ && !QuitRequested()) {
    SDL_Event e;
    // A signal ends the wait too: it is looked at four times a second.
    if (!SDL_WaitEventTimeout(&e, 250)) continue;
    Handle(e);
    while (paused_ && SDL_PollEvent(&e)) Handle(e);
  }
  if (audio_) SDL_PauseAudioDevice(audio_, 0);
  paced_ = false;  // the frame clock goes on from now, not from before
  Refresh();
}

WindowState SdlBackend::Window() const {
  WindowState s;
  int w = windowed_w_, h = windowed_h_;
  if (!fullscreen_) SDL_GetWindowSize(window_, &w, &h);
  s.resized = w != open_w_ || h != open_h_;
  s.w = w;
  s.h = h;
  s.toggled = fullscreen_ != opened_fullscreen_;
  s.fullscreen = fullscreen_;
  return s;
}

}  // namespace

namespace {
const Host* the_host = nullptr;
}  // namespace

const Host& TheHost() { return *the_host; }
void SetHost(const Host& host) { the_host = &host; }

std::unique_ptr<Backend> Create(const BackendOptions& options, const Host& host,
                                std::string* error) {
  SetHost(host);
  auto b = std::make_unique<SdlBackend>();
  if (!b->Open(options, error)) return nullptr;
  return b;
}

}  // namespace pc::sdl
