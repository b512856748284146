#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scores/fichero.h"
#include "scores/puntuaciones.h"
#include "text/banco.h"

namespace {

using banco::Linea;
namespace fs = std::filesystem;

struct Fila {
  std::string nombre;  // up to 10 raw bytes; the rest of the field is 0
  int32_t score;
};

std::vector<uint8_t> Bytes(const std::vector<Fila>& filas) {
  std::vector<uint8_t> b;
  for (const Fila& f : filas) {
    for (size_t i = 0; i < 10; ++i)
      b.push_back(i < f.nombre.size() ? static_cast<uint8_t>(f.nombre[i]) : 0);
    uint32_t v = static_cast<uint32_t>(f.score);
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  return b;
}

const std::vector<Fila> kTabla = {{"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}, {"EVA", 100}};
const Fila kZux = {"ZUX SOFT", 0};
constexpr int kEnter = 28;

std::string Texto08(int32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08ld", static_cast<long>(v));
  return s;
}

// The name entry screen with `nombre` typed.
std::vector<uint8_t> Entrada(int32_t score, const std::string& nombre) {
  return banco::Esperada({{"MAXIMA", 112, 15},
                          {"PUNTUACION", 80, 35},
                          {Texto08(score), 100, 65},
                          {nombre, 10, 100}});
}

std::vector<uint8_t> PaginaScores(const std::vector<Fila>& filas) {
  std::vector<Linea> l = {{"PUNTUACIONES", 64, 15}};
  for (int i = 0; i < 5; ++i) {
    l.push_back({filas[i].nombre, 10, 50 + 20 * i});
    l.push_back({Texto08(filas[i].score), 160, 50 + 20 * i});
  }
  return banco::Esperada(l);
}

class Scores : public banco::Banco {
 protected:
  // The attract background is there, as in the game's own directory.
  void Reiniciar() override {
    Banco::Reiniciar();
    banco::EscribirFichero(datos / "fondo.RAW", banco::FondoPrueba());
  }
  // The player's own table, wherever the game data is.
  fs::path Fichero() const { return usuario / "basurix" / "zampi.sco"; }
};

TEST_F(Scores, NewScoreTakesItsPlaceAndTheTypedName) {
  struct Caso {
    const char* que;
    bool hay_fichero;
    std::vector<uint8_t> fichero;
    int32_t score;
    std::vector<int> teclas;  // ENTER is pressed after them
    std::vector<Fila> final;  // empty: not placed, the file stays as it was
    std::string nombre;
  } casos[] = {
      {"no file: any score takes row 0", false, {}, 0, {30, 48},
       {{"AB", 0}, kZux, kZux, kZux, kZux}, "AB"},
      {"lower than all", true, Bytes(kTabla), 99, {30}, {}, ""},
      {"new best keeps the old best at row 1", true, Bytes(kTabla), 900, {44},
       {{"Z", 900}, {"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}, "Z"},
      {"equal score goes above", true, Bytes(kTabla), 300, {45},
       {{"ANA", 500}, {"BEA", 400}, {"X", 300}, {"CARL", 300}, {"DAVID", 200}}, "X"},
      {"last row", true, Bytes(kTabla), 100, {21},
       {{"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}, {"Y", 100}}, "Y"},
      {"nine keys keep eight", false, {}, 50, {16, 17, 18, 19, 20, 21, 22, 23, 24},
       {{"QWERTYUI", 50}, kZux, kZux, kZux, kZux}, "QWERTYUI"},
      {"ENTER first: empty name", true, Bytes(kTabla), 600, {},
       {{"", 600}, {"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}, ""},
      {"keys that type nothing", false, {}, 7, {14, 15, 57, 12, 53, 60, 87, 50, 1, 2},
       {{"M1", 7}, kZux, kZux, kZux, kZux}, "M1"},
      {"a negative score in the file counts as 0", true,
       Bytes({{"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"NEG", -5}, {"EVA", 100}}), 50, {},
       {{"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"", 50}, {"NEG", 0}}, ""},
      {"ten digits", false, {}, 1234567890, {11},
       {{"0", 1234567890}, kZux, kZux, kZux, kZux}, "0"},
      {"short file: rows not held are the default", true,
       [] {
         std::vector<uint8_t> b = Bytes({{"ANA", 500}, {"BEA", 400}, {"CARL", 300}});
         b.resize(2 * 14 + 9);
         return b;
       }(),
       450, {37}, {{"ANA", 500}, {"K", 450}, {"BEA", 400}, kZux, kZux}, "K"},
      {"a name with no 0 byte keeps nine characters", true,
       Bytes({{"ABCDEFGHIJ", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}, {"EVA", 100}}),
       150, {},
       {{"ABCDEFGHI", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}, {"", 150}}, ""},
      {"bytes after a name's 0 are written as 0", true,
       Bytes({{std::string("AB\0XYZ\x01\x02\x03\x04", 10), 500}, {"BEA", 400}, {"CARL", 300},
              {"DAVID", 200}, {"EVA", 100}}),
       100, {},
       {{"AB", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}, {"", 100}}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Reiniciar();
    if (c.hay_fichero) banco::EscribirFichero(Fichero(), c.fichero);
    std::vector<int> teclas = c.teclas;
    teclas.push_back(kEnter);
    banco::Teclas(teclas, false);
    std::vector<uint8_t> antes = banco::Pantalla();

    ASSERT_NO_THROW(NuevoScore(c.score));
    if (c.final.empty()) {
      EXPECT_EQ(pc::Retraces(), 0u);  // nothing drawn, the display stays black
      EXPECT_EQ(banco::Pantalla(), antes);
      EXPECT_EQ(banco::LeerFichero(Fichero()), c.fichero);
    } else {
      EXPECT_EQ(pc::Retraces(), 64u + 33u);
      EXPECT_EQ(banco::Pantalla(), Entrada(c.score, c.nombre));
      EXPECT_EQ(banco::Dac(), std::vector<uint8_t>(PalCiclo, PalCiclo + 768));
      EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes(c.final));
    }
    EXPECT_FALSE(fs::exists(Fichero().string() + ".tmp"));
    EXPECT_FALSE(fs::exists(datos / "zampi.sco"));
  }
}

TEST_F(Scores, EnterHeldFromTheGameOverEndsTheEntryAtOnce) {
  // Pressed during the fade, before the entry starts; no further key is
  // there, so a single wait for a key would end the program.
  pc::SetScript({{1, pc::ScriptEvent::Down, kEnter}});
  ASSERT_NO_THROW(NuevoScore(20));
  EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes({{"", 20}, kZux, kZux, kZux, kZux}));
}

TEST_F(Scores, ClosingTheWindowSavesTheNameTypedSoFar) {
  banco::EscribirFichero(Fichero(), Bytes(kTabla));
  banco::Teclas({30, 31});  // then the script ends, as a closed window
  EXPECT_THROW(NuevoScore(450), pc::Quit);
  EXPECT_EQ(banco::LeerFichero(Fichero()),
            Bytes({{"ANA", 500}, {"AS", 450}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}));
}

// What a host sees of the name entry at each of its waits for a key: the
// name as typed so far, which it saves each time it changes (as the web page
// does when it goes out of sight), the entry going on; once it reads "AS",
// another game saves its own row meanwhile.
class Mirador : public pc::Backend {
 public:
  fs::path fichero;
  std::vector<std::string> nombres;  // as they changed
  std::vector<std::vector<uint8_t>> tablas;  // the file right after each save
  void WaitFrame() override {}
  void Pump() override {}
  void Yield() override {
    const char* n = NombreEnCurso();
    if (!n || (!nombres.empty() && nombres.back() == n)) return;
    nombres.push_back(n);
    if (!*n) return;
    EXPECT_TRUE(GuardarNombreEnCurso());
    tablas.push_back(banco::LeerFichero(fichero));
    if (std::string(n) == "AS") {
      filascore otro = {"OTRO", 460};
      EXPECT_TRUE(GuardarFila(otro));
    }
  }
  void SpeakerChanged(double) override {}
};

TEST_F(Scores, TheNameSoFarIsSeenAndKeptWhileTheEntryGoesOn) {
  banco::EscribirFichero(Fichero(), Bytes(kTabla));
  EXPECT_EQ(NombreEnCurso(), nullptr);
  EXPECT_FALSE(GuardarNombreEnCurso());  // no entry: nothing saved
  EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes(kTabla));
  Mirador m;
  m.fichero = Fichero();
  pc::SetBackend(&m);
  banco::Teclas({30, 31, 32, kEnter}, false);
  ASSERT_NO_THROW(NuevoScore(450));
  pc::SetBackend(nullptr);
  EXPECT_EQ(m.nombres, (std::vector<std::string>{"", "A", "AS", "ASD"}));
  // Each save stands in for the one before: one row of the entry's, and
  // the other game's row kept.
  EXPECT_EQ(m.tablas, (std::vector<std::vector<uint8_t>>{
                          Bytes({{"ANA", 500}, {"A", 450}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}),
                          Bytes({{"ANA", 500}, {"AS", 450}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}),
                          Bytes({{"ANA", 500}, {"OTRO", 460}, {"ASD", 450}, {"BEA", 400}, {"CARL", 300}})}));
  EXPECT_EQ(banco::LeerFichero(Fichero()),
            Bytes({{"ANA", 500}, {"OTRO", 460}, {"ASD", 450}, {"BEA", 400}, {"CARL", 300}}));
  EXPECT_EQ(NombreEnCurso(), nullptr);
  EXPECT_FALSE(GuardarNombreEnCurso());
}

TEST_F(Scores, EntryScreenReadsTheAttractBackgroundAgain) {
  std::vector<uint8_t> fondo(64000);
  for (int i = 0; i < 64000; ++i) fondo[i] = static_cast<uint8_t>(200 + i % 7);
  fs::remove(datos / "fondo.RAW");
  banco::EscribirFichero(datos / "FONDO.raw", fondo);
  banco::Teclas({kEnter}, false);
  NuevoScore(5);
  EXPECT_EQ(banco::FondoPrueba(), fondo);
  EXPECT_EQ(banco::Pantalla(), Entrada(5, ""));
}

TEST_F(Scores, FailedSaveKeepsTheOldFileAndSaysSoOnce) {
  banco::EscribirFichero(Fichero(), Bytes(kTabla));
  banco::Teclas({44, kEnter}, false);
  // A disk that is full: no byte of the temporary fits. What is said goes
  // into a pipe, which no file-size limit reaches.
  rlimit antes{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  const rlimit lleno{1, antes.rlim_max};
  void (*senal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  const int stderr_antes = dup(2);
  dup2(tubo[1], 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lleno), 0);
  NuevoScore(900);
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  std::fflush(stderr);
  dup2(stderr_antes, 2);
  close(stderr_antes);
  close(tubo[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
  close(tubo[0]);
  EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes(kTabla));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("zampi.sco: File too large"), std::string::npos) << err;
  for (const auto& e : fs::directory_iterator(Fichero().parent_path()))
    EXPECT_EQ(e.path(), Fichero()) << "left behind";
}

TEST_F(Scores, ATemporaryLeftByAnInterruptedSaveGoesAtTheNextSave) {
  banco::EscribirFichero(Fichero(), Bytes(kTabla));
  banco::EscribirFichero(Fichero().string() + ".tmp", {1, 2, 3});
  banco::Teclas({44, kEnter}, false);
  NuevoScore(900);
  EXPECT_FALSE(fs::exists(Fichero().string() + ".tmp"));
  EXPECT_EQ(banco::LeerFichero(Fichero()),
            Bytes({{"Z", 900}, {"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}));
}

// An earlier version kept the table beside the data (in any case of its
// name): the first read takes it over, once, and leaves the old file alone.
TEST_F(Scores, AnEarlierVersionsTableBesideTheDataIsTakenOverOnce) {
  for (const char* nombre : {"zampi.sco", "ZAMPI.SCO"}) {
    SCOPED_TRACE(nombre);
    Reiniciar();
    banco::EscribirFichero(datos / nombre, Bytes(kTabla));
    testing::internal::CaptureStderr();
    PonerScores();
    PonerScores();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(Fichero().string()), std::string::npos) << err;
    EXPECT_EQ(banco::Pantalla(), PaginaScores(kTabla));
    EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes(kTabla));

    BorrarTeclas();
    banco::Teclas({44, kEnter}, false);
    NuevoScore(900);
    EXPECT_EQ(banco::LeerFichero(datos / nombre), Bytes(kTabla));
    EXPECT_EQ(banco::LeerFichero(Fichero()),
              Bytes({{"Z", 900}, {"ANA", 500}, {"BEA", 400}, {"CARL", 300}, {"DAVID", 200}}));
  }
}

// --scores FILE: that table and no other, read and written.
TEST_F(Scores, ATableNamedForTheRunIsTheOnlyOneUsed) {
  const fs::path otra = dir / "otra.sco";
  banco::EscribirFichero(Fichero(), Bytes(kTabla));
  banco::EscribirFichero(datos / "zampi.sco", Bytes(kTabla));
  pc::SetPlayerFile("zampi.sco", otra.string());
  PonerScores();
  EXPECT_EQ(banco::Pantalla(), PaginaScores(std::vector<Fila>(5, {"ZUX SOFTW", 0})));
  banco::Teclas({44, kEnter}, false);
  NuevoScore(7);
  EXPECT_EQ(banco::LeerFichero(otra), Bytes({{"Z", 7}, kZux, kZux, kZux, kZux}));
  EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes(kTabla));
  EXPECT_EQ(banco::LeerFichero(datos / "zampi.sco"), Bytes(kTabla));
}

TEST_F(Scores, AHandEditedNegativeScoreShowsAsZero) {
  banco::EscribirFichero(Fichero(), Bytes({{"ANA", 500}, {"NEG", -1}, {"MIN", INT32_MIN}}));
  PonerScores();
  EXPECT_EQ(banco::Pantalla(),
            PaginaScores({{"ANA", 500}, {"NEG", 0}, {"MIN", 0}, {"ZUX SOFTW", 0}, {"ZUX SOFTW", 0}}));
}

TEST_F(Scores, ScorePageShowsTheTable) {
  // Before any save: nine-letter default names.
  testing::internal::CaptureStderr();
  PonerScores();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no score file is normal
  std::vector<Fila> defecto(5, {"ZUX SOFTW", 0});
  EXPECT_EQ(banco::Pantalla(), PaginaScores(defecto));
  EXPECT_EQ(pc::Retraces(), 64u + 33u);
  EXPECT_EQ(banco::Dac(), std::vector<uint8_t>(PalCiclo, PalCiclo + 768));

  // After the first save, the untaken rows hold the entry's own default.
  banco::Teclas({kEnter}, false);
  NuevoScore(12345);
  PonerScores();
  EXPECT_EQ(banco::Pantalla(), PaginaScores({{"", 12345}, kZux, kZux, kZux, kZux}));
}

// In English the screens speak English, each title centred where the
// Spanish one is, and nothing else changes: the same frames, the same keys
// typing the same name, the same file, its untaken rows "ZUX SOFT" as ever.
TEST_F(Scores, InEnglishTheEntryAndThePageSpeakEnglishAndKeepTheirRules) {
  idioma = INGLES;
  banco::Teclas({30, 57, 48, kEnter}, false);
  ASSERT_NO_THROW(NuevoScore(4321));
  EXPECT_EQ(pc::Retraces(), 64u + 33u);
  EXPECT_EQ(
      banco::Pantalla(),
      banco::Esperada(
          {{"NEW", 136, 15}, {"HIGH SCORE", 80, 35}, {Texto08(4321), 100, 65}, {"AB", 10, 100}}));
  EXPECT_EQ(banco::LeerFichero(Fichero()), Bytes({{"AB", 4321}, kZux, kZux, kZux, kZux}));

  Reiniciar();
  idioma = INGLES;
  PonerScores();
  EXPECT_EQ(pc::Retraces(), 64u + 33u);
  std::vector<Linea> l = {{"HIGH SCORES", 72, 15}};
  for (int i = 0; i < 5; ++i) {
    l.push_back({"ZUX SOFTW", 10, 50 + 20 * i});
    l.push_back({"00000000", 160, 50 + 20 * i});
  }
  EXPECT_EQ(banco::Pantalla(), banco::Esperada(l));
}

// The titles over the name entry and the score page stand centred on the
// screen, in the font's characters, above the rows they stand over, in
// either language.
TEST(LineasScores, TitlesCentredInTheFontsCharacters) {
  InitLetras();
  for (int16_t lengua : {ESPANOL, INGLES}) {
    idioma = lengua;
    int n = 0;
    // the name entry's score at row 65, the score page's rows from 50
    for (auto [l, debajo] : {std::pair{LineasNuevoScore(), 65}, std::pair{LineasPuntuaciones(), 50}})
      for (; l->texto; ++l, ++n) {
        EXPECT_EQ(2 * l->x + LongLetras(l->texto), 320) << l->texto;
        EXPECT_LE(l->y + 16, debajo) << l->texto;
        for (const char* c = l->texto; *c; ++c)
          EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || *c == ' ') << l->texto;
      }
    EXPECT_EQ(n, 3);
  }
  idioma = ESPANOL;
}

TEST(KeyToChar, DigitsAndCapitalsByScanCode) {
  std::string esperado(53, '\0');
  const std::pair<int, const char*> filas[] = {
      {2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
  for (const auto& f : filas)
    for (int i = 0; f.second[i]; ++i) esperado[f.first + i] = f.second[i];
  EXPECT_EQ(std::string(KeyToChar, 53), esperado);
}

}  // namespace
