// assetgen --assets DIR --out DIR [--preview DIR] [--icons DIR]
//
// Writes every data file of the game into --out, and with --preview a PNG of
// every picture under its palette and of each sheet, for people to look at.
#include <cstdio>
#include <filesystem>

#include "gen.h"

namespace fs = std::filesystem;
using namespace ag;

namespace ag {  // icon.cpp: icon.rgba into `out`, the desktop's icons into `icons` (when given)
void WriteIcons(const Image& zampi, const Palette& pal, const std::string& out, const std::string& icons);
}

namespace {

// The raw files are bare palette indices, row after row with no header, so a 320x200 picture gives
// 64000 bytes.
std::vector<uint8_t> Bytes(const Image& im) { return im.px; }

// The board as the game composes it for a first life, with the actors at their
// starts and the status line, so the preview shows what a player sees.
Image Board(const Image& world, const Maze& m, const World& w, const Image& sprites, const Image& sprites2,
            const std::vector<int>& enemies) {
  Image b = world;
  // Indexed by maze code minus '2', giving the 16-pixel column in the second row of sheet 2: code
  // '4' takes xs[2] = 4, so its picture starts at (64, 20).
  const int xs[7] = {8, 1, 4, 3, 0, 6, 9};
  // A fixed seed keeps the preview identical from run to run.
  Rng rng(7);
  auto mask = [&](const Image& sheet, int sx, int sy, int dx, int dy) {
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 16; ++x) {
        int v = sheet.at(sx + x, sy + y);
        // Index 1 counts as clear here along with 0, so the floor shows through both; put below
        // drops only 0.
        if (v > 1) b.set(dx + x, dy + y, v);
      }
  };
  auto put = [&](const Image& sheet, int cell, int dx, int dy) {
    // Cells run 20 to a row of the 320-wide sheet: cell 44 starts at (64, 40).
    int sx = 16 * (cell % 20), sy = 20 * (cell / 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 16; ++x) {
        int v = sheet.at(sx + x, sy + y);
        if (v) b.set(dx + x, dy + y, v);
      }
  };
  // The outer ring of the 20x11 grid is skipped. Each '0' code takes one draw from rng, so
  // swapping the two loops would deal the variants out differently.
  for (int x = 1; x <= 18; ++x)
    for (int y = 1; y <= 9; ++y) {
      char c = m.rows[y][x];
      if (c == '0') {
        int v = rng.Below(10);
        // Seven draws in ten give the first variant, two the second and one the third, read from x
        // = 256, 272 and 288.
        int var = v < 7 ? 0 : v < 9 ? 1 : 2;
        mask(sprites, 256 + 16 * var, w.ypunt, 16 * x, 3 + 16 * y);
      } else if (c >= '2' && c <= '8') {
        mask(sprites2, 16 * xs[c - '2'], 20, 16 * x, 3 + 16 * y);
      }
    }
  for (int k = 0; k < 3; ++k) put(sprites, 0, 20 + 16 * k, 180);
  const char* score = "00012340";
  for (int k = 0; k < 8; ++k) {
    int d = score[k] - '0';
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 16; ++x) {
        int v = sprites2.at(16 * d + x, y);
        if (v) b.set(178 + 17 * k + x, 180 + y, v);
      }
  }
  put(sprites, 3, 144, 3 + 16 * w.zampiRow);
  int ex[4] = {160, 160, 144, 144};
  // Actors fill two columns, two maze rows each: k = 0 and 1 stand at x = 160, k = 2 and 3 at x =
  // 144, the odd ones 16 pixels lower. The cell drawn is the listed one plus 4, so 40 shows cell
  // 44.
  for (int k = 0; k < 4 && k < int(enemies.size()); ++k)
    put(sprites, enemies[k] + 4, ex[k], 3 + 16 * w.enemyRow + (k % 2) * 16);
  return b;
}

// Palettes and glyphs are loaded first because the sheets and pictures below are built from them.
// Problems surface as exceptions, which main reports; files written before that stay in the output
// directory.
int Run(const std::string& assets, const std::string& out, const std::string& preview,
        const std::string& icons) {
  fs::create_directories(out);
  if (!preview.empty()) fs::create_directories(preview);
  auto a = [&](const std::string& p) { return (fs::path(assets) / p).string(); };
  auto o = [&](const std::string& p) { return (fs::path(out) / p).string(); };
  auto pv = [&](const std::string& p) { return (fs::path(preview) / p).string(); };

  // Palettes.
  std::map<std::string, Palette> pals;
  const char* palNames[] = {"present", "NIVEL", "ciclo", "nave", "muerte1", "muerte2", "muerte3", "muerte4"};
  for (const char* n : palNames) {
    pals[n] = LoadPalette(a(std::string("palettes/") + n + ".txt"));
    WriteFile(o(std::string(n) + ".PAL"), PaletteBytes(pals[n]));
  }
  // A reference into the map stays valid when other entries are added, as std::map does not move
  // its nodes.
  const Palette& nivel = pals["NIVEL"];

  // The font, and the text pages' colour ramp for looking at it.
  Glyphs glyphs = LoadGlyphs(a("font/letras.txt"));
  Image font = MakeFont(glyphs);
  WriteFile(o("letras.raw"), Bytes(font));

  // Sprite sheets.
  std::vector<std::string> s1, s2;
  for (const char* f : {"leyenda", "zampi", "desierto", "selva", "polo", "mar", "ciudad"})
    s1.push_back(a(std::string("sprites/") + f + ".txt"));
  for (const char* f : {"leyenda", "objetos", "nave"}) s2.push_back(a(std::string("sprites/") + f + ".txt"));
  ArtSheet sprite = LoadArt(s1, nivel, 320, 200);
  ArtSheet sprite2 = LoadArt(s2, nivel, 320, 60);
  ArtSheet emblems = LoadArt({a("sprites/leyenda.txt"), a("sprites/emblemas.txt")}, nivel, 32, 16);
  // Draws into the loaded sheet, so it must come before sprite2.raw is written and before Board
  // reads its digits from row 0.
  ScoreDigits(glyphs, nivel, &sprite2.image);
  WriteFile(o("sprite.raw"), Bytes(sprite.image));
  WriteFile(o("sprite2.raw"), Bytes(sprite2.image));
  WriteIcons(sprite.image.Crop(128, 0, 16, 20), nivel, out, icons);  // the Zampi facing us

  // Mazes and world pictures.
  const std::vector<int> enemyCells[5] = {{40, 40, 80, 148}, {48, 60, 60, 88}, {68, 68, 180, 168},
                                          {100, 108, 120, 128}, {140, 188, 160, 160}};
  std::map<std::string, Image> pictures;
  for (int i = 0; i < 5; ++i) {
    const World& w = kWorlds[i];
    Maze m = LoadMaze(a("mazes/" + w.name + ".dat"), w.name);
    auto bad = CheckMaze(m, w);
    // Only the first problem found is reported, and it stops the run before this world's files are
    // written.
    if (!bad.empty()) throw SourceError(a("mazes/" + w.name + ".dat") + ": " + bad[0]);
    WriteFile(o(w.name + ".dat"), ReadText(a("mazes/" + w.name + ".dat")));
    auto emblem = emblems.named.find("emblema_" + w.name);
    if (emblem == emblems.named.end()) throw SourceError(a("sprites/emblemas.txt") + ": no emblema_" + w.name);
    Image pic = MakeWorld(m, w, nivel, emblem->second);
    WriteFile(o(w.name + ".raw"), Bytes(pic));
    if (!preview.empty()) {
      WritePreview(pv(w.name + ".png"), pic, nivel, 2);
      WritePreview(pv(w.name + "_tablero.png"),
                   Board(pic, m, w, sprite.image, sprite2.image, enemyCells[i]), nivel, 3);
    }
  }

  // Full-screen pictures, those with words in each language.
  Image present[kLanguages], nave1[kLanguages], nave2[kLanguages], muerte[4][kLanguages];
  MakePresent(pals["present"], glyphs, sprite.image.Crop(0, 0, 16, 20), present);
  MakeNave(pals["nave"], glyphs, nave1, nave2);
  // Pictures are numbered from 1 in the palette and file names but from 0 in the array.
  for (int n = 1; n <= 4; ++n) MakeMuerte(n, pals["muerte" + std::to_string(n)], glyphs, muerte[n - 1]);
  for (int l = 0; l < kLanguages; ++l) {
    pictures[LanguageName("Present.RAW", l)] = present[l];
    pictures[LanguageName("nave1.raw", l)] = nave1[l];
    pictures[LanguageName("nave2.raw", l)] = nave2[l];
    for (int n = 1; n <= 4; ++n) pictures[LanguageName("muerte" + std::to_string(n) + ".raw", l)] = muerte[n - 1][l];
  }
  pictures["fondo.RAW"] = MakeFondo(pals["ciclo"], glyphs);
  // Collected by name first, so the preview below can reuse the finished fondo picture.
  for (auto& [name, im] : pictures) WriteFile(o(name), Bytes(im));

  if (!preview.empty()) {
    WriteSheetPreview(pv("sprite.png"), sprite.image, nivel, 4, 16, 20, true);
    WriteSheetPreview(pv("sprite2.png"), sprite2.image, nivel, 4, 16, 20, false);
    // The font under the text pages' ramp at full white, then a text page.
    Palette ciclo = pals["ciclo"];
    // Covers entries 224 to 255, where the font's shadow, outline and ink lie. Entry 240 gets 63 *
    // 16 / 32 = 31, and the last one 61. This changes a copy, so the palette used for fondo.png
    // keeps its own colours.
    for (int i = 0; i < 32; ++i) ciclo.c[224 + i] = {63 * i / 32, 63 * i / 32, 63 * i / 32};
    WriteSheetPreview(pv("letras.png"), font, ciclo, 4, 16, 16, false);
    Image page = pictures["fondo.RAW"];
    auto text = [&](const std::string& s, int x, int y) {
      for (char ch : s) {
        int gx = 0, gy = 0, wdt = 1;  // no glyph: the empty column x = 0
        if (GlyphCell(ch, &gx, &gy) || ch == ' ') wdt = 16;
        // GlyphCell returns false for a blank, so its cell is set here: the unused one at (144,
        // 32), past the 'Z' at (80, 32).
        if (ch == ' ') gx = 144, gy = 32;
        for (int yy = 0; yy < 16; ++yy)
          for (int xx = 0; xx < wdt; ++xx) {
            int v = font.at(gx + xx, gy + yy);
            if (v > 1) page.set(x + xx, y + yy, v);
          }
        // Moves by the width just drawn: 16 for a glyph or a blank, 1 for anything else. BASURIX
        // takes 112 pixels, so starting at 104 centres it on 320.
        x += wdt;
      }
    };
    text("BASURIX", 104, 15);
    text("1   EMPEZAR JUEGO", 20, 75);
    text("2   DEFINIR TECLAS", 20, 100);
    text("ESC SALIR", 20, 150);
    text("?[]{}<,.-*+\xA5\xA8", 20, 172);
    Palette yellow = ciclo;
    // The same page pixels under a ramp without blue: only the palette differs between the two
    // menu previews.
    for (int i = 0; i < 32; ++i) yellow.c[224 + i] = {63 * i / 32, 63 * i / 32, 0};
    WritePreview(pv("pagina_menu.png"), page, ciclo, 2);
    WritePreview(pv("pagina_menu_amarillo.png"), page, yellow, 2);
    WritePreview(pv("fondo.png"), pictures["fondo.RAW"], pals["ciclo"], 2);
    for (int l = 0; l < kLanguages; ++l) {
      WritePreview(pv(LanguageName("Present.png", l)), present[l], pals["present"], 2);
      WritePreview(pv(LanguageName("nave1.png", l)), nave1[l], pals["nave"], 2);
      WritePreview(pv(LanguageName("nave2.png", l)), nave2[l], pals["nave"], 2);
      for (int n = 1; n <= 4; ++n)
        WritePreview(pv(LanguageName("muerte" + std::to_string(n) + ".png", l)), muerte[n - 1][l],
                     pals["muerte" + std::to_string(n)], 2);
    }
  }
  return 0;
}

const char kUsage[] = "usage: assetgen --assets DIR --out DIR [--preview DIR] [--icons DIR]\n";

}  // namespace

int main(int argc, char** argv) {
  std::string assets, out, preview, icons;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last, without a value, falls through to the usage text. The chain below
    // sends whatever it does not name to preview, so a new option has to be added in both places.
    if ((arg == "--assets" || arg == "--out" || arg == "--preview" || arg == "--icons") && i + 1 < argc) {
      (arg == "--assets" ? assets : arg == "--out" ? out : arg == "--icons" ? icons : preview) = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (assets.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Exit codes: 0 when the run completes, 1 when a source or file problem is thrown, 2 for a bad
  // command line.
  try {
    return Run(assets, out, preview, icons);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
}
