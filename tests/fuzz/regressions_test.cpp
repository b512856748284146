// Every kept input of every fuzz target, through the same entry as the fuzz
// program: the seeds of fuzz/corpus/<target>/ and the inputs that once found
// a fault, fuzz/regressions/<target>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz.h"

namespace {

namespace fs = std::filesystem;
// Replays stored input files through the fuzz targets as ordinary parameterized tests, one per
// target name. TargetNames supplies the parameters, Files lists a target's folders, and each
// file's bytes go to the target's run function. A separate test holds the folders on disk and the
// list of targets to the same names.
const fs::path kFuzz = fs::path(BASURIX_SOURCE_DIR) / "fuzz";

// A folder that cannot be opened gives an empty list, because the error goes to ec; targets
// without regressions rely on this. Sorting fixes the order, which directory iteration leaves
// open.
std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const fuzz::Target& t : fuzz::Targets()) names.push_back(t.name);
  return names;
}

class KeptInputs : public ::testing::TestWithParam<std::string> {};

TEST_P(KeptInputs, PassEveryCheckOfTheirTarget) {
  const fuzz::Target* target = fuzz::FindTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const std::vector<fs::path> seeds = Files(kFuzz / "corpus" / GetParam());
  EXPECT_FALSE(seeds.empty()) << "no seeds in " << (kFuzz / "corpus" / GetParam());
  std::vector<fs::path> inputs = seeds;
  for (const fs::path& p : Files(kFuzz / "regressions" / GetParam())) inputs.push_back(p);
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    try {
      target->run(bytes.data(), bytes.size());
    } catch (const fuzz::Failure& f) {
      ADD_FAILURE() << p << ": " << f.what();
    }
  }
}

// The target's name becomes part of the test's name, so it must be unique and hold only characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The fuzz build makes one program for each folder of seeds.
TEST(FuzzTargets, EachHasItsFolderOfSeedsAndEachFolderATarget) {
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(kFuzz / "corpus"))
    if (e.is_directory()) folders.insert(e.path().filename().string());
  const std::vector<std::string> names = TargetNames();
  // Set equality catches both a target without a folder and a folder without a target.
  EXPECT_EQ(folders, std::set<std::string>(names.begin(), names.end()));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kFuzz / "regressions", ec))
    EXPECT_NE(fuzz::FindTarget(e.path().filename().string()), nullptr)
        << "regression cases of no target: " << e.path();
}

}  // namespace
