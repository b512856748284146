// The maze reader on any file: the grid keeps its 13 rows of 20 with rows 11
// and 12 walls, its cells hold only what the file gave or what they held, and
// a file written with CR LF line ends reads as the same file with LF.
#include <cstring>
#include <string>

#include "fuzz.h"
#include "maze/laberinto.h"
#include "pc/machine.h"

namespace fuzz {
namespace {

constexpr unsigned char kBefore = '#';  // what every playfield cell holds before a read

struct Read {
  int result;
  unsigned char grid[11][20];
};

Read ReadFile(const std::string& bytes) {
  WriteScratch("laberinto.dat", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (int r = 0; r < 11; ++r) std::memset(laberinto[r], kBefore, 20);
  Read out;
  out.result = LeerLaberinto("laberinto.dat");
  std::memcpy(out.grid, laberinto, sizeof out.grid);
  for (int r = 11; r < 13; ++r)
    for (int c = 0; c < 20; ++c) Check(laberinto[r][c] == '1', "a read changed row 11 or 12");
  return out;
}

}  // namespace

void Maze(const uint8_t* data, size_t size) {
  pc::SetDataDir(Scratch());
  const std::string lf(reinterpret_cast<const char*>(data), size);
  const Read a = ReadFile(lf);
  Check(a.result == 0 || a.result == -1, "the result is neither 0 nor -1");

  // A cell holds a byte of the file as a text stream gives it (no CR, nothing
  // from the Ctrl-Z on), or what it held.
  bool given[256] = {};
  for (unsigned char b : lf) {
    if (b == 26) break;
    if (b != 13) given[b] = true;
  }
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 20; ++c)
      Check(a.grid[r][c] == kBefore || given[a.grid[r][c]],
            "a cell holds a byte the file did not give");

  std::string crlf;
  for (char b : lf) crlf += b == '\n' ? std::string("\r\n") : std::string(1, b);
  const Read b = ReadFile(crlf);
  Check(a.result == b.result, "CR LF line ends change the result");
  Check(std::memcmp(a.grid, b.grid, sizeof a.grid) == 0, "CR LF line ends change the grid");
}

}  // namespace fuzz
