// The page's gamepad: buttons press the window's table of keys, directions
// the keys the player has bound, and what a pad holds is always let go.
#include "pc/pad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "run/run.h"
#include "backends/web/pad.h"

namespace {

std::vector<uint8_t> received;
void Capture(uint8_t b) { received.push_back(b); }

// The bytes the pad's presses sent since the last look.
std::vector<uint8_t> Sent() {
  pc::WaitRetrace();  // headless: delivers what the host sent
  std::vector<uint8_t> out;
  out.swap(received);
  return out;
}

uint16_t bound[4] = {77, 75, 72, 80};  // right, left, up, down, as the game starts

// pc::Run hands the platform the game's bound keys; these games drive the pad.
int ButtonsAndBindings() {
  pc::SetKeyHandler(Capture);
  int count = 0;
  const pc::PadKey* keys = pc::DefaultPadKeys(&count);
  for (int i = 0; i < count; ++i) {
    pc::web::PadButton(i, true);
    pc::web::PadButton(i, false);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{static_cast<uint8_t>(keys[i].scan),
                                            static_cast<uint8_t>(keys[i].scan | 0x80)}))
        << keys[i].button;
  }
  // Directions press what is bound now, and let go of what they pressed even
  // when the key screen binds another key meanwhile.
  pc::web::PadDirection(1, true);
  bound[1] = 30;
  pc::web::PadDirection(1, false);
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{75, 75 | 0x80}));
  pc::web::PadDirection(1, true);
  pc::web::PadDirection(1, true);  // held already: no second press
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{30}));
  pc::web::PadReleaseAll();
  pc::web::PadReleaseAll();
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{30 | 0x80}));
  // Out of range: nothing.
  pc::web::PadButton(-1, true);
  pc::web::PadButton(count, true);
  pc::web::PadDirection(4, true);
  EXPECT_TRUE(Sent().empty());
  return 0;
}

// A button and a direction on the same key: it goes down with the first and
// up with the last.
int SharedKey() {
  pc::SetKeyHandler(Capture);
  int count = 0;
  const pc::PadKey* keys = pc::DefaultPadKeys(&count);
  int enter = -1;
  for (int i = 0; i < count; ++i)
    if (keys[i].scan == 28) enter = i;
  EXPECT_GE(enter, 0) << "no button presses ENTER";
  bound[3] = 28;
  pc::web::PadButton(enter, true);
  pc::web::PadDirection(3, true);
  pc::web::PadButton(enter, false);
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{28}));
  pc::web::PadDirection(3, false);
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{28 | 0x80}));
  return 0;
}

int RunGame(int (*game)()) {
  pc::Reset();
  received.clear();
  pc::GameHooks hooks;
  for (int k = 0; k < 4; ++k) hooks.keys[k] = &bound[k];
  char prog[] = "basurix", headless[] = "--headless";
  char* argv[] = {prog, headless, nullptr};
  int status = pc::Run(2, argv, game, hooks);
  pc::Reset();
  return status;
}

TEST(WebPad, ButtonsPressTheTableAndDirectionsTheBoundKeys) {
  EXPECT_EQ(RunGame(ButtonsAndBindings), 0);
}

TEST(WebPad, AKeyHeldTwiceGoesUpWithTheLastHolder) { EXPECT_EQ(RunGame(SharedKey), 0); }

}  // namespace
