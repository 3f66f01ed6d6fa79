// Edit, stage, rename, revert and commit cycles through pelto-cli, each
// spread over several runs of the program as a user's session would be, and
// each ending in a repository that verify passes.

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::CliResult;
using test::RunCliIn;
using test::TempDir;

// Each helper is a separate run of pelto-cli in the fixture's TempDir, so one step reaches the
// next only through the files on disk, as in a user's session.
class Cycles : public ::testing::Test {
 protected:
  // ASSERT_EQ inside a helper ends only the helper, not the test, so a failed step is reported and
  // the test goes on.
  void Ok(const std::vector<std::string>& args) {
    const CliResult r = RunCliIn(dir.Path(), args);
    ASSERT_EQ(r.Code, 0) << args[0] << ": " << r.Err;
  }
  // The exit code must be 1. Standard error is returned so the caller can search it for the reason
  // given.
  std::string Refused(const std::vector<std::string>& args) {
    const CliResult r = RunCliIn(dir.Path(), args);
    EXPECT_EQ(r.Code, 1) << args[0] << " was not refused";
    return r.Err;
  }
  // Porcelain output has one tab-separated row per file: staged or unstaged, the state, the name,
  // and for a rename the other name. An empty string means nothing differs from the newest
  // version.
  std::string Status() { return RunCliIn(dir.Path(), {"status", "--porcelain"}).Out; }
  // Prints the named file as the given version stores it; a failed cat shows its error.
  std::string Cat(const std::string& version, const std::string& name) {
    const CliResult r = RunCliIn(dir.Path(), {"cat", version, name});
    EXPECT_EQ(r.Code, 0) << r.Err;
    return r.Out;
  }
  // Runs after every test, so each test also checks that the repository it leaves passes verify.
  // Verify's report is on standard output, which is what the failure message shows.
  void TearDown() override {
    const CliResult r = RunCliIn(dir.Path(), {"verify"});
    EXPECT_EQ(r.Code, 0) << r.Out;
  }
  // Version 1: a.txt and c.txt.
  void FirstCommit() {
    dir.Write("a.txt", "alpha\n");
    dir.Write("c.txt", "charlie\n");
    Ok({"add", "-A"});
    Ok({"commit", "-m", "first"});
  }

  TempDir dir;
};

// A rename staged together with an edit must not lose that edit when a later add rewrites the
// staged snapshot for another file.
TEST_F(Cycles, AStagedRenameKeepsItsContentWhenMoreIsStagedLater) {
  FirstCommit();
  Ok({"mv", "a.txt", "x.txt"});
  dir.Write("x.txt", "alpha, renamed\n");
  Ok({"add", "x.txt"});
  // A later run reads the staged snapshot back and writes it again.
  dir.Write("c.txt", "charlie two\n");
  Ok({"add", "c.txt"});
  // The rows come sorted by their first name: a.txt, c.txt, x.txt.
  EXPECT_EQ(Status(),
            "staged\tlsRenamedOld\ta.txt\tx.txt\nstaged\tlsModified\tc.txt\n"
            "staged\tlsRenamedNew\tx.txt\ta.txt\n");
  Ok({"commit", "-m", "second"});
  // Version 2 holds the edited content under the new name.
  EXPECT_EQ(Cat("2", "x.txt"), "alpha, renamed\n");
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, ChangingTheLastCommitTakesWhatIsStaged) {
  FirstCommit();
  dir.Write("c.txt", "charlie two\n");
  Ok({"add", "c.txt"});
  Ok({"commit", "-m", "second"});
  // Staged again on top of the last commit's own change of the file.
  dir.Write("c.txt", "charlie three\n");
  Ok({"add", "c.txt"});
  // --amend replaces version 2 instead of adding version 3, and it takes the newly staged content.
  Ok({"commit", "--amend", "-m", "second, amended"});
  EXPECT_EQ(Cat("2", "c.txt"), "charlie three\n");
  // Amending leaves the version before it untouched.
  EXPECT_EQ(Cat("1", "c.txt"), "charlie\n");
  EXPECT_EQ(Status(), "");
  const std::string shown = RunCliIn(dir.Path(), {"show", "2", "--raw"}).Out;
  // The raw view must list c.txt as modified in the amended version 2.
  EXPECT_NE(shown.find("rev 2  link 2  1 modified  c.txt"), std::string::npos) << shown;
}

TEST_F(Cycles, ChangingALastCommitThatRenamedKeepsTheRename) {
  FirstCommit();
  Ok({"mv", "a.txt", "b.txt"});
  Ok({"add", "-A"});
  Ok({"commit", "-m", "renamed"});
  dir.Write("b.txt", "alpha, edited after the rename\n");
  Ok({"add", "b.txt"});
  // The amended version keeps the rename it already committed and adds the edit made after it.
  Ok({"commit", "--amend", "-m", "renamed and edited"});
  EXPECT_EQ(Cat("2", "b.txt"), "alpha, edited after the rename\n");
  const std::string shown = RunCliIn(dir.Path(), {"show", "2", "--raw"}).Out;
  EXPECT_NE(shown.find("b.txt  (renamed from \"a.txt\")"), std::string::npos) << shown;
  EXPECT_NE(shown.find("a.txt  (renamed to \"b.txt\")"), std::string::npos) << shown;
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, ChangingTheLastCommitRenamesAFileItAdded) {
  FirstCommit();
  dir.Write("b.txt", "bravo\n");
  Ok({"add", "b.txt"});
  Ok({"commit", "-m", "second"});
  Ok({"mv", "b.txt", "d.txt"});
  // Only d.txt is named for the amend; the pending rename from b.txt is committed with it, and
  // Rename.txt, which holds pending renames, is gone afterwards.
  Ok({"commit", "--amend", "-m", "second, with the file's final name", "d.txt"});
  EXPECT_EQ(Cat("2", "d.txt"), "bravo\n");
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, ChangingTheLastCommitCommitsAStagedRenameOntoAFileItChanged) {
  FirstCommit();
  dir.Write("c.txt", "charlie two\n");
  Ok({"add", "c.txt"});
  Ok({"commit", "-m", "second"});
  dir.Remove("c.txt");
  // a.txt takes the name of c.txt, which was changed in version 2 and is deleted now.
  Ok({"mv", "a.txt", "c.txt"});
  Ok({"add", "-A"});
  Ok({"commit", "--amend", "-m", "second: a.txt takes c.txt's place"});
  EXPECT_EQ(Cat("2", "c.txt"), "alpha\n");
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, AChangeStagedBeforeARenameIsCommittedUnderTheNewName) {
  // The version holds the file once, under its new name, and the rename is
  // committed with the change.
  FirstCommit();
  dir.Write("c.txt", "charlie two\n");
  Ok({"add", "c.txt"});
  Ok({"mv", "c.txt", "d.txt"});
  // The commit is made without adding d.txt: the staged change and the pending rename go into one
  // version.
  Ok({"commit", "-m", "the staged change"});
  EXPECT_EQ(Cat("2", "d.txt"), "charlie two\n");
  const std::string all = RunCliIn(dir.Path(), {"show", "2", "--all"}).Out;
  EXPECT_NE(all.find("d.txt  (renamed from \"c.txt\")"), std::string::npos) << all;
  EXPECT_NE(all.find("c.txt  (renamed to \"d.txt\")"), std::string::npos) << all;
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, StagingTheRenameOfAFileWithAChangeStagedBeforeItStagesBoth) {
  FirstCommit();
  dir.Write("c.txt", "charlie two\n");
  Ok({"add", "c.txt"});
  Ok({"mv", "c.txt", "d.txt"});
  Ok({"add", "d.txt"});
  // The change staged under c.txt is folded into the staged rename, leaving two rename rows and no
  // separate modified row.
  EXPECT_EQ(Status(), "staged\tlsRenamedOld\tc.txt\td.txt\nstaged\tlsRenamedNew\td.txt\tc.txt\n");
  Ok({"commit", "-m", "both"});
  EXPECT_EQ(Cat("2", "d.txt"), "charlie two\n");
  EXPECT_EQ(Status(), "");
}

// A staged rename still holds its old name, so a new file there cannot be staged until the rename
// is committed.
TEST_F(Cycles, ANewFileAtTheOldNameOfAStagedRenameIsRefusedAndTheRenameKept) {
  FirstCommit();
  Ok({"mv", "a.txt", "b.txt"});
  Ok({"add", "b.txt"});
  dir.Write("a.txt", "a new alpha\n");
  const std::string err = Refused({"add", "a.txt"});
  EXPECT_NE(err.find("commit that rename"), std::string::npos) << err;
  // add -A gives a different reason from adding the file by name, but both are refusals.
  EXPECT_NE(Refused({"add", "-A"}).find("'a.txt' is renamed to 'b.txt'"), std::string::npos);
  const std::string staged = RunCliIn(dir.Path(), {"status", "--porcelain"}).Out;
  EXPECT_NE(staged.find("staged\tlsRenamedOld\ta.txt\tb.txt\n"), std::string::npos) << staged;
  Ok({"commit", "-m", "the rename"});
  const std::string shown = RunCliIn(dir.Path(), {"show", "2", "--all"}).Out;
  // Version 2 records only the rename for a.txt, not the refused new file.
  EXPECT_NE(shown.find("5 renamed  a.txt  (renamed to \"b.txt\")"), std::string::npos) << shown;
  // Committed, the rename no longer holds the name.
  Ok({"add", "a.txt"});
  Ok({"commit", "-m", "a new a.txt"});
  EXPECT_EQ(Cat("3", "a.txt"), "a new alpha\n");
  EXPECT_EQ(Cat("3", "b.txt"), "alpha\n");
}

// An amended commit works out its renames against version 1, not against the version it replaces.
TEST_F(Cycles, ChangingTheLastCommitTellsRenamesAgainstTheVersionBefore) {
  // A file the last commit added, renamed since: the changed commit adds it
  // under its new name.
  FirstCommit();
  dir.Write("n.txt", "november\n");
  Ok({"add", "n.txt"});
  Ok({"commit", "-m", "second"});
  Ok({"mv", "n.txt", "m.txt"});
  Ok({"commit", "--amend", "-m", "second, named right", "-A"});
  std::string shown = RunCliIn(dir.Path(), {"show", "2", "--all"}).Out;
  // m.txt appears as added in version 2, and the name n.txt is gone from the amended version
  // altogether.
  EXPECT_NE(shown.find("rev 1  link 2  2 added  m.txt\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("n.txt"), std::string::npos) << shown;
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(Status(), "");

  // A file the last commit renamed, renamed again: one rename from the name
  // the version before had.
  Ok({"mv", "a.txt", "p.txt"});
  Ok({"add", "-A"});
  Ok({"commit", "-m", "third"});
  Ok({"mv", "p.txt", "q.txt"});
  Ok({"commit", "--amend", "-m", "third, named right", "-A"});
  shown = RunCliIn(dir.Path(), {"show", "3", "--all"}).Out;
  // Two renames, a to p in the replaced version and p to q since, become one rename from a.txt,
  // and p.txt is never mentioned.
  EXPECT_NE(shown.find("q.txt  (renamed from \"a.txt\")"), std::string::npos) << shown;
  EXPECT_NE(shown.find("a.txt  (renamed to \"q.txt\")"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("p.txt"), std::string::npos) << shown;
  EXPECT_EQ(Cat("3", "q.txt"), "alpha\n");
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, AFileBackUnderADeletedNameShowsEvenWhenEmpty) {
  FirstCommit();
  dir.Remove("a.txt");
  Ok({"add", "a.txt"});
  Ok({"commit", "-m", "deleted"});
  dir.Write("a.txt", "");
  // An empty file at a deleted name is reported as a change, not taken for the absent file.
  EXPECT_EQ(Status(), "unstaged\tlsModified\ta.txt\n");
  Ok({"add", "a.txt"});
  Ok({"commit", "-m", "back, empty"});
  EXPECT_EQ(Cat("3", "a.txt"), "");
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, RevertingAFileBackUnderADeletedNameRemovesIt) {
  FirstCommit();
  dir.Remove("a.txt");
  Ok({"add", "a.txt"});
  Ok({"commit", "-m", "deleted"});
  dir.Write("a.txt", "new content\n");
  // Reverting restores version 2's state, where a.txt is deleted, so the new file is removed, not
  // reset to version 1's content.
  Ok({"revert", "--yes", "a.txt"});
  EXPECT_FALSE(dir.Exists("a.txt"));
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, AStagedDeletionOfAFileThatIsBackIsOneRow) {
  FirstCommit();
  dir.Remove("a.txt");
  Ok({"add", "a.txt"});
  dir.Write("a.txt", "back\n");
  // A staged deletion of a file that is back on disk gives a single staged row, not a staged and
  // an unstaged one.
  EXPECT_EQ(Status(), "staged\tlsMissing\ta.txt\n");
  Ok({"reset", "a.txt"});
  // After reset the file is compared with version 1 again; its content differs, so it shows as
  // modified.
  EXPECT_EQ(Status(), "unstaged\tlsModified\ta.txt\n");
}

TEST_F(Cycles, RenamingOntoAStagedDeletion) {
  FirstCommit();
  dir.Remove("c.txt");
  Ok({"add", "c.txt"});
  Ok({"mv", "a.txt", "c.txt"});
  Ok({"add", "c.txt"});
  // Renaming onto a name whose deletion is staged shows as a plain rename; c.txt's deletion is not
  // listed on its own.
  EXPECT_EQ(Status(), "staged\tlsRenamedOld\ta.txt\tc.txt\nstaged\tlsRenamedNew\tc.txt\ta.txt\n");
  Ok({"commit", "-m", "a.txt takes c.txt's place"});
  EXPECT_EQ(Cat("2", "c.txt"), "alpha\n");
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, RenamesThatOneCommitCannotHoldAreRefused) {
  FirstCommit();
  // a.txt's name is taken by its own pending rename until that is committed.
  Ok({"mv", "a.txt", "b.txt"});
  EXPECT_NE(Refused({"mv", "c.txt", "a.txt"}).find("'a.txt' was renamed to 'b.txt'"),
            std::string::npos);
  // Two names that differ only in letter case are refused.
  EXPECT_NE(Refused({"mv", "c.txt", "C.txt"}).find("differ only in letter case"),
            std::string::npos);
  Ok({"add", "b.txt"});
  // Once the rename is staged, it cannot be redirected to another name.
  EXPECT_NE(Refused({"mv", "a.txt", "d.txt"}).find("The rename of 'a.txt' is staged"),
            std::string::npos);
  EXPECT_TRUE(dir.Exists("b.txt"));
  Ok({"reset", "b.txt"});
  // Back to its committed name: the pending rename goes.
  Ok({"mv", "a.txt", "a.txt"});
  EXPECT_TRUE(dir.Exists("a.txt"));
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(Status(), "");
}

TEST_F(Cycles, ACommittedNameThatAnotherFileTookIsNotMovedAway) {
  FirstCommit();
  dir.Remove("c.txt");
  Ok({"mv", "a.txt", "c.txt"});
  // c.txt on disk is the renamed a.txt, so mv by that name is refused; the committed c.txt it
  // would move no longer exists.
  EXPECT_NE(Refused({"mv", "c.txt", "x.txt"}).find("'c.txt' in the working copy is 'a.txt'"),
            std::string::npos);
  // A pending rename is stored as the quoted old name, "->", the quoted new name and CRLF.
  EXPECT_EQ(dir.Read(".Pelto/Rename.txt"), "\"a.txt\"->\"c.txt\"\r\n");
  // Moving by the committed name a.txt redirects the pending rename to x.txt, which leaves the
  // committed c.txt reported as missing.
  Ok({"mv", "a.txt", "x.txt"});
  EXPECT_EQ(Status(),
            "unstaged\tlsRenamedOld\ta.txt\tx.txt\nunstaged\tlsMissing\tc.txt\n"
            "unstaged\tlsRenamedNew\tx.txt\ta.txt\n");
}

// src/b.txt is deleted before the folder moves, so only a.txt is recorded as renamed.
TEST_F(Cycles, AFolderRenameRecordsOnlyTheFilesThatMoved) {
  dir.Write("src/a.txt", "a\n");
  dir.Write("src/b.txt", "b\n");
  Ok({"add", "-A"});
  Ok({"commit", "-m", "first"});
  dir.Remove("src/b.txt");
  Ok({"mv", "src", "lib"});
  // Recorded names use backslash as the separator, whatever was typed.
  EXPECT_EQ(dir.Read(".Pelto/Rename.txt"), "\"src\\a.txt\"->\"lib\\a.txt\"\r\n");
  EXPECT_EQ(Status(),
            "unstaged\tlsRenamedNew\tlib\\a.txt\tsrc\\a.txt\n"
            "unstaged\tlsRenamedOld\tsrc\\a.txt\tlib\\a.txt\n"
            "unstaged\tlsMissing\tsrc\\b.txt\n");
}

}  // namespace
}  // namespace pelto
