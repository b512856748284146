// The window, keyboard and speaker of a player's machine, through SDL2.
#include "pc/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/sdl/keymap.h"
#include "pc/synth.h"

namespace pc::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// The shown picture is 4:3 whatever the mode's pixel count: a 320x200 pixel is
// 1.2 times taller than wide.
constexpr int kAspectW = 4;
constexpr int kAspectH = 3;
// Behind by more than this many frames (a dragged window, a stopped process):
// start the clock again rather than rush the game to catch up.
constexpr int kMaxLag = 4;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// OpenGL drawn by the processor (a machine without a graphics driver, a
// virtual or remote display) costs several times what SDL's own software
// renderer does for a picture this small.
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

class SdlBackend final : public Backend {
 public:
  ~SdlBackend() override;
  bool Open(int scale, bool fullscreen, bool mute, std::string* error);

  void Present(const uint32_t* pixels, int w, int h) override;
  void WaitFrame() override;
  void Pump() override;
  void Yield() override;
  void SpeakerChanged(double hz) override {
    speaker_hz_ = hz;
    if (synth_) synth_->SetFrequency(hz);
  }

 private:
  void Upload(const uint32_t* pixels, int w, int h);
  void Draw();
  void OnKey(const SDL_KeyboardEvent& e);
  void OpenAudio();
  SDL_AudioDeviceID OpenDevice();
  static void AudioCallback(void* self, Uint8* stream, int len);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  bool fullscreen_ = false;
  Clock::time_point shown_;  // when the last picture went to the screen
  // Enter keys taken by Alt+Enter: their repeats and release stay out of the game.
  bool swallowed_[SDL_NUM_SCANCODES] = {};

  // Pacing: deadlines counted from `base_`, so rounding never accumulates.
  Clock::time_point base_;
  uint64_t frames_since_base_ = 0;
  bool paced_ = false;

  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerSynth> synth_;
  bool audio_wanted_ = false;  // opened after the first frame is up
  double speaker_hz_ = 0;

  // BASURIX_FRAME_LOG=FILE: steady-clock time stamps (ns) per presented frame,
  // kept in memory and written when the window closes.
  const char* frame_log_path_ = nullptr;
  std::vector<int64_t> frame_log_;
  int64_t open_stamps_[4] = {};  // Open entered, SDL ready, window, renderer
};

SdlBackend::~SdlBackend() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  if (frame_log_path_) {
    if (FILE* f = std::fopen(frame_log_path_, "w")) {
      std::fprintf(f, "# open %lld sdl %lld window %lld renderer %lld\n",
                   static_cast<long long>(open_stamps_[0]), static_cast<long long>(open_stamps_[1]),
                   static_cast<long long>(open_stamps_[2]), static_cast<long long>(open_stamps_[3]));
      for (size_t i = 0; i + 1 < frame_log_.size(); i += 2)
        std::fprintf(f, "%lld %lld\n", static_cast<long long>(frame_log_[i]),
                     static_cast<long long>(frame_log_[i + 1]));
      std::fclose(f);
    } else {
      std::fprintf(stderr, "basurix: cannot write frame log %s\n", frame_log_path_);
    }
  }
}

bool SdlBackend::Open(int scale, bool fullscreen, bool mute, std::string* error) {
  frame_log_path_ = std::getenv("BASURIX_FRAME_LOG");
  if (frame_log_path_ && !*frame_log_path_) frame_log_path_ = nullptr;
  if (frame_log_path_) frame_log_.reserve(1 << 17);
  open_stamps_[0] = NowNs();

  // The game keeps its own time; the monitor's refresh must not hold it back.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  open_stamps_[1] = NowNs();
  if (scale < 1) scale = 1;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow("BASURIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenW * scale, kScreenW * scale * kAspectH / kAspectW, flags);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  open_stamps_[2] = NowNs();
  fullscreen_ = fullscreen;
  SDL_SetWindowMinimumSize(window_, kScreenW, kScreenW * kAspectH / kAspectW);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && ProcessorGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    // Straight into the window through shared memory, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = nullptr;
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  open_stamps_[3] = NowNs();
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();  // scan codes only: no input method in the way
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (frame_log_path_) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
      std::fprintf(stderr, "basurix: renderer %s\n", info.name);
  }
  audio_wanted_ = !mute;
  return true;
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
  SDL_PauseAudioDevice(audio_, 0);
}

SDL_AudioDeviceID SdlBackend::OpenDevice() {
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;  // about 10 ms: the tunes follow the frames closely
  want.callback = AudioCallback;
  want.userdata = this;
  SDL_AudioDeviceID dev =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  // A device opens paused: its thread calls back only once OpenAudio unpauses it.
  if (dev) {
    synth_ = std::make_unique<SpeakerSynth>(have.freq);
    synth_->SetFrequency(speaker_hz_);
  }
  return dev;
}

void SdlBackend::AudioCallback(void* self, Uint8* stream, int len) {
  auto* b = static_cast<SdlBackend*>(self);
  b->synth_->Render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

void SdlBackend::Present(const uint32_t* pixels, int w, int h) {
  // Two stamps: when the frame is handed over (the game's pacing) and when the
  // display server has taken it (what start-up costs until a player sees it).
  if (frame_log_path_) frame_log_.push_back(NowNs());
  Upload(pixels, w, h);
  Draw();
  if (frame_log_path_) frame_log_.push_back(NowNs());
  // The sound device can take a while to answer: the window shows first.
  if (audio_wanted_) {
    audio_wanted_ = false;
    OpenAudio();
  }
}

// While the game waits for a key without waiting for a retrace (the name
// entry, the key screen) what it draws must still appear, as the display
// shows its memory all the time: once a frame's time has passed, show it.
void SdlBackend::Yield() {
  if (Clock::now() - shown_ >= std::chrono::duration<double>(1.0 / kRetraceHz)) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = Snapshot(&w, &h);
    Upload(px.data(), w, h);
    Draw();
  }
  SDL_Delay(1);
}

void SdlBackend::Upload(const uint32_t* pixels, int w, int h) {
  if (w != tex_w_ || h != tex_h_ || !texture_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 w, h);
    tex_w_ = texture_ ? w : 0;
    tex_h_ = texture_ ? h : 0;
    if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  if (texture_) {
    void* dst;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
      for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * pitch,
                    pixels + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
      SDL_UnlockTexture(texture_);
    }
  }
}

// The picture at the largest 4:3 size that fits, centred on black.
void SdlBackend::Draw() {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  SDL_Rect dst;
  if (static_cast<int64_t>(ow) * kAspectH > static_cast<int64_t>(oh) * kAspectW) {
    dst.h = oh;
    dst.w = oh * kAspectW / kAspectH;
  } else {
    dst.w = ow;
    dst.h = ow * kAspectH / kAspectW;
  }
  dst.x = (ow - dst.w) / 2;
  dst.y = (oh - dst.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  shown_ = Clock::now();
}

void SdlBackend::WaitFrame() {
  using std::chrono::duration;
  using std::chrono::duration_cast;
  const duration<double> period(1.0 / kRetraceHz);
  Clock::time_point now = Clock::now();
  if (!paced_) {
    base_ = now;
    frames_since_base_ = 0;
    paced_ = true;
  }
  ++frames_since_base_;
  Clock::time_point deadline =
      base_ + duration_cast<Clock::duration>(period * static_cast<double>(frames_since_base_));
  if (now - deadline > period * kMaxLag) {
    base_ = now;
    frames_since_base_ = 0;
    return;
  }
  std::this_thread::sleep_until(deadline);
}

void SdlBackend::OnKey(const SDL_KeyboardEvent& e) {
  SDL_Scancode key = e.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return;
  bool down = e.state == SDL_PRESSED;
  bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
  if (enter && down && !e.repeat && (e.keysym.mod & KMOD_ALT)) {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    swallowed_[key] = true;
    return;
  }
  if (swallowed_[key]) {
    if (!down) swallowed_[key] = false;
    return;
  }
  // An auto-repeat is a make code again, as the keyboard itself sends it.
  uint8_t bytes[2];
  int n = KeyBytes(key, down, bytes);
  for (int i = 0; i < n; ++i) HostKeyByte(bytes[i]);
}

void SdlBackend::Pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        HostQuit();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        OnKey(e.key);
        break;
      case SDL_WINDOWEVENT:
        // While the game waits for a key no frame comes: keep the window drawn.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Draw();
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::unique_ptr<Backend> Create(const BackendOptions& options, std::string* error) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->Open(options.scale, options.fullscreen, options.mute, error)) return nullptr;
  return b;
}

}  // namespace pc::sdl
