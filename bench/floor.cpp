// The floor of the window benchmark: the least a program does to show a
// 320x200 picture of 256 colours at 70.086 Hz in a window of the game's size
// on the same renderer. Every frame it converts the picture's 64,000 palette
// indexes through its 256 colours into a streaming texture, copies that to
// the picture's 4:3 place in the window (the window's own black elsewhere:
// nothing is cleared) and presents it, and paces itself the same way. The
// picture changes every frame. Same frame log (BASURIX_FRAME_LOG) as the game.
//
//   bench_floor [--scale N] [--seconds S]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int scale = 3;
  double seconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--scale")) scale = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
  }
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     320 * scale, 240 * scale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  SDL_Texture* tex =
      ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200)
          : nullptr;
  if (!tex) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  SDL_RendererInfo info;
  SDL_GetRendererInfo(ren, &info);
  std::fprintf(stderr, "bench_floor: renderer %s\n", info.name);

  const char* log_path = std::getenv("BASURIX_FRAME_LOG");
  std::vector<int64_t> log;
  log.reserve(1 << 17);
  using Clock = std::chrono::steady_clock;
  const std::chrono::duration<double> period(800.0 * 449.0 / 25175000.0);
  const Clock::time_point start = Clock::now();
  std::vector<uint8_t> index(320 * 200);
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << 16 | (255 - i) << 8 | i / 2;
  bool quit = false;
  for (uint64_t frame = 1; !quit; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) index[y * 320 + x] = static_cast<uint8_t>((x + frame) ^ y);
    void* dst;
    int pitch;
    if (SDL_LockTexture(tex, nullptr, &dst, &pitch) == 0) {
      for (int y = 0; y < 200; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst) + y * pitch);
        for (int x = 0; x < 320; ++x) row[x] = palette[index[y * 320 + x]];
      }
      SDL_UnlockTexture(tex);
    }
    int ow, oh;
    SDL_GetRendererOutputSize(ren, &ow, &oh);
    // The picture's 4:3 place, as large as fits.
    const int w = std::min(ow, oh * 4 / 3), h = w * 3 / 4;
    SDL_Rect r{(ow - w) / 2, (oh - h) / 2, w, h};
    int64_t handed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    SDL_RenderCopy(ren, tex, nullptr, &r);
    SDL_RenderPresent(ren);
    log.push_back(handed);
    log.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
    Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(period * double(frame));
    if (deadline - start > std::chrono::duration<double>(seconds)) break;
    std::this_thread::sleep_until(deadline);
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  if (log_path && *log_path)
    if (FILE* f = std::fopen(log_path, "w")) {
      for (size_t i = 0; i + 1 < log.size(); i += 2)
        std::fprintf(f, "%lld %lld\n", static_cast<long long>(log[i]),
                     static_cast<long long>(log[i + 1]));
      std::fclose(f);
    }
  return 0;
}
