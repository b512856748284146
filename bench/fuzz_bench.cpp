// Executions per second of each fuzz target's entry (fuzz/fuzz.h) on its
// seeds, in this build (no fuzzer coverage, no sanitizer: the entry's own
// cost). `make fuzz` prints the fuzzer's own figure for each target.
//
//   fuzz_bench [--seconds S] [TARGET ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz.h"

namespace {

std::vector<std::vector<uint8_t>> Seeds(const std::string& target) {
  std::vector<std::vector<uint8_t>> seeds;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(
           std::string(BASURIX_SOURCE_DIR) + "/fuzz/corpus/" + target, ec)) {
    std::ifstream in(e.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (fuzz::FindTarget(argv[i])) {
      names.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "usage: fuzz_bench [--seconds S] [TARGET ...]\n");
      return 2;
    }
  }
  if (names.empty())
    for (const fuzz::Target& t : fuzz::Targets()) names.push_back(t.name);

  for (const std::string& name : names) {
    const fuzz::Target* t = fuzz::FindTarget(name);
    const auto seeds = Seeds(name);
    if (seeds.empty()) {
      std::printf("%-8s no seeds\n", name.c_str());
      continue;
    }
    long runs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    double spent = 0;
    do {
      const auto& s = seeds[static_cast<size_t>(runs) % seeds.size()];
      t->run(s.data(), s.size());
      ++runs;
      spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (spent < seconds);
    std::printf("%-8s %9ld runs in %.2f s: %10.0f runs/s (%.1f us/run)\n", name.c_str(), runs,
                spent, runs / spent, 1e6 * spent / runs);
  }
  return 0;
}
