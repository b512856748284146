// The game's behaviour is settled: a dozen scripted headless runs (the attract
// cycle, games steered, lost, abandoned and cleared with the cheat keys, the
// key screen, the pause, the name entry) must give the same trace, record,
// pictures and score file as the ones in expected.txt, byte for byte. A change
// that is meant to alter them rewrites that file with BASURIX_GOLDEN_UPDATE=1
// and says why in its commit. Played in English, each gives the same trace,
// record and score file again.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kDir = BASURIX_SOURCE_DIR "/tests/golden";

uint64_t Fnv(const void* datos, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(datos);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string Hex(uint64_t h) {
  char s[17];
  std::snprintf(s, sizeof s, "%016" PRIx64, h);
  return s;
}

using file_io::Read;

// A picture by what it shows, not by how the PNG encoder packed it: the
// size and the RGB bytes of every row.
std::string HuellaPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "missing";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string huella = "unreadable";
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    std::vector<png_byte> fila(png_get_rowbytes(png, info));
    uint64_t hash = Fnv(&w, sizeof w);
    hash = Fnv(&h, sizeof h, hash);
    for (uint32_t y = 0; y < h; ++y) {
      png_read_row(png, fila.data(), nullptr);
      hash = Fnv(fila.data(), fila.size(), hash);
    }
    huella = std::to_string(w) + "x" + std::to_string(h) + ":" + Hex(hash);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return huella;
}

std::string HuellaFichero(const std::string& path) {
  if (!fs::exists(path)) return "missing";
  const std::string b = Read(path);
  return std::to_string(b.size()) + ":" + Hex(Fnv(b.data(), b.size()));
}

// The frames named on the script's "# shots:" line.
std::vector<std::string> Fotos(const std::string& guion) {
  std::istringstream in(Read(guion));
  std::string linea;
  while (std::getline(in, linea)) {
    if (linea.rfind("# shots:", 0) != 0) continue;
    std::istringstream palabras(linea.substr(8));
    std::vector<std::string> v;
    for (std::string w; palabras >> w;) v.push_back(w);
    return v;
  }
  return {};
}

// A record without its version line, which names the commit it was made with.
std::string HuellaRegistro(const std::string& path) {
  if (!fs::exists(path)) return "missing";
  std::string b = Read(path);
  if (b.rfind("# basurix ", 0) == 0) b.erase(0, b.find('\n') + 1);
  return std::to_string(b.size()) + ":" + Hex(Fnv(b.data(), b.size()));
}

// One run of `guion` in `dir` with a fresh HOME; returns "artifact
// fingerprint" pairs of what it wrote.
std::map<std::string, std::string> Correr(const std::string& guion, const std::string& dir,
                                          const std::vector<std::string>& fotos,
                                          std::string* fallo, const char* lengua = "es") {
  fs::remove_all(dir);
  fs::create_directories(dir + "/home");
  std::vector<std::string> args = {BASURIX_BINARY, "--headless",    "--data",   BASURIX_DATA_DIR,
                                   "--input",      guion,           "--trace",  dir + "/trace",
                                   "--record",     dir + "/record", "--frames", "200000",
                                   "--language",   lengua};
  for (const std::string& n : fotos) {
    args.push_back("--screenshot");
    args.push_back(n + ":" + dir + "/shot-" + n + ".png");
  }
  const std::string home = dir + "/home";
  const process::Result s = process::Run(
      args,
      {{"HOME", home}, {"XDG_DATA_HOME", home + "/share"}, {"XDG_CONFIG_HOME", home + "/config"}});
  if (s.status != 0) *fallo = "exit " + std::to_string(s.status) + ": " + s.err;

  std::map<std::string, std::string> r;
  r["trace"] = HuellaFichero(dir + "/trace");
  r["record"] = HuellaRegistro(dir + "/record");
  r["scores"] = HuellaFichero(home + "/share/basurix/zampi.sco");
  for (const std::string& n : fotos) r["shot." + n] = HuellaPng(dir + "/shot-" + n + ".png");
  return r;
}

TEST(Golden, ScriptedRunsGiveTheRecordedTracesPicturesAndScores) {
  std::vector<std::string> guiones;
  for (const auto& e : fs::directory_iterator(kDir))
    if (e.path().extension() == ".keys") guiones.push_back(e.path().string());
  std::sort(guiones.begin(), guiones.end());
  ASSERT_GE(guiones.size(), 12u);

  std::map<std::string, std::string> esperado;
  {
    std::istringstream in(Read(kDir + "/expected.txt"));
    std::string nombre, artefacto, huella;
    for (std::string linea; std::getline(in, linea);) {
      if (linea.empty() || linea[0] == '#') continue;
      std::istringstream w(linea);
      w >> nombre >> artefacto >> huella;
      esperado[nombre + " " + artefacto] = huella;
    }
  }

  std::ostringstream nuevo;
  nuevo
      << "# script artifact fingerprint (size:FNV-1a 64 of the bytes; pictures by their pixels)\n";
  size_t comparados = 0;
  for (const std::string& g : guiones) {
    const std::string nombre = fs::path(g).stem().string();
    const std::string dir = ::testing::TempDir() + "golden-" + nombre;
    std::string fallo;
    const std::vector<std::string> fotos = Fotos(g);
    const auto r = Correr(g, dir + "/run", fotos, &fallo);
    EXPECT_EQ(fallo, "") << nombre;
    // The run's record plays it again: the same trace, pictures and table.
    auto otra = Correr(dir + "/run/record", dir + "/replay", fotos, &fallo);
    EXPECT_EQ(fallo, "") << nombre << " replayed";
    otra["record"] = r.at("record");
    EXPECT_EQ(otra, r) << nombre << ": the replay of its record differs";
    // In English only the words differ: the same trace, record and table.
    auto ingles = Correr(g, dir + "/en", {}, &fallo, "en");
    EXPECT_EQ(fallo, "") << nombre << " in English";
    for (const char* a : {"trace", "record", "scores"})
      EXPECT_EQ(ingles[a], r.at(a)) << nombre << " in English: its " << a << " differs";
    fs::remove_all(dir);
    for (const auto& [artefacto, huella] : r) {
      nuevo << nombre << " " << artefacto << " " << huella << "\n";
      const std::string clave = nombre + " " + artefacto;
      ++comparados;
      auto it = esperado.find(clave);
      if (it == esperado.end())
        ADD_FAILURE() << clave << ": not in expected.txt (got " << huella << ")";
      else
        EXPECT_EQ(huella, it->second) << clave;
    }
  }
  EXPECT_EQ(comparados, esperado.size()) << "expected.txt names runs or artifacts no script makes";

  if (std::getenv("BASURIX_GOLDEN_UPDATE")) {
    std::ofstream(kDir + "/expected.txt") << nuevo.str();
    std::printf("golden: wrote %s/expected.txt\n", kDir.c_str());
  }
}

// A run that takes no screenshot leaves the pass's drawing undone; one that
// takes any draws as always. Either way the game is the same: the same
// trace, record and table, and the pictures a run takes at any frames are
// the ones any other run takes at those frames.
TEST(Golden, DrawingLeftUndoneOrDoneTheRunIsTheSame) {
  for (const char* nombre : {"04_cheat_levels", "12_natural_play", "09_two_games"}) {
    SCOPED_TRACE(nombre);
    const std::string g = kDir + "/" + nombre + ".keys";
    const std::string dir = ::testing::TempDir() + "golden-dibujo-" + nombre;
    std::string fallo;
    const auto ciego = Correr(g, dir + "/ciego", {}, &fallo);
    EXPECT_EQ(fallo, "");
    // The script's own pictures, and others every 997 frames of the run.
    const std::vector<std::string> suyas = Fotos(g);
    std::vector<std::string> otras = suyas;
    for (int n = 1; n < 200000 && !suyas.empty(); n += 997) otras.push_back(std::to_string(n));
    const auto visto = Correr(g, dir + "/visto", suyas, &fallo);
    EXPECT_EQ(fallo, "");
    const auto muchas = Correr(g, dir + "/muchas", otras, &fallo);
    EXPECT_EQ(fallo, "");
    fs::remove_all(dir);
    for (const char* a : {"trace", "record", "scores"}) {
      EXPECT_EQ(ciego.at(a), visto.at(a)) << a;
      EXPECT_EQ(ciego.at(a), muchas.at(a)) << a;
    }
    ASSERT_FALSE(suyas.empty());
    for (const std::string& n : suyas) EXPECT_EQ(visto.at("shot." + n), muchas.at("shot." + n)) << n;
  }
}

}  // namespace
