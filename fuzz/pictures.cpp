// The palette and picture loaders on any file: each fills its buffer with
// what the file holds, as far as the buffer or the count asked for goes, and
// leaves every other byte as it was. Buffers are exactly the size asked for,
// so that the sanitizer sees a byte written past one.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actors/SPRITE.h"
#include "fuzz.h"
#include "pc/machine.h"
#include "video/HARD.h"

namespace fuzz {
namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr char kFile[] = "imagen.raw";

// The first `skip` bytes of the input are the loader's arguments; the rest
// is the file.
struct Input {
  const uint8_t* file;
  size_t size;
};

Input Prepare(const uint8_t* data, size_t size, size_t skip) {
  pc::SetDataDir(Scratch());
  skip = std::min(skip, size);
  WriteScratch(kFile, data + skip, size - skip);
  return {data + skip, size - skip};
}

int16_t Word(const uint8_t* data, size_t size, size_t at) {
  const uint8_t lo = at < size ? data[at] : 0, hi = at + 1 < size ? data[at + 1] : 0;
  return static_cast<int16_t>(lo | hi << 8);
}

// The buffer holds `filled` bytes of `from`, then nothing new.
void CheckFilled(const std::vector<uint8_t>& buffer, size_t filled, const uint8_t* from,
                 const char* what) {
  static const std::vector<uint8_t> untouched(64000, kUntouched);
  if (filled > 0 && std::memcmp(buffer.data(), from, filled) != 0)
    Fail(std::string(what) + ": the buffer does not hold the file's bytes");
  if (std::memcmp(buffer.data() + filled, untouched.data(), buffer.size() - filled) != 0)
    Fail(std::string(what) + ": a byte the file does not give was changed");
}

}  // namespace

// LoadPal(pal, name, Num): whole records of three bytes, at most Num and 256.
void Palette(const uint8_t* data, size_t size) {
  const int num = Word(data, size, 0);
  const Input in = Prepare(data, size, 2);
  std::vector<uint8_t> pal(768, kUntouched);
  Check(LoadPal(pal.data(), kFile, num) == 0, "LoadPal failed on a file that is there");
  const size_t records =
      std::min<size_t>({static_cast<size_t>(std::max(num, 0)), 256, in.size / 3});
  CheckFilled(pal, 3 * records, in.file, "LoadPal");
}

// LeerRaw(name, buffer, x, y): x times y bytes, nothing when that is not positive.
void Raw(const uint8_t* data, size_t size) {
  int x = Word(data, size, 0), y = Word(data, size, 2);
  if (static_cast<long>(x) * y > 64000) {  // no buffer of the game is larger
    x %= 321;
    y %= 201;
  }
  const Input in = Prepare(data, size, 4);
  const long n = static_cast<long>(x) * y;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(n, 1L)), kUntouched);
  Check(LeerRaw(kFile, buffer.data(), x, y) == 0, "LeerRaw failed on a file that is there");
  CheckFilled(buffer, n <= 0 ? 0 : std::min(static_cast<size_t>(n), in.size), in.file, "LeerRaw");
}

// LoadCap(name, buffer): a 768-byte palette, skipped, then a 320x200 picture.
void Cap(const uint8_t* data, size_t size) {
  const Input in = Prepare(data, size, 0);
  std::vector<uint8_t> buffer(64000, kUntouched);
  Check(LoadCap(kFile, buffer.data()) == 0, "LoadCap failed on a file that is there");
  const size_t picture = in.size > 768 ? std::min<size_t>(in.size - 768, 64000) : 0;
  CheckFilled(buffer, picture, in.file + std::min<size_t>(in.size, 768), "LoadCap");
}

// LeerS1616(name, buffer): one 16x16 picture.
void S1616(const uint8_t* data, size_t size) {
  const Input in = Prepare(data, size, 0);
  std::vector<uint8_t> buffer(256, kUntouched);
  Check(LeerS1616(kFile, buffer.data()) == 0, "LeerS1616 failed on a file that is there");
  CheckFilled(buffer, std::min<size_t>(in.size, 256), in.file, "LeerS1616");
}

}  // namespace fuzz
