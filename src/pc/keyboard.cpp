// The keyboard: bytes from the host wait here until the game's next retrace
// wait or key poll hands them to its handler, one at a time, as the
// keyboard's interrupt would.
#include <csignal>
#include <vector>

#include "pc/machine.h"
#include "pc/parts.h"
#include "pc/pc.h"

namespace pc {
namespace {

KeyHandler handler = nullptr;
std::vector<uint8_t> host_bytes;  // from the host, not yet delivered
// Set from a signal handler too.
volatile std::sig_atomic_t quit_requested = 0;
GameHooks game_hooks;  // the game's bound direction keys

}  // namespace

void SetKeyHandler(KeyHandler h) {
  handler = h;
  if (!h) host_bytes.clear();
}

void HostKeyByte(uint8_t byte) { host_bytes.push_back(byte); }
void HostQuit() { quit_requested = 1; }

void SetGameHooks(const GameHooks& hooks) { game_hooks = hooks; }
uint16_t BoundKey(int k) {
  return k >= 0 && k < 4 && game_hooks.keys[k] ? *game_hooks.keys[k] : 0;
}

bool KeyFeedOn() { return handler != nullptr; }
bool QuitRequested() { return quit_requested != 0; }

// Every byte the game receives, from the host or a script, goes into the
// record, so that replaying the record gives the same session.
void DeliverKeyByte(uint8_t byte) {
  if (!handler) return;
  RecordByte(byte);
  handler(byte);
}

bool DeliverHostBytes() {
  if (!handler || host_bytes.empty()) return false;
  std::vector<uint8_t> bytes;
  bytes.swap(host_bytes);
  for (uint8_t b : bytes) DeliverKeyByte(b);
  return true;
}

void ResetKeyboard() {
  handler = nullptr;
  host_bytes.clear();
  quit_requested = 0;
}

}  // namespace pc
