// Screenshots as PNG, through libpng. The display has at most 256 colours at
// once, so a picture is written as a palette PNG, one byte a pixel, with the
// fastest compression and no row filter: a screenshot costs about a
// millisecond, and the pixels read back are the same.
#include <png.h>

#include <cstdio>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

// The picture as palette indices; false when it has more than 256 colours.
bool Index(const uint32_t* pixels, size_t n, std::vector<png_byte>* index,
           std::vector<png_color>* palette) {
  // Open addressing over 512 slots keyed by the colour; the last colour seen
  // answers most lookups, since neighbouring pixels mostly match.
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 0xRRGGBB pixel has a top byte
  uint32_t key[512];
  png_byte value[512];
  for (uint32_t& k : key) k = kEmpty;
  index->resize(n);
  uint32_t last = kEmpty;
  png_byte last_index = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = pixels[i] & 0xFFFFFFu;
    if (c != last) {
      uint32_t slot = (c * 2654435761u) >> 23;
      while (key[slot] != kEmpty && key[slot] != c) slot = (slot + 1) & 511;
      if (key[slot] == kEmpty) {
        if (palette->size() == 256) return false;
        key[slot] = c;
        value[slot] = static_cast<png_byte>(palette->size());
        palette->push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                            static_cast<png_byte>(c)});
      }
      last = c;
      last_index = value[slot];
    }
    (*index)[i] = last_index;
  }
  return true;
}

// libpng's own complaints would be a second line about the same failure:
// the caller says it once, with the reason errno holds.
[[noreturn]] void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warned(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<png_byte> bytes;
  std::vector<png_color> palette;
  const bool indexed = Index(pixels, n, &bytes, &palette);
  if (!indexed) {  // not a picture of this display; written as it is
    bytes.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
      bytes[3 * i] = static_cast<png_byte>(pixels[i] >> 16);
      bytes[3 * i + 1] = static_cast<png_byte>(pixels[i] >> 8);
      bytes[3 * i + 2] = static_cast<png_byte>(pixels[i]);
    }
  }
  // Made before the setjmp: a failed write jumps back past anything made after it.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, w, h, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // No time stamp or other chunk: the same picture gives the same bytes.
  png_write_info(png, info);
  const size_t row = indexed ? static_cast<size_t>(w) : static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y) png_write_row(png, bytes.data() + row * static_cast<size_t>(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace pc
