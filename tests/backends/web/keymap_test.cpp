// The page's key table against the window's: a player presses the same keys
// in both, so the same set-1 codes must come out; and the page's gamepads
// reach the window's Pad as the same buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "backends/sdl/keymap.h"
#include "backends/web/keymap.h"
#include "pc/pad.h"

namespace {

std::map<uint16_t, std::set<std::string>> WebCodes() {
  std::map<uint16_t, std::set<std::string>> codes;
  int n = 0;
  const pc::web::Key* keys = pc::web::Keys(&n);
  for (int i = 0; i < n; ++i) codes[keys[i].scan].insert(keys[i].code);
  return codes;
}

TEST(WebKeyMap, SameCodesAsTheWindow) {
  std::set<uint16_t> window;
  for (int k = 0; k < SDL_NUM_SCANCODES; ++k)
    if (uint16_t c = pc::sdl::ScanCode(static_cast<SDL_Scancode>(k))) window.insert(c);
  std::set<uint16_t> page;
  for (const auto& [scan, names] : WebCodes()) page.insert(scan);
  for (uint16_t c : window) EXPECT_TRUE(page.count(c)) << "no page key sends 0x" << std::hex << c;
  for (uint16_t c : page) EXPECT_TRUE(window.count(c)) << "no window key sends 0x" << std::hex << c;
}

// One browser key for each code, each browser key once, and the keys that
// the game and the page's line of keys name where they belong.
TEST(WebKeyMap, OneKeyPerCode) {
  std::set<std::string> seen;
  int n = 0;
  const pc::web::Key* keys = pc::web::Keys(&n);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(seen.insert(keys[i].code).second) << keys[i].code << " twice";
  for (const auto& [scan, names] : WebCodes())
    EXPECT_EQ(names.size(), 1u) << "code 0x" << std::hex << scan << " from " << *names.begin() << " and more";
  const std::map<std::string, uint16_t> game = {
      {"Escape", 1},  {"Digit1", 2},       {"Digit2", 3},        {"Enter", 28},
      {"KeyK", 37},   {"KeyM", 50},        {"KeyP", 25},         {"Space", 57},
      {"F1", 59},     {"F5", 63},          {"ArrowUp", 0xE048},  {"ArrowLeft", 0xE04B},
      {"ArrowRight", 0xE04D},              {"ArrowDown", 0xE050}};
  std::map<std::string, uint16_t> table;
  for (int i = 0; i < n; ++i) table[keys[i].code] = keys[i].scan;
  for (const auto& [code, scan] : game) EXPECT_EQ(table[code], scan) << code;
}

// The Gamepad API's standard layout, button by button, named as SDL names
// the same buttons; its triggers are axes in SDL, so no button of the Pad's.
TEST(WebKeyMap, StandardGamepadButtonsAreThePadsOfTheSameName) {
  const char* standard[] = {"a",           "b",          "x",          "y",    "leftshoulder",
                            "rightshoulder", "lefttrigger", "righttrigger", "back", "start",
                            "leftstick",   "rightstick", "dpup",       "dpdown", "dpleft",
                            "dpright",     "guide"};
  for (int i = 0; i < 17; ++i)
    EXPECT_EQ(pc::web::StandardPadButton(i), pc::PadButtonNamed(standard[i], std::strlen(standard[i])))
        << standard[i];
  EXPECT_EQ(pc::web::StandardPadButton(-1), -1);
  EXPECT_EQ(pc::web::StandardPadButton(17), -1);
}

}  // namespace
