// The score table on any file: what is read has names of at most nine
// characters and no negative score, saves as 70 bytes and reads back as the
// same table. The same bytes taken as a table in memory (names without their
// 0 byte, negative scores) save as the names cut to nine and the scores
// raised to 0.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "pc/machine.h"
#include "scores/fichero.h"

namespace fuzz {
namespace {

constexpr char kDefault[] = "ZUX SOFTW";

bool Same(const filascore a[5], const filascore b[5]) {
  for (int i = 0; i < 5; ++i)
    if (std::memcmp(a[i].nombre, b[i].nombre, sizeof a[i].nombre) != 0 || a[i].score != b[i].score)
      return false;
  return true;
}

void CheckRows(const filascore t[5]) {
  for (int i = 0; i < 5; ++i) {
    const size_t n = strnlen(t[i].nombre, sizeof t[i].nombre);
    Check(n <= 9, "a name of ten characters or more");
    for (size_t k = n; k < sizeof t[i].nombre; ++k)
      Check(t[i].nombre[k] == 0, "bytes after a name's end");
    Check(t[i].score >= 0, "a negative score");
  }
}

std::string FileBytes(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace

void Scores(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch("zampi.sco", data, size);
  pc::SetPlayerFile("zampi.sco", path);

  filascore read[5];
  LeerTabla(read, kDefault);
  CheckRows(read);
  for (size_t i = 0; i < 5; ++i)
    if ((i + 1) * 14 > size)
      Check(std::strcmp(read[i].nombre, kDefault) == 0 && read[i].score == 0,
            "a row the file does not hold is not the default");
  Check(GuardarTabla(read), "the table was not saved");
  Check(FileBytes(path).size() == 70, "the saved table is not 70 bytes");
  filascore again[5];
  LeerTabla(again, "");
  Check(Same(read, again), "the table read back differs from the one saved");

  // The input as the table in memory, whatever its bytes.
  filascore raw[5];
  std::memset(raw, 0, sizeof raw);
  if (size > 0) std::memcpy(raw, data, std::min(size, sizeof raw));
  Check(GuardarTabla(raw), "a table from memory was not saved");
  LeerTabla(again, "");
  CheckRows(again);
  for (int i = 0; i < 5; ++i) {
    const size_t n = strnlen(raw[i].nombre, 9);
    Check(std::strlen(again[i].nombre) == n && std::memcmp(again[i].nombre, raw[i].nombre, n) == 0,
          "a name saved from memory did not read back cut to nine characters");
    Check(again[i].score == std::max<int32_t>(0, raw[i].score),
          "a score saved from memory did not read back as itself, or 0 when negative");
  }
}

}  // namespace fuzz
