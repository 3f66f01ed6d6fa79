#include <gtest/gtest.h>

#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

class CliDiff : public ::testing::Test {
 protected:
  void SetUp() override {
    wc.Write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    wc.Write("b.bin", "\x01");
    wc.CommitAll("base");
    wc.Write("a.txt", "one\n2wo\nthree\nfive\nsix\n");
    wc.Write("b.bin", "\x02");
  }
  WorkingCopy wc;
};

TEST_F(CliDiff, InlineRowsWithTheNewLineNumbers) {
  EXPECT_EQ(wc.Ok({"diff", "a.txt"}).Out,
            "  1   one\n"
            "    - two\n"
            "  2 + 2wo\n"
            "  3   three\n"
            "    - four\n"
            "  4   five\n"
            "  5 + six\n");
}

TEST_F(CliDiff, SideBySideWithCharacterMarkers) {
  // Two columns of (47 - 3) / 2 characters.
  EXPECT_EQ(wc.Ok({"diff", "--side-by-side", "--width", "47", "a.txt"}).Out,
            " 1   one               |  1   one              \n"
            " 2 * [-t-]wo           |  2 * {+2+}wo          \n"
            " 3   three             |  3   three            \n"
            " 4 - four              |                       \n"
            " 5   five              |  4   five             \n"
            "                       |  5 + six              \n");
}

TEST_F(CliDiff, StagedRowsBinaryFilesAndErrors) {
  wc.Ok({"add", "a.txt"});
  EXPECT_NE(wc.Ok({"diff", "--staged", "a.txt"}).Out.find("- four"), std::string::npos);
  EXPECT_EQ(wc.Ok({"diff", "b.bin"}).Out, "Binary file b.bin: no lines to compare.\n");
  EXPECT_EQ(wc.Fails({"diff", "a.txt"}), "'a.txt' has no unstaged change");
  wc.Write("new.txt", "n1\nn2\n");
  EXPECT_EQ(wc.Ok({"diff", "new.txt"}).Out, "  1   n1\n  2   n2\n");
}

}  // namespace
}  // namespace pelto
