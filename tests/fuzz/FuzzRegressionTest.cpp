// Every input the fuzzers found a fault with, and every seed, replayed
// through the fuzz targets in the ordinary build: a fault once fixed stays
// fixed without a fuzzer at hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FuzzSupport.h"
#include "platform/Files.h"

namespace pelto {

namespace fuzz {
// Test names and messages show the target by its name.
void PrintTo(const Target& target, std::ostream* os) {
  *os << target.Name;
}
}  // namespace fuzz

namespace {

const std::string kFuzzDir = PELTO_FUZZ_DIR;

std::vector<std::string> InputsOf(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : platform::ListDirectory(folder))
    if (!e.Info.IsDirectory && e.Name[0] != '.') files.push_back(folder + "/" + e.Name);
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {
 protected:
  void SetUp() override { fuzz::SetThrowOnFailure(true); }
  void TearDown() override { fuzz::SetThrowOnFailure(false); }

  void Replay(const std::string& kind) {
    for (const std::string& path : InputsOf(kFuzzDir + "/" + kind + "/" + GetParam().Name)) {
      SCOPED_TRACE(path);
      const std::string data = platform::ReadFile(path);
      try {
        GetParam().Run(data);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
};

TEST_P(FuzzReplay, RegressionInputs) {
  Replay("regressions");
}

TEST_P(FuzzReplay, SeedCorpus) {
  EXPECT_FALSE(InputsOf(kFuzzDir + "/corpus/" + GetParam().Name).empty())
      << "every target has seeds";
  Replay("corpus");
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzz::Targets()),
                         [](const testing::TestParamInfo<fuzz::Target>& target) {
                           return std::string(target.param.Name);
                         });

// A folder of inputs for a target that does not exist would never run.
TEST(FuzzReplay, EveryFolderBelongsToATarget) {
  for (const char* kind : {"corpus", "regressions"}) {
    for (const auto& e : platform::ListDirectory(kFuzzDir + "/" + kind)) {
      if (e.Info.IsDirectory) {
        EXPECT_NE(fuzz::FindTarget(e.Name), nullptr) << kind << "/" << e.Name;
      }
    }
  }
}

// The check the targets rely on does stop at a broken invariant.
TEST(FuzzReplay, ABrokenInvariantFails) {
  fuzz::SetThrowOnFailure(true);
  EXPECT_THROW(FUZZ_CHECK(1 + 1 == 3, "arithmetic"), fuzz::EInvariant);
  fuzz::SetThrowOnFailure(false);
}

}  // namespace
}  // namespace pelto
