// The keyboard: bytes from the host wait here until the game's next retrace
// wait or key poll hands them to its handler, one at a time, as the
// keyboard's interrupt would.
#include "pc/keyboard.h"

#include <csignal>
#include <cstddef>
#include <vector>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/steps.h"

namespace pc {
namespace {

KeyHandler handler = nullptr;
std::vector<uint8_t> host_bytes;  // from the host, not yet delivered
// Set from a signal handler too.
volatile std::sig_atomic_t quit_requested = 0;
void (*host_sink)(uint8_t) = nullptr;  // watching a replay: the theatre's
void (*pointer_sink)(int, int, bool) = nullptr;

}  // namespace

void SetKeyHandler(KeyHandler h) {
  handler = h;
  if (!h) host_bytes.clear();
  due.host_bytes = !host_bytes.empty();
}

void HostKeyByte(uint8_t byte) {
  if (host_sink) {
    host_sink(byte);
  } else {
    host_bytes.push_back(byte);
    due.host_bytes = true;
  }
}
void SendHostKeysTo(void (*sink)(uint8_t)) { host_sink = sink; }
void HostPointer(int x, int y, bool held) {
  if (pointer_sink) pointer_sink(x, y, held);
}
void SendHostPointerTo(void (*sink)(int x, int y, bool held)) { pointer_sink = sink; }
void HostQuit() { quit_requested = 1; }

bool KeyFeedOn() { return handler != nullptr; }
bool QuitRequested() { return quit_requested != 0; }

// Every byte the game receives, from the host or a script, goes into the
// record, so that replaying the record gives the same session.
void DeliverKeyByte(uint8_t byte) {
  if (!handler) return;
  RecordByte(byte);
  handler(byte);
}

bool DeliverHostBytes(bool one_key) {
  if (!handler || host_bytes.empty()) return false;
  std::vector<uint8_t> bytes;
  if (one_key) {
    // A key is its byte, after the 0xE0 prefix when it has one.
    size_t n = 1;
    while (n < host_bytes.size() && host_bytes[n - 1] == 0xE0) ++n;
    bytes.assign(host_bytes.begin(), host_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    host_bytes.erase(host_bytes.begin(), host_bytes.begin() + static_cast<std::ptrdiff_t>(n));
  } else {
    bytes.swap(host_bytes);
  }
  due.host_bytes = !host_bytes.empty();
  for (uint8_t b : bytes) DeliverKeyByte(b);
  return true;
}

void ResetKeyboard() {
  host_sink = nullptr;
  pointer_sink = nullptr;
  handler = nullptr;
  host_bytes.clear();
  due.host_bytes = false;
  quit_requested = 0;
}

}  // namespace pc
