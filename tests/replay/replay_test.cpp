// The replay's header, the new row of a saved table, and the keys a poll
// hands over: what makes a replay play its run again exactly.
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/backend.h"
#include "replay/games.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/hooks.h"
#include "scores/fichero.h"

namespace {

std::string Tabla(const std::vector<std::pair<std::string, int32_t>>& filas) {
  std::string t;
  for (const auto& f : filas) {
    std::string fila(14, '\0');
    fila.replace(0, f.first.size(), f.first);
    for (int k = 0; k < 4; ++k)
      fila[10 + k] = static_cast<char>((static_cast<uint32_t>(f.second) >> (8 * k)) & 0xFF);
    t += fila;
  }
  return t;
}

TEST(Replay, HeaderReadsBackWhatItWrites) {
  pc::ReplayStart s;
  s.version = "1.2.3-g0abc";
  s.data = std::string(64, 'e');
  s.has_table = true;
  s.table = std::string("AB\0\xff\x7f", 5);
  s.has_keys = true;
  const uint16_t keys[4] = {32, 30, 17, 0xE050};
  std::copy(keys, keys + 4, s.keys);
  pc::ReplayStart back;
  std::string error;
  ASSERT_TRUE(pc::ReadReplayStart(pc::ReplayHeader(s) + "440 down 2\n# later\n", &back, &error))
      << error;
  EXPECT_EQ(back.version, s.version);
  EXPECT_EQ(back.data, s.data);
  EXPECT_TRUE(back.has_table);
  EXPECT_EQ(back.table, s.table);
  EXPECT_TRUE(back.has_keys);
  EXPECT_EQ(std::vector<uint16_t>(back.keys, back.keys + 4), std::vector<uint16_t>(keys, keys + 4));
  // A plain input script: nothing said, a fresh table and the game's keys.
  ASSERT_TRUE(pc::ReadReplayStart("# a comment\n440 down 2\n", &back, &error));
  EXPECT_TRUE(back.version.empty());
  EXPECT_FALSE(back.has_table);
  EXPECT_FALSE(back.has_keys);
}

TEST(Replay, MalformedHeaderLinesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"# basurix 1.0\n", "line 1: bad version line"},
      {"# basurix 1.0 dato abc\n", "line 1: bad version line"},
      {"\n# table 4c4\n", "line 2: bad table line"},
      {"# table zz\n", "line 1: bad table line"},
      {"# keys 77 75 72\n", "line 1: bad keys line"},
      {"# keys 77 75 72 0\n", "line 1: bad keys line"},
  };
  for (const auto& c : cases) {
    pc::ReplayStart s;
    std::string error;
    EXPECT_FALSE(pc::ReadReplayStart(c.first, &s, &error)) << c.first;
    EXPECT_EQ(error, c.second);
  }
}

TEST(Replay, TheNewRowIsTheOneTheScoreEntered) {
  // The rows as the game reads them: its main hands the platform the reader.
  pc::GameHooks hooks;
  hooks.read_table = LeerFilas;
  pc::SetGameHooks(hooks);
  const std::string antes =
      Tabla({{"ANA", 900}, {"BEA", 500}, {"CAR", 500}, {"DAN", 100}, {"EVA", 50}});
  struct Caso {
    std::string antes, despues, nombre;
    int32_t score;
  } casos[] = {
      {antes, Tabla({{"NUEVO", 1000}, {"ANA", 900}, {"BEA", 500}, {"CAR", 500}, {"DAN", 100}}),
       "NUEVO", 1000},
      {antes, Tabla({{"ANA", 900}, {"BEA", 500}, {"CAR", 500}, {"X", 500}, {"DAN", 100}}), "X",
       500},
      {antes, Tabla({{"ANA", 900}, {"BEA", 500}, {"CAR", 500}, {"DAN", 100}, {"", 60}}), "", 60},
      // Equal to the rows it pushed down: any of them is the new one.
      {antes, Tabla({{"ANA", 900}, {"BEA", 500}, {"BEA", 500}, {"CAR", 500}, {"DAN", 100}}), "BEA",
       500},
      {Tabla({{"Z", 7}, {"Z", 7}, {"Z", 7}, {"Z", 7}, {"Z", 7}}),
       Tabla({{"Z", 7}, {"Z", 7}, {"Z", 7}, {"Z", 7}, {"Z", 7}}), "Z", 7},
      // No file before: the name entry's default rows.
      {"",
       Tabla({{"PRIMERO", 40}, {"ZUX SOFT", 0}, {"ZUX SOFT", 0}, {"ZUX SOFT", 0}, {"ZUX SOFT", 0}}),
       "PRIMERO", 40},
  };
  for (const Caso& c : casos) {
    std::string nombre;
    int32_t score = -1;
    pc::NewRow(c.antes, c.despues, &nombre, &score);
    EXPECT_EQ(nombre, c.nombre);
    EXPECT_EQ(score, c.score) << c.nombre;
  }
  pc::SetGameHooks(pc::GameHooks());
}

std::vector<uint8_t> recibidos;
void Recibir(uint8_t b) { recibidos.push_back(b); }

// A poll hands over one key of the host's, and a replay gives that key the
// next retrace, which a script hands to the next poll.
TEST(Replay, APollHandsOverOneHostKeyAndTheReplayDatesItToTheNextRetrace) {
  pc::Reset();
  recibidos.clear();
  pc::SetKeyHandler(Recibir);
  pc::StartReplay(pc::ReplayStart());
  pc::WaitRetrace();
  pc::HostKeyByte(0x1E);
  pc::WaitRetrace();  // a wait takes all that waits
  for (uint8_t b : {0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x1C}) pc::HostKeyByte(b);
  std::vector<size_t> por_poll;
  for (int i = 0; i < 4; ++i) {
    pc::PollKeys();
    por_poll.push_back(recibidos.size());
  }
  EXPECT_EQ(por_poll, (std::vector<size_t>{2, 4, 6, 7}));
  EXPECT_EQ(pc::ReplayText(false), "2 down 30\n3 up 30\n3 down 0xE048\n3 up 0xE048\n3 down 28\n");
  pc::Reset();
}

}  // namespace
