// The main of every test program: each run lives in a fresh temporary
// directory of its own, which is also its HOME, its XDG directories and its
// TMPDIR, and which is removed at the end. Nothing a test does reaches a
// player's files, and two build trees can run their tests at the same time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string raiz;

void Limpiar() {
  if (raiz.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(raiz, ec);
  raiz.clear();
}

}  // namespace

int main(int argc, char** argv) {
  const char* base = std::getenv("TMPDIR");
  std::string plantilla = std::string(base && *base ? base : "/tmp") + "/basurix-test-XXXXXX";
  if (!mkdtemp(plantilla.data())) {
    std::perror("basurix tests: cannot make a temporary directory");
    return 1;
  }
  raiz = plantilla;
  for (const char* dir : {"/home", "/home/.local/share", "/home/.config", "/home/.cache", "/tmp"})
    std::filesystem::create_directories(raiz + dir);
  setenv("HOME", (raiz + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (raiz + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (raiz + "/home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (raiz + "/home/.cache").c_str(), 1);
  setenv("TMPDIR", (raiz + "/tmp").c_str(), 1);
  setenv("TEST_TMPDIR", (raiz + "/tmp").c_str(), 1);  // ::testing::TempDir()
  std::atexit(Limpiar);
  ::testing::InitGoogleTest(&argc, argv);
  const int estado = RUN_ALL_TESTS();
  Limpiar();
  return estado;
}
