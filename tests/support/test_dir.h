// The running test's own directory, made afresh under the test program's
// temporary directory (which the hermetic main makes and removes).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_dir {

// `prefix` + the test's name: empty, whatever an earlier run left there.
inline std::string Fresh(const std::string& prefix) {
  const std::string dir =
      ::testing::TempDir() + prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace test_dir
