#include "backends/web/keymap.h"

namespace pc::web {
namespace {

constexpr uint16_t kExt = 0xE000;

// By physical position, as the window backend's table: the Spanish keyboard's
// keys sit where the US ones do, and KeyboardEvent.code names them by the US
// key at that place, so the codes land where the game's key names expect.
constexpr Key kKeys[] = {
    {"Escape", 1},
    {"Digit1", 2}, {"Digit2", 3}, {"Digit3", 4}, {"Digit4", 5}, {"Digit5", 6},
    {"Digit6", 7}, {"Digit7", 8}, {"Digit8", 9}, {"Digit9", 10}, {"Digit0", 11},
    {"Minus", 12}, {"Equal", 13}, {"Backspace", 14}, {"Tab", 15},
    {"KeyQ", 16}, {"KeyW", 17}, {"KeyE", 18}, {"KeyR", 19}, {"KeyT", 20},
    {"KeyY", 21}, {"KeyU", 22}, {"KeyI", 23}, {"KeyO", 24}, {"KeyP", 25},
    {"BracketLeft", 26}, {"BracketRight", 27}, {"Enter", 28}, {"ControlLeft", 29},
    {"KeyA", 30}, {"KeyS", 31}, {"KeyD", 32}, {"KeyF", 33}, {"KeyG", 34},
    {"KeyH", 35}, {"KeyJ", 36}, {"KeyK", 37}, {"KeyL", 38},
    {"Semicolon", 39}, {"Quote", 40}, {"Backquote", 41}, {"ShiftLeft", 42},
    // Also the key left of Enter on the ISO keyboards.
    {"Backslash", 43},
    {"KeyZ", 44}, {"KeyX", 45}, {"KeyC", 46}, {"KeyV", 47}, {"KeyB", 48},
    {"KeyN", 49}, {"KeyM", 50},
    {"Comma", 51}, {"Period", 52}, {"Slash", 53}, {"ShiftRight", 54},
    {"NumpadMultiply", 55}, {"AltLeft", 56}, {"Space", 57}, {"CapsLock", 58},
    {"F1", 59}, {"F2", 60}, {"F3", 61}, {"F4", 62}, {"F5", 63},
    {"F6", 64}, {"F7", 65}, {"F8", 66}, {"F9", 67}, {"F10", 68},
    {"NumLock", 69}, {"ScrollLock", 70},
    {"Numpad7", 71}, {"Numpad8", 72}, {"Numpad9", 73}, {"NumpadSubtract", 74},
    {"Numpad4", 75}, {"Numpad5", 76}, {"Numpad6", 77}, {"NumpadAdd", 78},
    {"Numpad1", 79}, {"Numpad2", 80}, {"Numpad3", 81},
    {"Numpad0", 82}, {"NumpadDecimal", 83},
    // The key sends 84 when pressed with Alt, as the window backend has it.
    {"PrintScreen", 84},
    {"IntlBackslash", 86}, {"F11", 87}, {"F12", 88},
    // The keys added beside the keypad send the keypad's codes after 0xE0.
    {"ArrowUp", kExt | 72}, {"ArrowLeft", kExt | 75},
    {"ArrowRight", kExt | 77}, {"ArrowDown", kExt | 80},
    {"Home", kExt | 71}, {"End", kExt | 79},
    {"PageUp", kExt | 73}, {"PageDown", kExt | 81},
    {"Insert", kExt | 82}, {"Delete", kExt | 83},
    {"ControlRight", kExt | 29}, {"AltRight", kExt | 56},
    {"NumpadEnter", kExt | 28}, {"NumpadDivide", kExt | 53},
};

}  // namespace

const Key* Keys(int* count) {
  *count = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
  return kKeys;
}

int StandardPadButton(int index) {
  // a b x y, the shoulders, the triggers, back start, the sticks' presses,
  // the d-pad's up down left right, the guide: SDL's numbers.
  static constexpr int8_t kSdl[] = {0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5};
  return index >= 0 && index < static_cast<int>(sizeof kSdl) ? kSdl[index] : -1;
}

}  // namespace pc::web
