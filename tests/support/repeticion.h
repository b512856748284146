// Scripted games and their replays, for the tests of the replay, the
// verifier, the score server and its clients.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/ficheros.h"
#include "support/proceso.h"

namespace repeticion {

using ficheros::Escribir;
using ficheros::Leer;

// The scan code that types `c` in a name.
inline int Tecla(char c) {
  static const char kFilas[] = "1234567890QWERTYUIOP";
  for (int i = 0; kFilas[i]; ++i)
    if (kFilas[i] == c) return i < 10 ? 2 + i : 16 + i - 10;
  static const char kMedio[] = "ASDFGHJKL", kAbajo[] = "ZXCVBNM";
  for (int i = 0; kMedio[i]; ++i)
    if (kMedio[i] == c) return 30 + i;
  for (int i = 0; kAbajo[i]; ++i)
    if (kAbajo[i] == c) return 44 + i;
  return 0;
}

// One game: the key 1 on the menu, `giros` turns of the Zampi around the
// first board, then standing still until the enemies have taken its lives;
// at the name entry `nombre` and ENTER (held: the script ends there). The
// name keys are due at frame `tarde`; a name entry polling for them before
// that takes them at once.
inline std::string Guion(const std::string& nombre, int giros,
                         const std::string& tarde = "200000") {
  static const int kVuelta[4] = {77, 80, 75, 72};
  std::string s = "440 down 2\n441 up 2\n";
  int frame = 1418;
  for (int i = 0; i < giros; ++i) {
    const int largo = 80 + 20 * (i % 5);
    s += std::to_string(frame) + " down " + std::to_string(kVuelta[i % 4]) + "\n";
    frame += largo;
    s += std::to_string(frame) + " up " + std::to_string(kVuelta[i % 4]) + "\n";
  }
  for (char c : nombre) {
    const std::string k = std::to_string(Tecla(c));
    s += tarde + " down " + k + "\n" + tarde + " up " + k + "\n";
  }
  return s + tarde + " down 28\n";
}

// Plays `guion` headless with a fresh table in `dir` (and the options
// `mas`) and gives the replay of the run up to the end of its game's name
// entry (the ENTER, given at the retrace of the save).
inline std::string Grabar(const std::string& guion, const std::string& dir,
                          const std::string& data = BASURIX_DATA_DIR,
                          const std::vector<std::string>& mas = {}) {
  Escribir(dir + "/guion.keys", guion);
  std::remove((dir + "/tabla.sco").c_str());
  std::vector<std::string> args = {BASURIX_BINARY, "--headless", "--data", data, "--input",
                                   dir + "/guion.keys", "--scores", dir + "/tabla.sco",
                                   "--record", dir + "/replay", "--frames", "20000"};
  args.insert(args.end(), mas.begin(), mas.end());
  const proceso::Salida s = proceso::Ejecutar(args);
  if (s.estado != 0) return "";
  const std::string replay = Leer(dir + "/replay");
  const size_t enter = replay.rfind(" down 28\n");
  if (enter == std::string::npos) return replay;
  const size_t linea = replay.rfind('\n', enter) + 1;
  return replay.substr(0, enter + 9) + replay.substr(linea, enter - linea) + " quit\n";
}

}  // namespace repeticion
