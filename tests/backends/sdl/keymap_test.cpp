/*
 * Checks how SDL's physical keys turn into the PC keyboard's codes and then into the bytes sent
 * for a press or a release. ScanCode gives one number per key: 0 for none, a plain code from 1 to
 * 88, or 0xE000 plus such a code for keys sent with a prefix. KeyBytes spells a key out as zero,
 * one or two bytes. The tests go over the whole SDL range first, then known keys one by one, then
 * the bytes themselves.
 */
#include "backends/sdl/keymap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

using pc::sdl::KeyBytes;
using pc::sdl::ScanCode;

namespace {

// KeyBytes returns how many of the two bytes it filled; a key without a code gives 0 and so an
// empty vector.
std::vector<uint8_t> Bytes(SDL_Scancode key, bool pressed) {
  uint8_t b[2];
  int n = KeyBytes(key, pressed, b);
  return std::vector<uint8_t>(b, b + n);
}

// Every code of the key-name table but the unnamed 85 comes from some key, and
// each plain code from one physical key only (the ISO key beside Enter and the
// print/system-request key have two host names each).
TEST(KeyMap, EveryNamedCodeHasAKey) {
  std::map<uint16_t, std::vector<int>> plain;
  for (int k = 0; k < SDL_NUM_SCANCODES; ++k) {
    uint16_t c = ScanCode(static_cast<SDL_Scancode>(k));
    // Prefixed codes are kept out of the count because they share their low byte with plain ones:
    // the up arrow is 0xE048 and keypad 8 is 72, or 0x48.
    if (c && c < 0xE000) plain[c].push_back(k);
    if (c >= 0xE000) {
      EXPECT_GE(c & 0xFF, 1) << k;
      EXPECT_LE(c & 0xFF, 88) << k;
    }
  }
  for (int code = 1; code <= 88; ++code) {
    if (code == 85) {
      // Asked with count, since indexing the map would add an entry for 85 and upset the total
      // below.
      EXPECT_EQ(plain.count(code), 0u);
      continue;
    }
    ASSERT_EQ(plain.count(code), 1u) << "no key sends " << code;
    size_t allowed = (code == 43 || code == 84) ? 2 : 1;
    EXPECT_EQ(plain[code].size(), allowed) << "code " << code;
  }
  // The 88 codes less the unnamed one. This also catches a plain code above 88, which the loop
  // never looks at.
  EXPECT_EQ(plain.size(), 87u);
}

TEST(KeyMap, KeysByPosition) {
  // Plain codes are written in decimal, prefixed ones in hexadecimal so that the 0xE0 shows; 0
  // marks keys that send nothing.
  struct Case {
    SDL_Scancode key;
    uint16_t code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_2, 3},            {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_MINUS, 12},       {SDL_SCANCODE_EQUALS, 13},
      {SDL_SCANCODE_BACKSPACE, 14},   {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_P, 25},           {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_LCTRL, 29},       {SDL_SCANCODE_K, 37},
      {SDL_SCANCODE_SEMICOLON, 39},   {SDL_SCANCODE_APOSTROPHE, 40},
      {SDL_SCANCODE_GRAVE, 41},       {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_BACKSLASH, 43},   {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_SLASH, 53},       {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_SPACE, 57},       {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F5, 63},          {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_KP_8, 72},        {SDL_SCANCODE_KP_4, 75},
      {SDL_SCANCODE_KP_6, 77},        {SDL_SCANCODE_KP_2, 80},
      {SDL_SCANCODE_KP_PERIOD, 83},   {SDL_SCANCODE_NONUSBACKSLASH, 86},
      {SDL_SCANCODE_F11, 87},         {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_UP, 0xE048},      {SDL_SCANCODE_LEFT, 0xE04B},
      {SDL_SCANCODE_RIGHT, 0xE04D},   {SDL_SCANCODE_DOWN, 0xE050},
      {SDL_SCANCODE_HOME, 0xE047},    {SDL_SCANCODE_END, 0xE04F},
      {SDL_SCANCODE_PAGEUP, 0xE049},  {SDL_SCANCODE_PAGEDOWN, 0xE051},
      {SDL_SCANCODE_INSERT, 0xE052},  {SDL_SCANCODE_DELETE, 0xE053},
      {SDL_SCANCODE_RCTRL, 0xE01D},   {SDL_SCANCODE_RALT, 0xE038},
      {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_KP_DIVIDE, 0xE035},
      {SDL_SCANCODE_F13, 0},          {SDL_SCANCODE_LGUI, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanCode(c.key), c.code) << "SDL scancode " << c.key;
}

// A release is the press code with its top bit set, and the prefix goes before it unchanged: F12
// is 88, or 0x58, and is let go as 0xD8; the up arrow's 0x48 becomes 0xE0 0xC8.
TEST(KeyMap, MakeBreakAndPrefix) {
  EXPECT_EQ(Bytes(SDL_SCANCODE_ESCAPE, true), (std::vector<uint8_t>{0x01}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_ESCAPE, false), (std::vector<uint8_t>{0x81}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_F12, false), (std::vector<uint8_t>{0xD8}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_UP, true), (std::vector<uint8_t>{0xE0, 0x48}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_UP, false), (std::vector<uint8_t>{0xE0, 0xC8}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_KP_8, true), (std::vector<uint8_t>{0x48}));
  EXPECT_EQ(Bytes(SDL_SCANCODE_RALT, false), (std::vector<uint8_t>{0xE0, 0xB8}));
  EXPECT_TRUE(Bytes(SDL_SCANCODE_F13, true).empty());
  EXPECT_TRUE(Bytes(SDL_SCANCODE_UNKNOWN, true).empty());
  // Numbers just outside SDL's range, at either end, must give no bytes as well.
  EXPECT_TRUE(Bytes(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), true).empty());
  EXPECT_TRUE(Bytes(static_cast<SDL_Scancode>(-1), false).empty());
}

}  // namespace
