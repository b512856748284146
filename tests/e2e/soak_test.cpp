// A long game in cheat mode: random direction keys, the cheat key 4 now and
// then, through all twenty levels and the wrap to 10 several times. The keys
// are given in answer to the trace: every pass line is read as it is written,
// checked, and decides the keys of the next pass.
#include <cstdio>
#include <random>
#include <set>

#include "game/partida.h"
#include "input/TECLADO.h"
#include "input/teclas.h"
#include "juego.h"

namespace {

using juego::Juego;
using traza::Valor;
using namespace juego;

constexpr long kPasadasMinimas = 100000;
constexpr int kVueltasMinimas = 3;

class Piloto {
 public:
  long pasadas = 0, vidas = 0, muertes = 0, niveles_superados = 0;
  int vueltas = 0, finales = 0;
  std::set<long long> niveles;
  std::vector<std::string> fallos;

 private:
  std::mt19937 rng_{20240611};
  int direccion_ = -1;  // key held, or -1
  bool barra_ = false, cuatro_ = false;
  long long ultima_r_ = -1, ultimo_fin_ = 0, ultimo_lv_ = -1, vida_r_ = -1, vida_lv_ = -1;
  bool primera_pasada_ = false;

 public:  // what the trace's listener calls
  void Fallo(const std::string& que) {
    if (fallos.size() < 20) fallos.push_back(que);
  }
  void Check(bool ok, const std::string& que, const Valor& l) {
    if (!ok) Fallo(que + " at r=" + std::to_string(l("r")));
  }
  static void Tecla(int code, bool abajo) {
    pc::HostKeyByte(static_cast<uint8_t>(abajo ? code : code | 0x80));
  }

  void Linea(const Valor& l) {
    const std::string& ev = l["ev"].texto;
    if (ev == "life") {
      ++vidas;
      Check(l.Claves() == traza::ClavesVida(), "life keys", l);
      Check(l("ch") == 1, "cheat on", l);
      Check(l("vi") >= 1 && l("vi") <= 7, "vidas", l);
      if (ultima_r_ >= 0) {
        // Fade out; a world introduction before every even level reached by
        // clearing the one before.
        long long espera = 64;
        if (ultimo_fin_ == 3 && l("lv") % 2 == 0) espera += 474;
        Check(l("r") == ultima_r_ + espera, "retraces between lives", l);
        // The clearing pass has already moved the level on.
        Check(l("lv") == ultimo_lv_, "level of the last pass", l);
        if (ultimo_fin_ == 3) {
          Check(l("lv") == (vida_lv_ + 1 >= 20 ? 10 : vida_lv_ + 1), "next level", l);
          if (vida_lv_ == 19) ++vueltas;
        } else {
          Check(l("lv") == vida_lv_, "same level after a lost life", l);
        }
      }
      niveles.insert(l("lv"));
      vida_r_ = l("r");
      vida_lv_ = l("lv");
      primera_pasada_ = true;
      return;
    }
    if (ev == "over") {
      ++finales;
      return;
    }

    ++pasadas;
    if (primera_pasada_) {  // no arrival animation in cheat mode
      Check(l("r") == vida_r_ + 65 + 1, "first pass after the fade-in", l);
      primera_pasada_ = false;
    } else {
      Check(l("r") == ultima_r_ + 1, "one retrace per pass", l);
    }
    const auto& z = l["z"].lista;
    Check(z[0].numero >= 0 && z[0].numero <= 304 && z[1].numero >= 0 && z[1].numero <= 160,
          "Zampi in the playfield", l);
    for (const Valor& f : l["f"].lista)
      Check(f.lista[0].numero >= 0 && f.lista[0].numero <= 304 && f.lista[1].numero >= 0 &&
                f.lista[1].numero <= 160,
            "enemy in the playfield", l);
    Check(l["f"].lista.size() == 4, "four enemies", l);
    Check(l("pu") >= 0, "puntos >= 0", l);
    Check(l("vi") >= 0 && l("vi") <= 7, "vidas in 0..7", l);
    Check(l("lv") >= 0 && l("lv") <= 19, "level index", l);
    if (l("fin") == 2) ++muertes;
    if (l("fin") == 3) ++niveles_superados;
    ultima_r_ = l("r");
    ultimo_fin_ = l("fin");
    ultimo_lv_ = l("lv");

    // The keys of the next pass.
    const int teclas_dir[4] = {TeclaDerecha, TeclaIzquierda, TeclaAbajo, TeclaArriba};
    if (direccion_ < 0 || rng_() % 40 == 0) {
      if (direccion_ >= 0) Tecla(teclas_dir[direccion_], false);
      direccion_ = static_cast<int>(rng_() % 4);
      Tecla(teclas_dir[direccion_], true);
    }
    // Immune while few lives are left, so the game goes on; otherwise the
    // enemies get a chance now and then.
    const bool barra = l("vi") <= 2 || rng_() % 8 != 0 || (barra_ && rng_() % 30 != 0);
    if (barra != barra_) Tecla(kTeclaBarra, barra);
    barra_ = barra;
    const bool cuatro = !cuatro_ && rng_() % 1000 == 0;
    if (cuatro != cuatro_) Tecla(kTecla4, cuatro);
    cuatro_ = cuatro;

    if (pasadas >= kPasadasMinimas && vueltas >= kVueltasMinimas) pc::HostQuit();
  }
};

TEST_F(Juego, SoakInCheatModeThroughAllLevelsAndTheWrap) {
  Piloto piloto;
  FILE* f = traza::AbrirEscucha(&piloto);
  ASSERT_NE(f, nullptr);
  pc::SetTrace(f);
  pc::SetFrameLimit(2000000);  // a stop in any case

  // K, M and P held together on the menu page switch the cheat mode on.
  const std::string guion =
      std::to_string(kMenu) + " down 37\n" + std::to_string(kMenu) + " down 50\n" +
      std::to_string(kMenu) + " down 25\n" + std::to_string(kMenu + 1) + " up 37\n" +
      std::to_string(kMenu + 1) + " up 50\n" + std::to_string(kMenu + 1) + " up 25\n" +
      std::to_string(kMenu + 2) + " down 2\n" + std::to_string(kMenu + 3) + " up 2\n";
  Correr(guion);
  pc::SetTrace(nullptr);
  std::fclose(f);

  for (const std::string& s : piloto.fallos) ADD_FAILURE() << s;
  EXPECT_GE(piloto.pasadas, kPasadasMinimas);
  EXPECT_GE(piloto.vueltas, kVueltasMinimas);
  EXPECT_EQ(piloto.niveles.size(), 20u);
  EXPECT_GT(piloto.muertes, 0);
  EXPECT_EQ(piloto.finales, 0);
  RecordProperty("passes", static_cast<int>(piloto.pasadas));
  std::printf("soak: %ld passes, %ld lives, %ld lost, %ld levels cleared, %d wraps\n",
              piloto.pasadas, piloto.vidas, piloto.muertes, piloto.niveles_superados,
              piloto.vueltas);
}

}  // namespace
