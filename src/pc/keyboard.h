// The keyboard's own side, for the platform (keyboard.cpp): the bytes from
// the host wait here until the game's next wait hands them to its handler.
#pragma once

#include <cstdint>

namespace pc {

bool KeyFeedOn();                   // a handler is installed
void DeliverKeyByte(uint8_t byte);  // to the handler, and into the record
// What the host sent (its first key only, when `one_key`); false when
// nothing was waiting.
bool DeliverHostBytes(bool one_key);
bool QuitRequested();
// Watching a replay: the host's keys go to `sink` (the theatre's controls),
// never to the game. nullptr: to the game again.
void SendHostKeysTo(void (*sink)(uint8_t byte));
void SendHostPointerTo(void (*sink)(int x, int y, bool held));  // the same for HostPointer
void ResetKeyboard();

}  // namespace pc
