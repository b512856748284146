// Helpers of bench/window_bench.sh, so that the figures need nothing but a
// C++ compiler:
//   bench_frames run -- CMD ARGS...        runs CMD, prints its CPU, wall time and peak memory
//   bench_frames stats LOG [SKIP]          frame periods of a frame log
//   bench_frames startup N LOG -- CMD...   time from launch to the first frame and peak memory, N runs
//   bench_frames repeat N -- CMD ARGS...   runs CMD N times: the medians of its wall
//                                          and CPU seconds, its largest peak memory
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Starts argv[0..] and waits; returns its exit status, its CPU seconds and wall
// seconds, and its peak resident memory in KiB.
int Launch(char** argv, const char* log, double* cpu, double* wall, long* peak_kib = nullptr) {
  int64_t t0 = NowNs();
  pid_t pid = fork();
  if (pid == 0) {
    if (log) setenv("BASURIX_FRAME_LOG", log, 1);
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  *wall = (NowNs() - t0) / 1e9;
  *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
  if (peak_kib) *peak_kib = ru.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A frame log: per frame, when it was handed to the renderer and when the
// renderer returned. `column` 0 or 1 picks one of the two.
std::vector<int64_t> ReadLog(const char* path, int column) {
  std::vector<int64_t> v;
  std::ifstream in(path);
  std::string line;
  long long t[2];
  while (std::getline(in, line))
    if (line[0] != '#' && std::sscanf(line.c_str(), "%lld %lld", &t[0], &t[1]) == 2)
      v.push_back(t[column]);
  return v;
}

// The game's header line: when its backend began to open, had SDL, the window
// and the renderer. Empty when the log has none.
std::vector<int64_t> ReadOpenStamps(const char* path) {
  std::ifstream in(path);
  std::string line;
  long long t[4];
  if (std::getline(in, line) &&
      std::sscanf(line.c_str(), "# open %lld sdl %lld window %lld renderer %lld", &t[0], &t[1],
                  &t[2], &t[3]) == 4)
    return std::vector<int64_t>(t, t + 4);
  return {};
}

char** AfterDashes(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--")) return i + 1 < argc ? argv + i + 1 : nullptr;
  return nullptr;
}

int Run(int argc, char** argv) {
  char** cmd = AfterDashes(argc, argv);
  if (!cmd) return 2;
  double cpu, wall;
  long peak_kib = 0;
  int rc = Launch(cmd, nullptr, &cpu, &wall, &peak_kib);
  std::printf("cpu %.3f s  wall %.3f s  cpu/wall %.2f %%  exit %d  peak %.1f MB\n", cpu, wall,
              100 * cpu / wall, rc, peak_kib / 1024.0);
  return rc;
}

int Stats(const char* path, size_t skip, int column) {
  std::vector<int64_t> t = ReadLog(path, column);
  if (t.size() < skip + 3) {
    std::printf("too few frames in %s (%zu)\n", path, t.size());
    return 1;
  }
  std::vector<double> p;
  for (size_t i = skip + 1; i < t.size(); ++i) p.push_back((t[i] - t[i - 1]) / 1e6);
  double mean = (t.back() - t[skip]) / 1e6 / double(p.size());
  std::vector<double> s = p;
  std::sort(s.begin(), s.end());
  auto pct = [&](double q) { return s[std::min(s.size() - 1, size_t(q * double(s.size())))]; };
  const double ideal = 1000.0 * 800 * 449 / 25175000.0;
  if (column == 0) std::printf("frames %zu over %.2f s\n", p.size(), (t.back() - t[skip]) / 1e9);
  std::printf("%s period mean %.4f ms (%+.3f %% of %.4f)  p1 %.3f  p50 %.3f  p99 %.3f "
              "(%+.3f ms)  max %.3f\n",
              column == 0 ? "handed over:" : "shown:      ", mean, 100 * (mean - ideal) / ideal,
              ideal, pct(0.01), pct(0.5), pct(0.99), pct(0.99) - ideal, s.back());
  return 0;
}

int Stats(const char* path, size_t skip) {
  for (int column = 0; column < 2; ++column)
    if (int rc = Stats(path, skip, column)) return rc;
  return 0;
}

int Startup(int argc, char** argv) {
  int n = std::atoi(argv[2]);
  const char* log = argv[3];
  char** cmd = AfterDashes(argc, argv);
  if (!cmd || n < 1) return 2;
  // Launch to: the backend opening, SDL up, window, renderer, first frame handed
  // over, first frame shown.
  const char* names[] = {"backend", "SDL_Init", "window", "renderer", "frame handed", "shown"};
  std::vector<std::vector<double>> ms(6);
  std::vector<long> peaks;
  for (int i = 0; i < n; ++i) {
    std::remove(log);
    int64_t t0 = NowNs();
    double cpu, wall;
    long peak_kib = 0;
    Launch(cmd, log, &cpu, &wall, &peak_kib);
    peaks.push_back(peak_kib);
    std::vector<int64_t> handed = ReadLog(log, 0), shown = ReadLog(log, 1);
    std::vector<int64_t> open = ReadOpenStamps(log);
    if (shown.empty()) {
      std::printf("no frame logged\n");
      return 1;
    }
    if (open.size() == 4)
      for (int k = 0; k < 4; ++k) ms[k].push_back((open[k] - t0) / 1e6);
    ms[4].push_back((handed[0] - t0) / 1e6);
    ms[5].push_back((shown[0] - t0) / 1e6);
  }
  std::printf("launch to ..., median of %d runs (min-max):", n);
  for (int k = 0; k < 6; ++k) {
    if (ms[k].empty()) continue;
    std::sort(ms[k].begin(), ms[k].end());
    std::printf("%s %s %.1f ms (%.1f-%.1f)", k ? "," : "", names[k], ms[k][ms[k].size() / 2],
                ms[k].front(), ms[k].back());
  }
  std::sort(peaks.begin(), peaks.end());
  std::printf("; peak memory %.1f MB\n", peaks[peaks.size() / 2] / 1024.0);
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Repeat(int argc, char** argv) {
  const int n = std::atoi(argv[2]);
  char** cmd = AfterDashes(argc, argv);
  if (!cmd || n < 1) return 2;
  std::vector<double> walls, cpus;
  long peak = 0;
  for (int i = 0; i < n; ++i) {
    double cpu, wall;
    long kib = 0;
    if (int rc = Launch(cmd, nullptr, &cpu, &wall, &kib)) {
      std::printf("exit %d\n", rc);
      return 1;
    }
    walls.push_back(wall);
    cpus.push_back(cpu);
    peak = std::max(peak, kib);
  }
  std::printf("wall %.6f cpu %.6f peak %ld\n", Median(walls), Median(cpus), peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && !std::strcmp(argv[1], "run")) return Run(argc, argv);
  if (argc >= 3 && !std::strcmp(argv[1], "stats"))
    return Stats(argv[2], argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0);
  if (argc >= 6 && !std::strcmp(argv[1], "startup")) return Startup(argc, argv);
  if (argc >= 5 && !std::strcmp(argv[1], "repeat")) return Repeat(argc, argv);
  std::fprintf(stderr,
               "usage: bench_frames run -- CMD... | stats LOG [SKIP] | startup N LOG -- CMD... |"
               " repeat N -- CMD...\n");
  return 2;
}
