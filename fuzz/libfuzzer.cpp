// One libFuzzer target: the entry named by BASURIX_FUZZ_TARGET (fuzz.h).
// A property that fails is a crash to libFuzzer, which keeps the input.
#include <cstdio>
#include <cstdlib>

#include "fuzz.h"

#ifndef BASURIX_FUZZ_TARGET
#error "BASURIX_FUZZ_TARGET names the entry this target runs"
#endif

namespace {
const fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = fuzz::FindTarget(BASURIX_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "basurix fuzz: no target %s\n", BASURIX_FUZZ_TARGET);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    target->run(data, size);
  } catch (const fuzz::Failure& f) {
    std::fprintf(stderr, "basurix fuzz %s: %s\n", target->name, f.what());
    std::abort();
  }
  return 0;
}
