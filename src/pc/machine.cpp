// The machine's clock: every retrace wait and key poll of the game comes
// here, presents the frame through the backend, and hands over the keys due.
#include "pc/machine.h"

#include "pc/backend.h"
#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/keyboard.h"
#include "pc/output.h"
#include "pc/pad.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "pc/speaker.h"
#include "pc/steps.h"
#include "pc/vga.h"

namespace pc {
namespace {

Backend* backend = nullptr;
uint64_t retraces = 0;
uint64_t frame_limit = 0;
bool polling = false;   // inside a key poll, between two retraces
bool stopping = false;  // a Quit is on its way out
uint64_t stop_retrace = 0;
bool picture_due = true;
void (*retrace_listener)(uint64_t) = nullptr;
uint64_t shown_by_theatre = 0;  // the replay's frame a theatre shows, or 0

void PumpHost() {
  if (backend) backend->Pump();
  if (QuitRequested()) Stop();
}

// What the host sent and the script events due by now. The feed runs only
// while a handler is installed; until then the events wait.
void DeliverDue() {
  if (!KeyFeedOn()) return;
  DeliverHostBytes(false);
  DeliverDueEvents(retraces);
}

GameHooks game_hooks;  // what the game's main handed over

}  // namespace

Due due;

// ---- The game's hooks ---------------------------------------------------------
void SetGameHooks(const GameHooks& hooks) { game_hooks = hooks; }
uint16_t BoundKey(int k) { return k >= 0 && k < 4 && game_hooks.keys[k] ? *game_hooks.keys[k] : 0; }
void SetBoundKey(int k, uint16_t code) {
  if (k >= 0 && k < 4 && game_hooks.keys[k]) *game_hooks.keys[k] = code;
}
bool CheatOn() { return game_hooks.cheat && *game_hooks.cheat; }
const char* NameInEntry() { return game_hooks.name_entry ? game_hooks.name_entry() : nullptr; }
bool KeepNameSoFar() { return game_hooks.keep_name && game_hooks.keep_name(); }
bool ReadTableRows(const std::string& bytes, char names[5][10], int32_t scores[5]) {
  if (!game_hooks.read_table) return false;
  game_hooks.read_table(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), names,
                        scores);
  return true;
}

int GameLetters(const char* text, const uint8_t* sheet, uint8_t* picture, int x, int y) {
  return game_hooks.letters ? game_hooks.letters(text, sheet, picture, x, y) : -1;
}

Backend* CurrentBackend() { return backend; }
void SetBackend(Backend* b) { backend = b; }
void SetFrameLimit(uint64_t frames) { frame_limit = frames; }
void SetRetraceListener(void (*listener)(uint64_t)) { retrace_listener = listener; }
uint64_t Retraces() { return retraces; }
uint64_t DisplayedFrame(bool at_retrace) {
  return shown_by_theatre ? shown_by_theatre : retraces + (at_retrace ? 1 : 0);
}
void ShowingFrame(uint64_t frame) { shown_by_theatre = frame; }
uint64_t ReplayRetrace() { return retraces + (polling ? 1 : 0); }
bool Stopping() { return stopping; }
bool PictureDue() { return picture_due; }
void NoPictureDue() { picture_due = false; }
uint64_t StopRetrace() { return stop_retrace; }

void Stop() {
  StageEnd();
  stopping = true;
  stop_retrace = ReplayRetrace();
  throw Quit{};
}

void WaitRetrace() {
  if (backend) {
    ShowDisplay(backend);
    backend->WaitFrame();
    // The key screen binds its keys between retraces: a change is seen at
    // the first retrace after it, and kept for the next start.
    NoticeBoundKeys();
  }
  ++retraces;
  if (retraces >= due.screenshot) TakeScreenshots(retraces);
  if (retrace_listener) retrace_listener(retraces);
  StageRetrace(retraces);
  if (frame_limit && retraces >= frame_limit) Stop();
  PumpHost();
  if (due.host_bytes || retraces >= due.event) DeliverDue();
}

void PollKeys() {
  struct Polling {
    Polling() { polling = true; }
    ~Polling() { polling = false; }
  } during;
  PumpHost();
  if (backend) backend->Yield();
  if (!KeyFeedOn()) return;
  // One key of the host's a poll: a replay gives a poll one line of its
  // record, and so the game sees the same keys at the same polls.
  const bool host = DeliverHostBytes(true);
  if (DeliverDueEvents(retraces) || host) return;
  // Nothing due: a script gives its next event at once, since no retrace
  // will come while the game polls.
  if (!DeliverNextEvent() && !backend) Stop();  // headless, script over: no key will come
}

void Reset() {
  backend = nullptr;
  retraces = 0;
  frame_limit = 0;
  polling = stopping = false;
  stop_retrace = 0;
  picture_due = true;
  retrace_listener = nullptr;
  shown_by_theatre = 0;
  ResetVga();
  ResetKeyboard();
  ResetScript();
  ResetRecord();
  ResetTrace();
  ResetScreenshots();
  ResetSpeaker();
  ResetFiles();
  ResetSettings();
  SetPadMap(DefaultPadMap());
  ResetHostPads();
}

}  // namespace pc
