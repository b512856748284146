#include "pc/pad.h"

namespace pc {
namespace {

constexpr PadKey kDefault[] = {
    {"a", 2},       // 1: start a game
    {"b", 28},      // ENTER: the end of the name entry
    {"x", 3},       // 2: the key screen
    {"y", 63},      // F5: sound off and on
    {"start", 59},  // F1: pause
    {"back", 1},    // ESC: abandon, or leave the menu
};

}  // namespace

const PadKey* DefaultPadKeys(int* count) {
  *count = static_cast<int>(sizeof kDefault / sizeof kDefault[0]);
  return kDefault;
}

}  // namespace pc
