// What the platform may reach of the game, handed over by the game's main
// (shell/ganchos.h fills it) and set once before the game starts: the bound
// direction keys, the cheat, the score table's reader, the language, the
// game's letters. Below the composition root: the machine, the pad, the
// settings and the replay tools read the game through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// The four direction keys the player has bound, right, left, up and down (a
// gamepad presses them; the settings remember them). Null: none.
struct GameHooks {
  uint16_t* keys[4] = {nullptr, nullptr, nullptr, nullptr};
  const int16_t* cheat = nullptr;  // the cheat mode is on (a replay's score then proves nothing)
  // Reads the rows of a score table file's bytes, as the game's name entry
  // does: the platform sees a game end when a name is saved, and which.
  void (*read_table)(const uint8_t* bytes, size_t n, char names[5][10],
                     int32_t scores[5]) = nullptr;
  // The game's language, set before the game starts: 0 its own Spanish
  // words, 1 English.
  int16_t* language = nullptr;
  // Draws `text` in the game's letters, as its screens do, from the font
  // sheet `sheet` onto a picture of palette indices 320 pixels wide, its
  // top left at (x, y); returns the width drawn. The platform's own words
  // (the window's pause notice, the theatre's bar) are written with it.
  int (*letters)(const char* text, const uint8_t* sheet, uint8_t* picture, int x, int y) = nullptr;
  // A program other than the game (basurix-paged) names itself: its --help,
  // and a command line without the game's own options.
  const char* program = nullptr;
  // The name typed so far while a name entry waits (null outside it), and
  // its table saved as it stands, the entry going on (false outside it).
  const char* (*name_entry)() = nullptr;
  bool (*keep_name)() = nullptr;
};

// What the hooks read from now on (pc::Run sets them from the game's main).
void SetGameHooks(const GameHooks& hooks);

// The bound direction key `k` (0 right, 1 left, 2 up, 3 down) as the game
// holds it now; 0 when the game gave none.
uint16_t BoundKey(int k);
// Binds direction key `k`, when the game gave its place.
void SetBoundKey(int k, uint16_t code);
bool CheatOn();
// The game's name entry, through its hooks: the name typed so far, or null
// when no entry waits; and the table saved with it, the entry going on.
const char* NameInEntry();
bool KeepNameSoFar();
// The rows of a score table file, as the game reads them; false when the
// game's main gave no reader.
bool ReadTableRows(const std::string& bytes, char names[5][10], int32_t scores[5]);
// `text` in the game's letters (GameHooks::letters); -1 when the game's
// main gave none.
int GameLetters(const char* text, const uint8_t* sheet, uint8_t* picture, int x, int y);

}  // namespace pc
