// The fuzz targets' entries: one function per target that takes one input,
// feeds it to the game or the machine and checks what came out. The same
// entries run under libFuzzer (fuzz/libfuzzer.cpp, `make fuzz`) and, for every
// file of fuzz/corpus/<target>/ and fuzz/regressions/<target>/, in the tests
// (tests/fuzz), so the two can never drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzz {

// A property an entry checks did not hold: the input found a fault.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

struct Target {
  const char* name;  // also the folder of its seeds and regression cases
  void (*run)(const uint8_t* data, size_t size);
};
const std::vector<Target>& Targets();
const Target* FindTarget(const std::string& name);

// A directory of this process's own for the files an input becomes, made at
// the first call in $TMPDIR (else /dev/shm, else /tmp) and removed at exit.
const std::string& Scratch();
// Writes `size` bytes as Scratch()/name; returns the path.
std::string WriteScratch(const char* name, const uint8_t* data, size_t size);

// game.cpp: the game's state as a fresh process has it, before a run; after
// it, the pictures the run allocated freed. A copy of the game data of the
// targets' own, with no score table in it (the mazes are the game target's).
void PowerOn();
void PowerOff();
const std::string& DataCopy();

// The entries (one source file each).
void Maze(const uint8_t* data, size_t size);
void Scores(const uint8_t* data, size_t size);
void Palette(const uint8_t* data, size_t size);
void Raw(const uint8_t* data, size_t size);
void Cap(const uint8_t* data, size_t size);
void S1616(const uint8_t* data, size_t size);
void Script(const uint8_t* data, size_t size);
void Options(const uint8_t* data, size_t size);
void Game(const uint8_t* data, size_t size);
void Settings(const uint8_t* data, size_t size);
void Replay(const uint8_t* data, size_t size);
void Queue(const uint8_t* data, size_t size);
void Verify(const uint8_t* data, size_t size);

}  // namespace fuzz
