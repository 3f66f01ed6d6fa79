// pelto-cli mv: a rename that Rename.txt could not hold is refused before
// anything moves.

#include <gtest/gtest.h>

#include "engine/uPeltoVerify.h"
#include "support/TestSupport.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

// The names hold the text "->" between quotes, the same as the separator in Rename.txt lines (as
// in "a.txt"->"b.txt" below), so moving them away is refused, for a file and for a folder.
TEST(CliMove, RefusesARenameThatCannotBeRecordedAndMovesNothing) {
  TempDir dir;
  // TempDir is used instead of WorkingCopy so that the repository is made only through the CLI.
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
    // No Rename.txt exists afterwards, so the refusal happened before any rename was recorded.
    EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  }
  // The other way round the first separator is the right one.
  const auto r = RunCliIn(dir.Path(), {"mv", "plain.txt", "x\"->\"y.txt"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(dir.Read("x\"->\"y.txt"), "plain\n");
  // status still succeeds after the move, which shows the recorded line reads back.
  EXPECT_EQ(RunCliIn(dir.Path(), {"status"}).Code, 0);
}

// Two lines of Rename.txt rename different files onto b.txt; status only warns, while staging is
// refused.
TEST(CliMove, TwoPendingRenamesOntoOneNameAreToldAndNeverStaged) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("c.txt", "c\n");
  wc.CommitAll("first");
  wc.Remove("a.txt");
  wc.Remove("c.txt");
  wc.Write("b.txt", "a\n");
  // Rename.txt is written by hand, with CR LF line ends and one quoted pair per line.
  wc.Write(".Pelto/Rename.txt", "\"a.txt\"->\"b.txt\"\r\n\"c.txt\"->\"b.txt\"\r\n");
  const std::string told =
      "warning: Rename.txt holds pending renames that cannot all be true: line 2 "
      "(\"c.txt\"->\"b.txt\") renames a second file to 'b.txt' (line 1 renames 'a.txt' to it): "
      "staging them is refused until the line of each rename that did not happen is deleted from "
      ".Pelto/Rename.txt (the file it names then shows as missing, or as new)\n";
  EXPECT_EQ(wc.Ok({"status"}).Err, told);
  // Every form of add is refused with the same warning, even one naming only c.txt.
  for (const std::vector<std::string>& add :
       {std::vector<std::string>{"add", "-A"}, {"add", "b.txt"}, {"add", "c.txt"}}) {
    const auto r = RunCliIn(wc.Path(), add);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, told + "pelto-cli: File 'b.txt' already present in current index\n");
  }
  // No index file is created, so the refused adds left nothing staged.
  EXPECT_FALSE(wc.Exists(".Pelto/Index.dat"));
  EXPECT_EQ(wc.Ok({"status"}).Err, told);

  // Mended as it says: the rename that did not happen goes.
  wc.Write(".Pelto/Rename.txt", "\"a.txt\"->\"b.txt\"\r\n");
  // Once the line is deleted, a.txt and b.txt show as a rename pair and c.txt shows as missing, as
  // the warning says.
  EXPECT_EQ(wc.Status(), (test::Lines{"unstaged | lsRenamedOld | a.txt | b.txt",
                                      "unstaged | lsRenamedNew | b.txt | a.txt",
                                      "unstaged | lsMissing | c.txt"}));
  wc.CommitAll("renamed");
  // The rename commits and the repository then verifies as healthy.
  EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());
}

}  // namespace
}  // namespace pelto
