// The game's icons: the Zampi of the sprite sheet on a round-cornered tile,
// in every hicolor size and as the window's own, magnified by whole numbers.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Pixels lie row after row from the top, four bytes each (red, green, blue, alpha) with no
// padding. In a 256 pixel wide picture (3, 2) starts at byte (2 * 256 + 3) * 4 = 2060. Nothing
// checks the bounds, so callers compare the size first or stay inside it.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// Takes 8-bit RGBA only and converts nothing: a palette or plain RGB file gives false, as does one
// that cannot be opened. After a false the picture may be partly filled.
bool ReadPng(const fs::path& path, Picture* p) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value, which skips the reading and
  // goes on to the clean-up with ok still false.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA &&
        png_get_bit_depth(png, info) == 8) {
      p->w = static_cast<int>(png_get_image_width(png, info));
      p->h = static_cast<int>(png_get_image_height(png, info));
      p->rgba.resize(size_t(p->w) * p->h * 4);
      for (int y = 0; y < p->h; ++y) png_read_row(png, &p->rgba[size_t(y) * p->w * 4], nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

// A file that cannot be opened reads as an empty vector, so callers find it missing by the size or
// the comparison.
std::vector<unsigned char> Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

class Icons : public ::testing::Test {
 protected:
  // The generator runs once for the whole suite and the tests only read what it wrote. The process
  // id in the directory's name keeps test processes running side by side apart.
  static void SetUpTestSuite() {
    dir_ =
        new fs::path(fs::temp_directory_path() / ("basurix_icons_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    const std::string cmd = std::string("\"") + BASURIX_ASSETGEN + "\" --assets \"" +
                            BASURIX_SOURCE_DIR + "/assets\" --out \"" + (*dir_ / "data").string() +
                            "\" --icons \"" + (*dir_ / "icons").string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  static fs::path* dir_;
};
fs::path* Icons::dir_ = nullptr;

TEST_F(Icons, EveryHicolorSizeIsASquareTileWithClearCorners) {
  for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) {
    Picture p;
    const fs::path path = *dir_ / "icons/hicolor" / (std::to_string(s) + "x" + std::to_string(s)) /
                          "apps/basurix.png";
    ASSERT_TRUE(ReadPng(path, &p)) << path;
    EXPECT_EQ(p.w, s);
    EXPECT_EQ(p.h, s);
    EXPECT_EQ(p.at(0, 0)[3], 0) << s;  // round corners
    EXPECT_EQ(p.at(s - 1, s - 1)[3], 0) << s;
    EXPECT_EQ(p.at(s / 2, 1)[3], 255) << s;  // the tile's edge between them
    EXPECT_EQ(p.at(s / 2, s / 2)[3], 255) << s;
  }
}

// The largest icon holds the Zampi facing us (sprite cell 8) pixel by pixel, each one
// a square block of the same colour; the window's icon is the 64 pixel one.
TEST_F(Icons, TheZampiIsMagnifiedByWholeNumbers) {
  const std::vector<unsigned char> sheet = Read(*dir_ / "data/sprite.raw");
  const std::vector<unsigned char> pal = Read(*dir_ / "data/NIVEL.PAL");
  ASSERT_EQ(sheet.size(), 64000u);
  ASSERT_EQ(pal.size(), 768u);
  // The box starts inside out, so the first inked pixel sets all four sides. A blank cell leaves
  // x1 at -1 and stops the test below. Cell 8 begins at column 8 * 16 = 128.
  int x0 = 16, y0 = 20, x1 = -1, y1 = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x)
      if (sheet[y * 320 + 128 + x])
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  ASSERT_GE(x1, 0);
  Picture p;
  ASSERT_TRUE(ReadPng(*dir_ / "icons/hicolor/256x256/apps/basurix.png", &p));
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // A figure filling its 16x20 cell would give k = 224 / 20 = 11, hence 176x220 pixels with left
  // 40 and top 18.
  const int k = 224 / std::max(w, h);  // an eighth of the tile left round it
  const int left = (256 - k * w) / 2, top = (256 - k * h) / 2;
  // Palette levels run from 0 to 63; adding 31 rounds to the nearest, so 63 gives 255 and 32 gives
  // 130.
  auto to8 = [](int v) { return (v * 255 + 31) / 63; };
  int drawn = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = sheet[(y0 + y) * 320 + 128 + x0 + x];
      if (!v) continue;
      ++drawn;
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx) {
          const unsigned char* c = p.at(left + x * k + dx, top + y * k + dy);
          ASSERT_EQ(c[0], to8(pal[3 * v])) << x << "," << y;
          ASSERT_EQ(c[1], to8(pal[3 * v + 1]));
          ASSERT_EQ(c[2], to8(pal[3 * v + 2]));
          ASSERT_EQ(c[3], 255);
        }
    }
  // Without this a nearly empty cell would pass with hardly a pixel compared.
  EXPECT_GT(drawn, 100);
  Picture p64;
  ASSERT_TRUE(ReadPng(*dir_ / "icons/hicolor/64x64/apps/basurix.png", &p64));
  EXPECT_EQ(Read(*dir_ / "data/icon.rgba"), p64.rgba);
}

}  // namespace
