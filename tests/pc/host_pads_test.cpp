// The host's pads (the window's and the page's gamepads, the page's touch
// d-pad): each pad's raw buttons and axes go to a Pad of its own in the
// machine, which presses the keys as the host's, with this run's mapping and
// the bound direction keys; a pad that goes lets go of what it held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/backend.h"
#include "pc/hooks.h"
#include "pc/machine.h"
#include "pc/pad.h"
#include "run/run.h"

namespace {

std::vector<uint8_t> received;
void Capture(uint8_t b) { received.push_back(b); }

// The bytes the pads' presses sent since the last look.
std::vector<uint8_t> Sent() {
  pc::WaitRetrace();  // headless: delivers what the host sent
  std::vector<uint8_t> out;
  out.swap(received);
  return out;
}

int B(const char* name) { return pc::PadButtonNamed(name, std::strlen(name)); }
int A(const char* name) { return pc::PadAxisNamed(name, std::strlen(name)); }
using Bytes = std::vector<uint8_t>;

uint16_t bound[4] = {77, 75, 72, 80};  // right, left, up, down, as the game starts

int PadsOfTheirOwn() {
  pc::SetKeyHandler(Capture);
  // Two pads steer the same key: it goes down with the first and up with
  // the last, and each pad lets go of what it pressed itself.
  pc::HostPadButton(0, B("dpleft"), true);
  pc::HostPadAxis(7, A("leftx"), -32768);
  EXPECT_EQ(Sent(), Bytes{75});
  pc::HostPadButton(0, B("dpleft"), false);
  EXPECT_TRUE(Sent().empty());
  pc::HostPadAxis(7, A("leftx"), 0);
  EXPECT_EQ(Sent(), (Bytes{75 | 0x80}));
  // The stick's thresholds are the Pad's: pressed past kStickPress, held
  // down to kStickRelease.
  pc::HostPadAxis(0, A("lefty"), pc::Pad::kStickPress);
  EXPECT_TRUE(Sent().empty());
  pc::HostPadAxis(0, A("lefty"), pc::Pad::kStickPress + 1);
  EXPECT_EQ(Sent(), Bytes{80});
  pc::HostPadAxis(0, A("lefty"), pc::Pad::kStickRelease);
  EXPECT_TRUE(Sent().empty());
  pc::HostPadAxis(0, A("lefty"), pc::Pad::kStickRelease - 1);
  EXPECT_EQ(Sent(), Bytes{80 | 0x80});
  // A pad that goes lets go of everything it held, once; its id is new
  // again afterwards.
  pc::HostPadButton(3, B("start"), true);
  pc::HostPadButton(3, B("dpup"), true);
  EXPECT_EQ(Sent(), (Bytes{59, 72}));
  pc::HostPadGone(3);
  pc::HostPadGone(3);
  EXPECT_EQ(Sent(), (Bytes{59 | 0x80, 72 | 0x80}));
  pc::HostPadButton(3, B("start"), false);
  EXPECT_TRUE(Sent().empty());
  return 0;
}

// The settings' mapping holds for the host's pads, and the d-pad presses
// the keys bound now (the touch d-pad is such a pad on the page).
int MappingAndBindings() {
  pc::SetKeyHandler(Capture);
  pc::PadMap map = pc::DefaultPadMap();
  map.scan[B("a")] = 57;  // SPACE
  pc::SetPadMap(map);
  pc::HostPadButton(1, B("a"), true);
  pc::HostPadButton(1, B("a"), false);
  EXPECT_EQ(Sent(), (Bytes{57, 57 | 0x80}));
  pc::HostPadButton(4, B("dpright"), true);
  bound[0] = 32;  // the key screen binds another key meanwhile
  pc::HostPadButton(4, B("dpright"), false);
  pc::HostPadButton(4, B("dpright"), true);
  EXPECT_EQ(Sent(), (Bytes{77, 77 | 0x80, 32}));
  bound[0] = 77;
  return 0;
}

// Eight pads are heard at once; one more is not, until one goes.
int EightAtOnce() {
  pc::SetKeyHandler(Capture);
  for (int id = 10; id < 18; ++id) pc::HostPadButton(id, B("a"), true);
  pc::HostPadButton(18, B("b"), true);
  EXPECT_EQ(Sent(), Bytes{2});
  pc::HostPadGone(10);
  pc::HostPadButton(18, B("b"), false);
  pc::HostPadButton(18, B("b"), true);
  EXPECT_EQ(Sent(), Bytes{28});
  for (int id = 11; id <= 18; ++id) pc::HostPadGone(id);
  EXPECT_EQ(Sent(), (Bytes{2 | 0x80, 28 | 0x80}));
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

TEST(HostPads, EachPadHoldsItsOwnAndLetsGoWhenItGoes) { EXPECT_EQ(RunGame(PadsOfTheirOwn), 0); }

TEST(HostPads, TheRunsMappingAndTheBoundKeys) { EXPECT_EQ(RunGame(MappingAndBindings), 0); }

TEST(HostPads, EightAreHeardAtOnce) { EXPECT_EQ(RunGame(EightAtOnce), 0); }

}  // namespace
