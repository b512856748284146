// Screenshots as PNG, through libpng: 8-bit RGB, as every reader takes it,
// at the fastest compression and with no row filter. A 320x200 picture of the
// game costs a fifth of what libpng's default settings cost, and its file is
// no larger: the flat colours of the display pack well either way.
#include <png.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/parts.h"

namespace pc {
namespace {

// libpng's own complaints would be a second line about the same failure:
// the caller says it once.
[[noreturn]] void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warned(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void Flushed(png_structp) {}

}  // namespace

// Made in memory and saved whole, as every file of the player's is: a
// failed write (a full disk) leaves no broken picture behind. A picture is
// not worth a wait for the disk.
bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h, std::string* why) {
  std::string bytes;
  {
    // Made before the setjmp: a failure jumps back past anything made after it.
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      if (why) *why = path + ": the picture could not be made";
      return false;
    }
    png_set_write_fn(png, &bytes, Append, Flushed);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // No time stamp or other chunk: the same picture gives the same bytes.
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t p = pixels[y * w + x];
        row[3 * x] = static_cast<png_byte>(p >> 16);
        row[3 * x + 1] = static_cast<png_byte>(p >> 8);
        row[3 * x + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }
  std::string ignored;
  return SaveFile(path, bytes.data(), bytes.size(), why ? why : &ignored, false);
}

}  // namespace pc
