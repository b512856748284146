// The whole game, headless, on a fuzzed maze with fuzzed keys for a bounded
// number of frames. The input's first 220 bytes are the maze's cells, row by
// row (what a short input leaves out is the first world's own maze); the
// bytes after them are key events, two bytes each: the frames since the last
// event, and which key (bit 7: released). A game is started from the menu
// before the first of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/azar.h"
#include "common/globales.h"
#include "fuzz.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "maze/laberinto.h"
#include "pc/machine.h"
#include "shell/BASURIX.h"
#include "shell/paginas.h"

#ifndef BASURIX_DATA_DIR
#error "BASURIX_DATA_DIR names the game data the target plays on"
#endif

namespace fuzz {
namespace {

constexpr uint64_t kMenu = 65 + 180 + 65 + 64 + 65 + 1;  // the first frame the menu takes a key
constexpr uint64_t kFrames = kMenu + 6000;               // about 85 s of play at most
constexpr size_t kCells = 11 * 20;
const char* const kMazes[] = {"desierto.dat", "selva.dat", "polo.dat", "mar.dat", "ciudad.dat"};

// The keys a player has, by index (fuzz/seeds.sh names them so): 0..3 the
// cursor keys right, left, up, down, 4..7 the same after 0xE0; 8..13 ESC, 1,
// 2, 3, 4, 0; 14..17 the bar, F1, F5, ENTER; 18..23 K, M, P, left Shift, A, Z.
const uint16_t kKeys[] = {
    kTeclaDerecha, kTeclaIzquierda, kTeclaArriba, kTeclaAbajo,    0xE04D,   0xE04B,
    0xE048,        0xE050,          kTeclaEsc,    kTecla1,        kTecla2,  kTecla3,
    kTecla4,       kTecla0,         kTeclaBarra,  kTeclaF1,       kTeclaF5, kTeclaEnter,
    kTeclaK,       kTeclaM,         kTeclaP,      kTeclaShiftIzq, 30,       44,
};

// The program's state at power-on that a run changes and nothing resets:
// the grid before any maze file, and the bound keys.
struct PowerOnState {
  unsigned char grid[13][20];
  uint16_t keys[4];
  PowerOnState() {
    std::memcpy(grid, laberinto, sizeof grid);
    const uint16_t k[4] = {TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba};
    std::memcpy(keys, k, sizeof keys);
  }
  void Restore() const {
    std::memcpy(laberinto, grid, sizeof grid);
    TeclaDerecha = keys[0];
    TeclaIzquierda = keys[1];
    TeclaAbajo = keys[2];
    TeclaArriba = keys[3];
  }
};
const PowerOnState power_on;

struct Data {
  std::string dir, table;
  std::string first_maze;  // the 220 cells of the first world's maze
};

const Data& GameData() {
  static const Data data = [] {
    Data d;
    d.dir = Scratch() + "/data";
    d.table = Scratch() + "/zampi.sco";
    std::error_code ec;
    std::filesystem::create_directories(d.dir, ec);
    for (const auto& e : std::filesystem::directory_iterator(BASURIX_DATA_DIR, ec)) {
      if (e.path().extension() == ".sco" || !e.is_regular_file()) continue;
      std::filesystem::copy_file(e.path(), d.dir + "/" + e.path().filename().string(), ec);
    }
    if (FILE* f = std::fopen((d.dir + "/" + kMazes[0]).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF && d.first_maze.size() < kCells;)
        if (c != '\n' && c != '\r') d.first_maze += static_cast<char>(c);
      std::fclose(f);
    }
    if (d.first_maze.size() != kCells) {
      std::fprintf(stderr, "basurix fuzz: no game data in %s\n", BASURIX_DATA_DIR);
      std::abort();
    }
    return d;
  }();
  return data;
}

void FreePictures() {
  for (uint8_t** b : {&Fondo, &Fondo2, &Sprites, &Sprites2, &letras}) {
    std::free(*b);
    *b = nullptr;
  }
}

}  // namespace

void PowerOn() {
  // A fresh process: the machine, the random source, the globals of the
  // attract loop and the picture buffers that the start allocates.
  pc::Reset();
  power_on.Restore();
  AzarFijarEstado(1);
  cheat = 0;
  numciclo = posciclo = 0;
}

void PowerOff() {
  pc::Reset();
  FreePictures();
}

const std::string& DataCopy() { return GameData().dir; }

void Game(const uint8_t* data, size_t size) {
  const Data& d = GameData();
  std::string maze;
  for (size_t r = 0; r < 11; ++r) {
    for (size_t c = 0; c < 20; ++c) {
      const size_t i = 20 * r + c;
      maze += i < size ? static_cast<char>(data[i]) : d.first_maze[i];
    }
    maze += '\n';
  }
  for (const char* name : kMazes)
    WriteScratch((std::string("data/") + name).c_str(),
                 reinterpret_cast<const uint8_t*>(maze.data()), maze.size());

  std::vector<pc::ScriptEvent> script = {{kMenu, pc::ScriptEvent::Down, kTecla1},
                                         {kMenu + 1, pc::ScriptEvent::Up, kTecla1}};
  uint64_t frame = kMenu + 1;
  for (size_t i = kCells; i + 1 < size; i += 2) {
    frame += data[i];
    const uint8_t key = data[i + 1];
    script.push_back({frame, key & 0x80 ? pc::ScriptEvent::Up : pc::ScriptEvent::Down,
                      kKeys[(key & 0x7F) % (sizeof kKeys / sizeof kKeys[0])]});
  }

  PowerOn();
  std::remove(d.table.c_str());
  pc::SetDataDir(d.dir);
  pc::SetPlayerFile("zampi.sco", d.table);
  pc::SetScript(script);
  pc::SetFrameLimit(kFrames);
  char* trace_text = nullptr;
  size_t trace_size = 0;
  FILE* trace = open_memstream(&trace_text, &trace_size);
  Check(trace != nullptr, "no memory for the trace");
  pc::SetTrace(trace);
  try {
    BasurixMain();
  } catch (const pc::Quit&) {
  }
  pc::SetTrace(nullptr);
  std::fclose(trace);
  const std::string text(trace_text, trace_size);
  std::free(trace_text);
  PowerOff();

  for (int r = 11; r < 13; ++r)
    for (int c = 0; c < 20; ++c) Check(laberinto[r][c] == '1', "the game changed row 11 or 12");
  // The trace is JSON Lines of plain ASCII whatever the maze holds.
  for (unsigned char c : text)
    Check(c == '\n' || (c >= 0x20 && c < 0x7F), "a control byte in the trace");
  Check(text.empty() || text.back() == '\n', "the trace ends in half a line");
}

}  // namespace fuzz
