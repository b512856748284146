// The page runs the data generator for the game's data only, never for its
// preview pictures or its desktop icons, so it has no libpng: this stands in
// for the few calls the generator's PNG writers make, and every PNG write
// fails cleanly.
#pragma once

#include <csetjmp>
#include <cstdio>

using png_structp = struct png_none*;
using png_infop = struct png_none_info*;
using png_bytep = unsigned char*;

#define PNG_LIBPNG_VER_STRING "none"
#define PNG_COLOR_TYPE_RGB 2
#define PNG_COLOR_TYPE_RGB_ALPHA 6
#define PNG_INTERLACE_NONE 0
#define PNG_COMPRESSION_TYPE_DEFAULT 0
#define PNG_FILTER_TYPE_DEFAULT 0

inline png_structp png_create_write_struct(const char*, void*, void*, void*) { return nullptr; }
inline png_infop png_create_info_struct(png_structp) { return nullptr; }
inline void png_destroy_write_struct(png_structp*, png_infop*) {}
inline std::jmp_buf& png_none_jmpbuf() {
  static std::jmp_buf buf;
  return buf;
}
#define png_jmpbuf(png) (png_none_jmpbuf())
inline void png_init_io(png_structp, std::FILE*) {}
inline void png_set_IHDR(png_structp, png_infop, int, int, int, int, int, int, int) {}
inline void png_write_info(png_structp, png_infop) {}
inline void png_write_row(png_structp, png_bytep) {}
inline void png_write_end(png_structp, png_infop) {}
