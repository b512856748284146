#include "maze/laberinto.h"

#include <cstdio>

#include "pc/pc.h"

// The maze the game plays on until a maze file has been read. Rows 11 and 12
// are never written: the Zampi's tests look at row 11 below the playfield.
unsigned char laberinto[13][20] = {
    {'1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1'},
    {'1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '2', '1'},
    {'1', '0', '1', '1', '1', '1', '1', '0', '1', '0', '1', '1', '1', '1', '0', '1', '1', '1', '0', '1'},
    {'1', '0', '0', '0', '0', '0', '0', '0', '1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'},
    {'1', '0', '1', '1', '1', '1', '1', '1', '1', '1', '0', '1', '0', '1', '1', '1', '1', '1', '0', '1'},
    {'1', '2', '0', '0', '0', '0', '1', '0', '2', '0', '0', '1', '0', '0', '0', '0', '0', '0', '2', '1'},
    {'1', '0', '1', '1', '1', '0', '1', '0', '1', '1', '1', '1', '1', '1', '0', '1', '1', '1', '0', '1'},
    {'1', '0', '1', '0', '1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'},
    {'1', '0', '0', '0', '0', '0', '1', '0', '1', '0', '1', '1', '1', '1', '0', '1', '1', '1', '0', '1'},
    {'1', '0', '1', '1', '1', '0', '1', '0', '1', '0', '1', '1', '1', '1', '0', '1', '1', '1', '0', '1'},
    {'1', '2', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '2', '1'},
    {'1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1'},
    {'1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1'},
};

namespace {

// Maze files are text: the reader sees them as a DOS text stream would, with
// every CR dropped and a Ctrl-Z (26) ending the file for good.
struct LectorTexto {
  FILE* f;
  bool fin = false;

  // Next byte of the text stream into *c; false (and *c untouched) at the end.
  bool Leer(unsigned char* c) {
    while (!fin) {
      int b = std::fgetc(f);
      if (b == EOF || b == 26) {
        fin = true;
        break;
      }
      if (b == 13) continue;
      *c = static_cast<unsigned char>(b);
      return true;
    }
    return false;
  }
};

}  // namespace

int LeerLaberinto(const char* nombre) {
  FILE* f = pc::OpenData(nombre, "rb");
  if (!f) return -1;
  LectorTexto lector{f};
  // A read at the end of the file leaves the line end as the last one read;
  // before the first line end it counts as a good one, so a file cut short in
  // its first row still keeps the cells it gave.
  unsigned char fin_linea = '\n';
  for (int r = 0; r < 11; ++r) {
    for (int c = 0; c < 20; ++c) lector.Leer(&laberinto[r][c]);
    lector.Leer(&fin_linea);
    if (fin_linea != '\n') {
      std::fclose(f);
      return -1;
    }
  }
  std::fclose(f);
  return 0;
}
