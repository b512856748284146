// The base below the game and the platform: hex both ways, and the
// directories a program's files and a player's are found in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/dirs.h"
#include "base/hex.h"

namespace {

TEST(Hex, BytesAndDigitsBothWays) {
  std::string out;
  const unsigned char bytes[] = {0x00, 0x09, 0xA5, 0xFF};
  base::AppendHex(&out, bytes, sizeof bytes);
  EXPECT_EQ(out, "0009a5ff");
  out.clear();
  base::AppendHex(&out, bytes, sizeof bytes, true);
  EXPECT_EQ(out, "0009A5FF");
  char two[2];
  EXPECT_EQ(base::HexByte(two, 0x3C), two + 2);
  EXPECT_EQ(std::string(two, 2), "3c");
  // Every byte comes back from its digits, in either case.
  for (int b = 0; b < 256; ++b)
    for (bool upper : {false, true}) {
      base::HexByte(two, static_cast<unsigned char>(b), upper);
      EXPECT_EQ(base::HexValue(two[0]) * 16 + base::HexValue(two[1]), b);
    }
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_EQ(base::HexValue(c), -1) << c;
}

// Sets an environment variable for one test, or unsets it (nullptr), and
// puts back what was there.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(Dirs, XdgDirectoriesAndTheirFallbacks) {
  struct Case {
    const char* home;
    const char* xdg_data;
    const char* xdg_config;
    const char* data;
    const char* config;
  } cases[] = {
      {"/h", nullptr, nullptr, "/h/.local/share/basurix", "/h/.config/basurix"},
      {"/h", "/d", "/c", "/d/basurix", "/c/basurix"},
      // A relative XDG directory is not taken.
      {"/h", "rel", "", "/h/.local/share/basurix", "/h/.config/basurix"},
      {nullptr, "/d", nullptr, "/d/basurix", ""},
      {"", nullptr, nullptr, "", ""},
      {"rel", nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    Env home("HOME", c.home), data("XDG_DATA_HOME", c.xdg_data),
        config("XDG_CONFIG_HOME", c.xdg_config);
    EXPECT_EQ(base::DataHome(), c.data) << (c.home ? c.home : "(no HOME)");
    EXPECT_EQ(base::ConfigHome(), c.config) << (c.home ? c.home : "(no HOME)");
  }
}

TEST(Dirs, ProgramDirHoldsThisProgram) {
  const std::string dir = base::ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir[0], '/');
  EXPECT_NE(dir.back(), '/');
  const std::string self = dir + "/test_base";
  EXPECT_EQ(access(self.c_str(), X_OK), 0) << self;
}

}  // namespace
