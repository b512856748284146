#include "maze/laberinto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

using Rejilla = std::vector<std::string>;  // 13 rows of 20 codes

Rejilla Copia() {
  Rejilla g;
  for (auto& fila : laberinto) g.emplace_back(reinterpret_cast<const char*>(fila), 20);
  return g;
}

// Taken before any test runs: the program's initialised grid.
const Rejilla kInicial = Copia();

// Eleven distinct rows a file can supply.
std::string FilaArchivo(int r) {
  std::string s(20, '0');
  s[0] = s[19] = '1';
  s[1 + r] = static_cast<char>('2' + r % 7);
  s[10] = static_cast<char>('a' + r);
  return s;
}

class Laberinto : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    std::string plantilla = ::testing::TempDir() + "laberinto-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    dir_ = plantilla;
    pc::SetDataDir(dir_);
    Marcar();
  }
  // A grid whose every playfield cell is known, to see what a read changes.
  void Marcar() {
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 20; ++c) laberinto[r][c] = static_cast<unsigned char>('A' + r);
    antes_ = Copia();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    for (int r = 0; r < 13; ++r) std::memcpy(laberinto[r], kInicial[r].data(), 20);
  }
  void Escribir(const char* nombre, const std::string& bytes) {
    FILE* f = std::fopen((dir_ + "/" + nombre).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string Lineas(int n, const char* fin = "\n") {
    std::string s;
    for (int r = 0; r < n; ++r) s += FilaArchivo(r) + fin;
    return s;
  }
  // The grid expected when the file supplied rows 0..n-1 whole.
  Rejilla Esperado(int n) const {
    Rejilla g = antes_;
    for (int r = 0; r < n; ++r) g[r] = FilaArchivo(r);
    return g;
  }
  std::string dir_;
  Rejilla antes_;
};

// The grid before any maze file is read: a playable maze of its own.
TEST(LaberintoDefecto, TheInitialGridIsAClosedConnectedMazeWithCapsules) {
  int capsulas = 0, abiertas = 0;
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 20; ++c) {
      const char x = kInicial[r][c];
      EXPECT_TRUE(x == '0' || x == '1' || x == '2') << r << "," << c;
      const bool borde = r == 0 || r >= 11 || c == 0 || c == 19;
      if (borde) {
        EXPECT_EQ(x, '1') << r << "," << c;
      }
      capsulas += x == '2';
      abiertas += x != '1';
    }
  EXPECT_EQ(capsulas, 6);
  EXPECT_EQ(kInicial[1][18], '2');  // a capsule in the top right corner
  EXPECT_EQ(kInicial[1][9], '0');   // where the Zampi starts
  // Every open cell can be reached from the Zampi's start.
  std::vector<std::pair<int, int>> pila = {{1, 9}};
  std::vector<std::vector<bool>> visto(13, std::vector<bool>(20));
  visto[1][9] = true;
  int alcanzadas = 0;
  while (!pila.empty()) {
    auto [r, c] = pila.back();
    pila.pop_back();
    ++alcanzadas;
    for (auto [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int rr = r + dr, cc = c + dc;
      if (kInicial[rr][cc] == '1' || visto[rr][cc]) continue;
      visto[rr][cc] = true;
      pila.push_back({rr, cc});
    }
  }
  EXPECT_EQ(alcanzadas, abiertas);
}

TEST_F(Laberinto, AcceptedFiles) {
  struct Caso {
    const char* que;
    std::string bytes;
    int filas;  // rows supplied whole
  } casos[] = {
      {"LF", Lineas(11), 11},
      {"CR LF", Lineas(11, "\r\n"), 11},
      {"12 lines", Lineas(12), 11},
      {"lines after the 11th", Lineas(11) + "garbage\nmore", 11},
      {"no final line end", Lineas(11).substr(0, 230), 11},
      {"5 lines", Lineas(5), 5},
      {"empty", "", 0},
  };
  for (const Caso& c : casos) {
    Marcar();
    Escribir("mapa.dat", c.bytes);
    EXPECT_EQ(LeerLaberinto("mapa.dat"), 0) << c.que;
    EXPECT_EQ(Copia(), Esperado(c.filas)) << c.que;
  }
}

TEST_F(Laberinto, CrIsDroppedWhereverItIs) {
  std::string bytes = Lineas(11);
  bytes.insert(45, "\r");   // inside row 2
  bytes.insert(3, "\r\r");  // inside row 0
  Escribir("mapa.dat", bytes);
  EXPECT_EQ(LeerLaberinto("mapa.dat"), 0);
  EXPECT_EQ(Copia(), Esperado(11));
}

TEST_F(Laberinto, LongLine) {
  // Row 3 has 21 codes: 20 are kept, the 21st is taken as the line end.
  std::string bytes = Lineas(3) + FilaArchivo(3) + "9\n" + Lineas(11).substr(4 * 21);
  Escribir("mapa.dat", bytes);
  EXPECT_EQ(LeerLaberinto("mapa.dat"), -1);
  EXPECT_EQ(Copia(), Esperado(4));
}

TEST_F(Laberinto, ShortLine) {
  // Row 3 has 19 codes: its line end becomes cell 19, and row 4's first code
  // is taken as the line end.
  std::string corta = FilaArchivo(3).substr(0, 19);
  std::string bytes = Lineas(3) + corta + "\n" + Lineas(11).substr(4 * 21);
  Escribir("mapa.dat", bytes);
  EXPECT_EQ(LeerLaberinto("mapa.dat"), -1);
  Rejilla g = Esperado(3);
  g[3] = corta + "\n";
  EXPECT_EQ(Copia(), g);
}

TEST_F(Laberinto, CtrlZEndsTheFile) {
  // In row 4 after 7 codes: the rest of row 4 and later rows stay.
  std::string bytes = Lineas(11);
  bytes.insert(4 * 21 + 7, "\x1a");
  Escribir("mapa.dat", bytes);
  EXPECT_EQ(LeerLaberinto("mapa.dat"), 0);
  Rejilla g = Esperado(4);
  g[4].replace(0, 7, FilaArchivo(4).substr(0, 7));
  EXPECT_EQ(Copia(), g);
}

TEST_F(Laberinto, FileEndingOnItsFirstLine) {
  // Whether ended by Ctrl-Z or by the end of the file, the cells given are kept.
  for (std::string bytes :
       {FilaArchivo(0).substr(0, 6) + "\x1a" + "ignored\n", FilaArchivo(0).substr(0, 6)}) {
    Marcar();
    Escribir("mapa.dat", bytes);
    EXPECT_EQ(LeerLaberinto("mapa.dat"), 0);
    Rejilla g = antes_;
    g[0].replace(0, 6, FilaArchivo(0).substr(0, 6));
    EXPECT_EQ(Copia(), g);
  }
}

TEST_F(Laberinto, MissingFile) {
  EXPECT_EQ(LeerLaberinto("desierto.dat"), -1);
  EXPECT_EQ(Copia(), antes_);
}

TEST_F(Laberinto, NameInAnyCase) {
  Escribir("MAR.DAT", Lineas(11));
  EXPECT_EQ(LeerLaberinto("mar.dat"), 0);
  EXPECT_EQ(Copia(), Esperado(11));
}

TEST_F(Laberinto, OddBytesAreCells) {
  // Any byte but CR and Ctrl-Z is a cell code, NUL and high bytes included.
  std::string fila(20, '0');
  fila[2] = '\0';
  fila[3] = '\xff';
  fila[4] = '9';
  Escribir("mapa.dat", fila + "\n");
  EXPECT_EQ(LeerLaberinto("mapa.dat"), 0);
  Rejilla g = antes_;
  g[0] = fila;
  EXPECT_EQ(Copia(), g);
}

}  // namespace
