// A gamepad as key presses: the d-pad and the stick press whatever direction
// keys are bound, the buttons the mapped keys, and every release is the key
// that was pressed.
#include "pc/pad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

std::vector<uint8_t> sent;
void Emit(uint8_t b) { sent.push_back(b); }

// Right, left, up, down as the game holds them.
uint16_t bound[4];

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Reset();
    sent.clear();
    const uint16_t wasd[4] = {32, 30, 17, 31};  // D A W S
    std::memcpy(bound, wasd, sizeof bound);
    pc::GameHooks hooks;
    for (int k = 0; k < 4; ++k) hooks.keys[k] = &bound[k];
    pc::SetGameHooks(hooks);
  }
  void TearDown() override {
    pc::SetGameHooks(pc::GameHooks());
    pc::Reset();
  }
  static int B(const char* name) { return pc::PadButtonNamed(name, std::strlen(name)); }
  static int A(const char* name) { return pc::PadAxisNamed(name, std::strlen(name)); }
  // What the pad has sent since the last call.
  static std::vector<uint8_t> Taken() {
    std::vector<uint8_t> v;
    v.swap(sent);
    return v;
  }
  using Bytes = std::vector<uint8_t>;
  pc::Pad pad_{Emit};
};

TEST_F(PadTest, DpadPressesTheBoundKeysAndReleasesWhatItPressed) {
  pad_.Button(B("dpright"), true);
  pad_.Button(B("dpup"), true);
  EXPECT_EQ(Taken(), (Bytes{32, 17}));
  bound[0] = 77;  // the key screen binds right again while the d-pad holds it
  pad_.Button(B("dpright"), false);
  EXPECT_EQ(Taken(), (Bytes{32 | 0x80}));
  pad_.Button(B("dpright"), true);
  pad_.Button(B("dpright"), true);  // no second press without a release
  EXPECT_EQ(Taken(), (Bytes{77}));
  pad_.ReleaseAll();  // unplugged: nothing stays down
  EXPECT_EQ(Taken(), (Bytes{77 | 0x80, 17 | 0x80}));
}

TEST_F(PadTest, StickHasADeadZoneAndLetsGoLaterThanItPresses) {
  const int x = A("leftx"), y = A("lefty");
  struct Step {
    int axis, value;
    Bytes want;
  } steps[] = {
      {x, 16000, {}},               // inside the dead zone
      {x, 20000, {32}},             // past half: right
      {x, 12000, {}},               // between the two thresholds: still right
      {x, 10000, {32 | 0x80}},      // below a third: released
      {x, -32768, {30}},            // left, at the very end
      {y, -20000, {17}},            // and up, a diagonal
      {y, 20000, {17 | 0x80, 31}},  // straight through to down
      {x, 0, {30 | 0x80}},
      {A("rightx"), 32767, {}},  // the other stick and the triggers press nothing
      {A("lefttrigger"), 32767, {}},
  };
  for (const Step& s : steps) {
    pad_.Axis(s.axis, s.value);
    EXPECT_EQ(Taken(), s.want) << pc::PadAxisName(s.axis) << " " << s.value;
  }
}

TEST_F(PadTest, DpadAndStickShareTheirKeyUntilBothLetGo) {
  pad_.Button(B("dpleft"), true);
  pad_.Axis(A("leftx"), -30000);
  pad_.Button(B("dpleft"), false);
  EXPECT_EQ(Taken(), (Bytes{30}));
  pad_.Axis(A("leftx"), 0);
  EXPECT_EQ(Taken(), (Bytes{30 | 0x80}));
}

TEST_F(PadTest, ButtonsPressTheirMappedKeys) {
  pc::PadMap map = pc::DefaultPadMap();
  map.scan[B("leftshoulder")] = 0xE048;  // an extended key
  map.scan[B("y")] = 0;                  // nothing
  map.scan[B("x")] = 32;                 // the same key as right
  pc::SetPadMap(map);
  pad_.Button(B("a"), true);
  pad_.Button(B("a"), false);
  pad_.Button(B("start"), true);
  pad_.Button(B("start"), false);
  pad_.Button(B("back"), false);  // a release without a press
  pad_.Button(B("y"), true);
  pad_.Button(B("guide"), true);  // unmapped
  pad_.Button(B("leftshoulder"), true);
  pad_.Button(B("leftshoulder"), false);
  EXPECT_EQ(Taken(), (Bytes{2, 2 | 0x80, 59, 59 | 0x80, 0xE0, 0x48, 0xE0, 0x48 | 0x80}));
  // A key held by a button and by the d-pad is released when both let go.
  pad_.Button(B("x"), true);
  pad_.Button(B("dpright"), true);
  pad_.Button(B("x"), false);
  EXPECT_EQ(Taken(), (Bytes{32}));
  pad_.Button(B("dpright"), false);
  EXPECT_EQ(Taken(), (Bytes{32 | 0x80}));
}

TEST_F(PadTest, DefaultMappingIsTheSharedTable) {
  int n = 0;
  const pc::PadKey* keys = pc::DefaultPadKeys(&n);
  const pc::PadMap map = pc::DefaultPadMap();
  int mapped = 0;
  for (int b = 0; b < pc::kPadButtons; ++b) mapped += map.scan[b] != 0;
  EXPECT_EQ(mapped, n);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(map.scan[B(keys[i].button)], keys[i].scan) << keys[i].button;
  EXPECT_EQ(B("nosuch"), -1);
  EXPECT_EQ(B("dp"), -1);  // a name is matched whole
  EXPECT_EQ(pc::PadButtonName(pc::kPadButtons), nullptr);
}

}  // namespace
