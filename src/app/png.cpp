// Screenshots as PNG: 8 bits a component, no interlacing, no row filter (the
// flat colours of the display pack well either way), and no time stamp or
// other chunk, so the same picture gives the same bytes. The display goes out
// as it is, one palette index a pixel with its 256 colours: a third of the
// bytes of RGB to compress. The compression is libdeflate's fastest, which
// takes less than half of zlib's fastest for a smaller file; its container is
// four chunks, written here. Made in memory and saved whole, as every file of
// the player's is: a failed write (a full disk) leaves no broken picture
// behind; a picture is not worth a wait for the disk.
#include <libdeflate.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "pc/files.h"
#include "pc/machine.h"

namespace pc {
namespace {

void Big32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A chunk: its length, its type and data, and the CRC of those two.
void Chunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t n) {
  const size_t at = out->size();
  out->resize(at + 12 + n);
  uint8_t* p = out->data() + at;
  Big32(p, static_cast<uint32_t>(n));
  std::memcpy(p + 4, type, 4);
  if (n) std::memcpy(p + 8, data, n);
  Big32(p + 8 + n, libdeflate_crc32(0, p + 4, 4 + n));
}

// A w x h picture of `type` (2 RGB, 3 palette) whose rows, each `row_bytes`
// long, `fill(y, row)` writes; `palette` (768 bytes) for a palette picture.
template <typename Fill>
bool Write(const std::string& path, int w, int h, uint8_t type, const uint8_t* palette,
           size_t row_bytes, Fill fill, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  *why = path + ": the picture could not be made";
  if (w <= 0 || h <= 0) return false;
  // Each row after its filter byte (0, none). The buffers are kept for the
  // next picture: freed, their quarter of a megabyte would go back to the
  // system and come again page by page, each page cleared, which takes as
  // long as a third of the compression.
  static std::vector<uint8_t> raw, packed, file;
  raw.resize((row_bytes + 1) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = raw.data() + (row_bytes + 1) * static_cast<size_t>(y);
    row[0] = 0;
    fill(y, row + 1);
  }
  static libdeflate_compressor* const compressor = libdeflate_alloc_compressor(1);
  if (!compressor) return false;
  packed.resize(libdeflate_zlib_compress_bound(compressor, raw.size()));
  const size_t n = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), packed.data(),
                                            packed.size());
  if (n == 0) return false;

  static const uint8_t kSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
  file.assign(kSignature, kSignature + 8);
  uint8_t header[13] = {};
  Big32(header, static_cast<uint32_t>(w));
  Big32(header + 4, static_cast<uint32_t>(h));
  header[8] = 8;  // bits a sample; compression, filter and interlace methods 0
  header[9] = type;
  Chunk(&file, "IHDR", header, sizeof header);
  if (palette) Chunk(&file, "PLTE", palette, 768);
  Chunk(&file, "IDAT", packed.data(), n);
  Chunk(&file, "IEND", nullptr, 0);
  why->clear();
  return SaveFile(path, file.data(), file.size(), why, false);
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h, std::string* why) {
  return Write(path, w, h, 2, nullptr, static_cast<size_t>(w) * 3, [&](int y, uint8_t* row) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      row[3 * x] = static_cast<uint8_t>(p >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(p);
    }
  }, why);
}

bool WritePng(const std::string& path, const uint8_t* index, const uint8_t* rgb, int w, int h,
              std::string* why) {
  return Write(path, w, h, 3, rgb, static_cast<size_t>(w), [&](int y, uint8_t* row) {
    std::memcpy(row, index + static_cast<size_t>(y) * w, static_cast<size_t>(w));
  }, why);
}

}  // namespace pc
