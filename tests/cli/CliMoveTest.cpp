// pelto-cli mv: a rename that Rename.txt could not hold is refused before
// anything moves.

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

TEST(CliMove, RefusesARenameThatCannotBeRecordedAndMovesNothing) {
  TempDir dir;
  dir.Write("p\"->\"q.txt", "file\n");
  dir.Write("d\"->\"e/f.txt", "in a folder\n");
  dir.Write("plain.txt", "plain\n");
  ASSERT_EQ(RunCliIn(dir.Path(), {"add", "-A"}).Code, 0);
  ASSERT_EQ(RunCliIn(dir.Path(), {"commit", "-m", "first"}).Code, 0);

  for (const auto& [from, to] : {std::pair{"p\"->\"q.txt", "r.txt"}, {"d\"->\"e", "g"}}) {
    SCOPED_TRACE(from);
    const auto r = RunCliIn(dir.Path(), {"mv", from, to});
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("cannot be recorded"), std::string::npos) << r.Err;
    EXPECT_TRUE(dir.Exists(from));
    EXPECT_FALSE(dir.Exists(to));
    EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  }
  // The other way round the first separator is the right one.
  const auto r = RunCliIn(dir.Path(), {"mv", "plain.txt", "x\"->\"y.txt"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(dir.Read("x\"->\"y.txt"), "plain\n");
  EXPECT_EQ(RunCliIn(dir.Path(), {"status"}).Code, 0);
}

}  // namespace
}  // namespace pelto
