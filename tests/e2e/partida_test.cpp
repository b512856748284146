// Whole games from the menu, headless: the trace's structure of lives,
// passes and the game over, the frames that the fades and introductions take,
// the offered score, and screenshots of the main screens.
#include <algorithm>
#include <cstring>

#include "app/screenshot.h"
#include "juego.h"
#include "support/file_io.h"

namespace {

using juego::Juego;
using traza::Valor;
using namespace juego;

constexpr uint64_t kPrimeraVida = kMenu + kFundidoMenu + kVerNivel;  // 947

// Key 1 on the menu, then the right key for a while, then down; ESC at
// 20000 ends the game if the enemies have not; the name "A" and ENTER for
// the score entry; and the end of the run.
std::string Guion(uint64_t esc = 20000) {
  const uint64_t p = kPrimeraVida + kFundidoTablero + kPlanear + 1;
  std::vector<std::pair<uint64_t, std::string>> eventos;
  auto ev = [&](uint64_t r, const char* que) { eventos.emplace_back(r, que); };
  ev(kMenu, "down 2");
  ev(kMenu + 1, "up 2");
  ev(p, "down 77");
  ev(p + 82, "up 77");
  ev(p + 82, "down 80");
  ev(p + 142, "up 80");
  ev(esc, "down 1");
  ev(esc + 1, "up 1");
  // During the name entry the script's next key comes at once.
  ev(esc + 2000, "down 30");
  ev(esc + 2000, "up 30");
  ev(esc + 2000, "down 28");
  ev(esc + 2000, "up 28");
  ev(esc + 5000, "quit");
  std::stable_sort(eventos.begin(), eventos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string s;
  for (const auto& e : eventos) s += std::to_string(e.first) + " " + e.second + "\n";
  return s;
}

struct Vida {
  Valor vida;
  std::vector<Valor> pasadas;
};

// Splits the trace into lives; checks every line's keys and their order.
void Estructura(const std::vector<Valor>& lineas, std::vector<Vida>* vidas, Valor* fin) {
  int finales = 0;
  for (const Valor& l : lineas) {
    const std::string ev = l["ev"].texto;
    if (ev == "life") {
      EXPECT_EQ(l.Claves(), traza::ClavesVida());
      EXPECT_EQ(finales, 0) << "a life after the game over";
      vidas->push_back({l, {}});
    } else if (ev == "pass") {
      EXPECT_EQ(l.Claves(), traza::ClavesPasada());
      ASSERT_FALSE(vidas->empty()) << "a pass before the first life";
      vidas->back().pasadas.push_back(l);
    } else {
      ASSERT_EQ(ev, "over");
      EXPECT_EQ(l.Claves(), traza::ClavesFin());
      *fin = l;
      ++finales;
    }
  }
  EXPECT_EQ(finales, 1);
}

using file_io::Read;

// Row 0 of the saved score file holds this name and score.
void EsperarFilaCero(const std::string& data, const char* nombre, long long score) {
  const std::string sco = Read(data + "/zampi.sco");
  ASSERT_EQ(sco.size(), 70u);
  EXPECT_STREQ(sco.c_str(), nombre);
  int32_t guardado;
  std::memcpy(&guardado, sco.data() + 10, 4);
  EXPECT_EQ(guardado, score);
}

TEST_F(Juego, ScriptedGameFromTheMenuToTheGameOver) {
  Correr(Guion());
  const std::vector<std::string> texto = Texto();
  std::vector<Vida> vidas;
  Valor fin;
  Estructura(Lineas(), &vidas, &fin);
  ASSERT_GE(vidas.size(), 2u) << "the enemies should take at least one life";

  // The world introduction after the 32-step fade of the menu.
  EXPECT_EQ(vidas[0].vida("r"), static_cast<long long>(kPrimeraVida));
  EXPECT_EQ(vidas[0].vida("vi"), 3);
  EXPECT_EQ(vidas[0].vida("lv"), 0);
  EXPECT_GT(vidas[0].vida("pu"), 0);
  EXPECT_EQ(vidas[0].vida["grid"].lista.size(), 11u);

  int16_t esperadas = 3;
  bool comido = false, muerto = false;
  for (size_t v = 0; v < vidas.size(); ++v) {
    SCOPED_TRACE(testing::Message() << "life " << v);
    const Vida& vi = vidas[v];
    ASSERT_FALSE(vi.pasadas.empty());
    EXPECT_EQ(vi.vida("vi"), esperadas);
    // Board fade-in and the arrival, then one retrace per pass, tick from 1.
    EXPECT_EQ(vi.pasadas[0]("r"), vi.vida("r") + 65 + 405 + 1);
    for (size_t i = 0; i < vi.pasadas.size(); ++i) {
      const Valor& p = vi.pasadas[i];
      EXPECT_EQ(p("r"), vi.pasadas[0]("r") + static_cast<long long>(i));
      EXPECT_EQ(p("t"), static_cast<long long>(i) + 1);
      EXPECT_EQ(p("fin") != 0, i + 1 == vi.pasadas.size());
      if (i > 0 && p("sc") > vi.pasadas[i - 1]("sc")) comido = true;
    }
    const Valor& ultima = vi.pasadas.back();
    if (ultima("fin") == 2) {
      // The life ends 151 passes after the contact that started the death.
      size_t contacto = 0;
      while (vi.pasadas[contacto]["z"].lista[6].numero == 0) ++contacto;
      EXPECT_EQ(vi.pasadas.size() - 1 - contacto, 151u);
      EXPECT_EQ(ultima("vi"), esperadas - 1);
      muerto = true;
      --esperadas;
    }
    if (v + 1 < vidas.size()) {
      EXPECT_EQ(ultima("fin"), 2);
      EXPECT_EQ(vidas[v + 1].vida("r"), ultima("r") + 64);  // fade out, same level
      // The next life plays on the grid as this one left it.
      EXPECT_LE(vidas[v + 1].vida("pu"), vi.vida("pu"));
    } else {
      EXPECT_EQ(fin("r"), ultima("r") + 64);
      EXPECT_EQ(fin("sc"), ultima("sc"));
      EXPECT_GE(fin("pic"), 1);
      EXPECT_LE(fin("pic"), 4);
    }
  }
  EXPECT_TRUE(comido);
  EXPECT_TRUE(muerto);

  // The first life moved right while the key was held: 77 is in "k".
  const Valor& p20 = vidas[0].pasadas[20];
  EXPECT_EQ(p20["k"].lista.size(), 1u);
  EXPECT_EQ(p20["k"].lista[0].numero, 77);
  EXPECT_GT(p20["z"].lista[0].numero, vidas[0].pasadas[0]["z"].lista[0].numero);

  // The score is offered: row 0 of the score file holds it with the name.
  EsperarFilaCero(data, "A", fin("sc"));

  // The same script gives the same trace, byte for byte, and now the pictures.
  const uint64_t r_fin = static_cast<uint64_t>(fin("r"));
  Encender();
  std::remove((data + "/zampi.sco").c_str());
  pc::AddScreenshot(kMenu + kFundidoMenu + 65 + 40, Foto("e2e_intro_lit.png"));
  pc::AddScreenshot(kMenu + kFundidoMenu + 65 + 30, Foto("e2e_intro_plain.png"));
  pc::AddScreenshot(kPrimeraVida + 65 + 60, Foto("e2e_arrival_flight.png"));
  pc::AddScreenshot(kPrimeraVida + 65 + 200, Foto("e2e_arrival_hover.png"));
  pc::AddScreenshot(kPrimeraVida + 65 + 330, Foto("e2e_arrival_leaving.png"));
  pc::AddScreenshot(kPrimeraVida + 65 + 405 + 120, Foto("e2e_board.png"));
  pc::AddScreenshot(r_fin + 65 + 100, Foto("e2e_game_over.png"));
  Correr(Guion());
  EXPECT_EQ(Texto(), texto);
  for (const char* f : {"e2e_intro_lit.png", "e2e_intro_plain.png", "e2e_arrival_hover.png",
                        "e2e_board.png", "e2e_game_over.png"})
    EXPECT_GT(Read(Foto(f)).size(), 0u) << f;
}

TEST_F(Juego, EscDuringPlayEndsTheGameAndOffersTheScore) {
  const uint64_t esc = kPrimeraVida + 65 + 405 + 1 + 60;  // after a few pieces of rubbish
  Correr(Guion(esc));
  std::vector<Vida> vidas;
  Valor fin;
  Estructura(Lineas(), &vidas, &fin);
  ASSERT_EQ(vidas.size(), 1u);
  const Valor& ultima = vidas[0].pasadas.back();
  EXPECT_EQ(ultima("fin"), 1);
  EXPECT_EQ(ultima("r"), static_cast<long long>(esc));
  EXPECT_EQ(ultima("vi"), 3);
  EXPECT_GT(ultima("sc"), 0);
  EXPECT_EQ(fin("r"), ultima("r") + 64);
  EXPECT_EQ(fin("sc"), ultima("sc"));

  EsperarFilaCero(data, "A", fin("sc"));
}

}  // namespace
