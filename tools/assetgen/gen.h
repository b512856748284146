// assetgen: makes every picture, palette, sheet, font and maze file of the game
// from the readable sources in assets/. Everything is deterministic: fixed
// seeds, integer hashing for noise, no clock, no locale.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ag {

// ---- Errors -----------------------------------------------------------------
// A bad source stops the build with "file:line: problem".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what);

// ---- Palettes -----------------------------------------------------------------
struct Rgb {
  int r = 0, g = 0, b = 0;  // 6-bit, 0..63
};

struct Palette {
  Rgb c[256];
  std::map<std::string, int> names;  // colour name -> index
  int Index(const std::string& name) const;  // name or number; throws if unknown
  bool Has(const std::string& name) const { return names.count(name) != 0; }
};

// Reads a palette table (see assets/palettes/README).
Palette LoadPalette(const std::string& path);
std::vector<uint8_t> PaletteBytes(const Palette& p);  // 768 bytes

// ---- Pictures ---------------------------------------------------------------
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Image() = default;
  Image(int w_, int h_, uint8_t fill = 0) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  void set(int x, int y, int c) {
    if (in(x, y)) at(x, y) = uint8_t(c);
  }
  void Fill(int x, int y, int ww, int hh, int c);
  // Copies src onto this picture at (dx, dy); `transparent` < 0 copies every byte.
  void Blit(const Image& src, int dx, int dy, int transparent = 0);
  Image Crop(int x, int y, int ww, int hh) const;
};

// ---- Deterministic randomness -----------------------------------------------
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
  int Range(int lo, int hi) { return hi <= lo ? lo : lo + Below(hi - lo + 1); }  // inclusive
};
// Smooth value noise in 0..65535 at (x, y) with a feature size of `cell` pixels.
int Noise(uint32_t seed, int x, int y, int cell);
// Sum of octaves, 0..65535.
int Fractal(uint32_t seed, int x, int y, int cell, int octaves);

// Ordered dither: the 4x4 Bayer threshold 0..15 at (x, y).
int Bayer(int x, int y);
// A shade 0..n-1 from a value 0..65535, dithered between neighbours.
int DitherLevel(int value, int n, int x, int y);

// ---- Drawing helpers --------------------------------------------------------
void Disc(Image& im, int cx, int cy, int r, int c);
void Ellipse(Image& im, int cx, int cy, int rx, int ry, int c);
void Line(Image& im, int x0, int y0, int x1, int y1, int c);
void Rect(Image& im, int x, int y, int w, int h, int c);  // outline

// ---- Text art ---------------------------------------------------------------
// A sheet of text-art pictures placed on a target picture (see assets/README.md).
struct ArtSheet {
  Image image;
  std::vector<std::pair<int, std::string>> cells;  // cells placed, with their names
  std::map<std::string, Image> named;              // every picture by name
};
ArtSheet LoadArt(const std::vector<std::string>& paths, const Palette& pal, int w, int h);

// ---- The font -----------------------------------------------------------------
struct Glyphs {
  // 11x12 shapes, '#' = ink; 14 rows for a glyph with an accent above its body
  std::map<char, std::vector<std::string>> body;
};
Glyphs LoadGlyphs(const std::string& path);
// The signs of the key names that have glyphs besides the letters, the digits
// and the blank: '?', 0xA8, '[', ']', 0xA5, '{', '}', '<', ',', '.', '-', '*', '+',
// and the US keyboard's '=', ';', '\'', '`', '\\', '/'.
extern const char kSignos[];
// The top-left corner of a character's 16x16 cell in the font sheet; false
// for a character without a glyph.
bool GlyphCell(char c, int* x, int* y);
Image MakeFont(const Glyphs& g);
// A big version of a text: the glyph shapes scaled by `scale`, one byte per
// pixel: 0 outside, 1 body. Letters are `scale`*11 wide, a blank half that,
// with `gap` after each; `scale`*12 high, and the rows of the text's tallest
// accent above.
Image BigText(const Glyphs& g, const std::string& text, int scale, int gap);
// The score digits, drawn into row 0 of sheet 2.
void ScoreDigits(const Glyphs& g, const Palette& pal, Image* sheet2);

// ---- Mazes --------------------------------------------------------------------
struct Maze {
  std::string name;
  std::vector<std::string> rows;  // 11 rows of 20 codes
  bool Wall(int c, int r) const;  // outside the grid counts as wall
};
Maze LoadMaze(const std::string& path, const std::string& name);
// Every rule the game relies on; returns the problems found (empty when fine).
struct World {
  std::string name;  // desierto, selva, polo, mar, ciudad
  int zampiRow;
  int enemyRow;
  int ypunt;
};
extern const World kWorlds[5];
std::vector<std::string> CheckMaze(const Maze& m, const World& w);

// ---- The pictures -----------------------------------------------------------
// Colour ranges of a world picture inside NIVEL.PAL.
struct WorldColours {
  int floorLo, floorHi, wallLo, wallHi;
};
WorldColours ColoursOf(const Palette& pal, const std::string& world);
// `emblem`: the world's 32x16 emblem, drawn in the status line's middle panel.
Image MakeWorld(const Maze& m, const World& w, const Palette& pal, const Image& emblem);

// The pictures that hold words come in every language the game speaks: [0]
// Spanish, the game's own, under the picture's name, and [1] English, under
// its English name ("Present.RAW": "Present.en.RAW"), which the game reads
// in English.
constexpr int kLanguages = 2;
std::string LanguageName(const std::string& name, int language);
// `hero`: the Zampi (sheet cell 0) in NIVEL.PAL entries, drawn big on the title.
void MakePresent(const Palette& pal, const Glyphs& g, const Image& hero, Image out[kLanguages]);
Image MakeFondo(const Palette& pal, const Glyphs& g);
void MakeNave(const Palette& pal, const Glyphs& g, Image plain[kLanguages], Image lit[kLanguages]);
void MakeMuerte(int n, const Palette& pal, const Glyphs& g, Image out[kLanguages]);

// ---- Output -------------------------------------------------------------------
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// A source text's lines as getline gives them (no '\n', the last one kept
// though it lacks one), and a line's words between blanks. Plain string work:
// the generator also runs in the web page, where streams would weigh more
// than the rest of it.
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Split(const std::string& line);
// A whole number at `*p` as `>>` reads one (blanks, a sign, digits); `*p`
// is moved past it. False when there is no digit.
bool TakeInt(const char** p, int* v);
// RGB 8-bit PNG, no time stamp.
// `pixels`: RGB, or RGBA when `channels` is 4, row after row.
void WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int w, int h,
              int channels = 3);
// The picture under its palette, scaled up `scale` times.
void WritePreview(const std::string& path, const Image& im, const Palette& pal, int scale);
// A sheet with a grid of cw x ch cells and the cell numbers; `labels` as cell
// number -> name are listed in a legend image beside it.
void WriteSheetPreview(const std::string& path, const Image& im, const Palette& pal, int scale,
                       int cw, int ch, bool numbers);

}  // namespace ag
