// Headless retrace waits per second: the bare wait of the emulated PC; a frame
// of the attract loop between page draws (the colour cycle and the key tests);
// and the whole attract loop, which also draws a page with its fades every 600
// frames, run for N frames.
//   bench_retrace [DATA_DIR] [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/globales.h"
#include "input/TECLADO.h"
#include "pc/machine.h"
#include "shell/BASURIX.h"
#include "shell/paginas.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* data = argc > 1 ? argv[1] : ".";
  uint64_t frames = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000000;

  pc::Reset();
  pc::SetMode(pc::Mode::Graphics);
  auto t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < frames; ++i) pc::WaitRetrace();
  double bare = Seconds(t0);
  std::printf("bare pc::WaitRetrace: %.1f M waits/s\n", frames / bare / 1e6);

  // Between page draws the loop does no more than this each frame.
  pc::Reset();
  pc::SetMode(pc::Mode::Graphics);
  int held = 0;
  t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < frames; ++i) {
    CicloColor();
    held += (teclas[37] && teclas[50] && teclas[25]) + teclas[1] + teclas[2] + teclas[3];
  }
  double between = Seconds(t0);
  std::printf("attract loop between page draws: %.2f M waits/s%s\n", frames / between / 1e6,
              held ? " (keys held?)" : "");

  // The attract loop, short and long: the difference leaves out the start-up
  // and the presentation.
  double took[2];
  uint64_t runs[2] = {frames / 10, frames};
  for (int k = 0; k < 2; ++k) {
    pc::Reset();
    pc::SetDataDir(data);
    pc::SetFrameLimit(runs[k]);
    t0 = std::chrono::steady_clock::now();
    try {
      BasurixMain();
    } catch (const pc::Quit&) {
    }
    took[k] = Seconds(t0);
    if (pc::Retraces() != runs[k]) {
      std::printf("the attract loop stopped at retrace %llu\n",
                  static_cast<unsigned long long>(pc::Retraces()));
      return 1;
    }
  }
  double rate = (runs[1] - runs[0]) / (took[1] - took[0]);
  std::printf(
      "attract loop (pages drawn every 600 frames included): %.2f M waits/s "
      "(%llu frames in %.3f s)\n",
      rate / 1e6, static_cast<unsigned long long>(runs[1]), took[1]);
  return 0;
}
