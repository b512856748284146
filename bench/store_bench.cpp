// The score table's own speed, nothing verified: submissions stored a second
// (each a new game and its rank, as a verified submission asks of the
// table) through one instance of the store and through several on one
// database, from THREADS threads an instance. The scores are those of the
// server benchmark's replays, most of them on two values, so that the
// counts of a popular score are wanted by every instance at once.
//
//   store_bench URL INSTANCES THREADS SECONDS
//
// Prints one line: the rate, and the submissions the table could not take
// (Unavailable). server_bench.sh builds it against each commit's store and
// runs them in turn. Asserts nothing.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: store_bench URL INSTANCES THREADS SECONDS\n");
    return 2;
  }
  const std::string url = argv[1];
  const int instances = std::atoi(argv[2]), threads = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  if (instances < 1 || threads < 1 || seconds <= 0) {
    std::fprintf(stderr, "store_bench: INSTANCES, THREADS and SECONDS are positive\n");
    return 2;
  }
  std::vector<std::unique_ptr<server::Store>> stores;
  for (int i = 0; i < instances; ++i) {
    std::string error;
    stores.push_back(server::OpenStore(url, &error));
    if (!stores.back()) {
      std::fprintf(stderr, "store_bench: %s\n", error.c_str());
      return 1;
    }
  }
  // As the replays of 1 to 30 turns score: 290 for half, 260 for a quarter.
  const int32_t scores[] = {290, 290, 290, 290, 290, 260, 260, 200, 130, 220};
  std::atomic<long> stored{0}, failed{0};
  std::atomic<bool> stop{false};
  const std::string replay(600, '#');
  std::vector<std::thread> t;
  for (int i = 0; i < instances * threads; ++i)
    t.emplace_back([&, i] {
      server::Store* store = stores[static_cast<size_t>(i % instances)].get();
      std::mt19937 pick(static_cast<unsigned>(i));
      const std::string game = std::to_string(getpid()) + "-" + std::to_string(i) + "-";
      for (long k = 0; !stop; ++k) {
        bool added = false;
        try {
          const server::Entry e =
              store->Add({"BENCH", scores[pick() % 10], game + std::to_string(k), replay, "v", "d"},
                         &added);
          store->Rank(e);
          ++stored;
        } catch (const server::Unavailable&) {
          ++failed;
        }
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& th : t) th.join();
  std::printf("%.1f/s stored, %ld not\n", static_cast<double>(stored) / seconds, failed.load());
  return 0;
}
