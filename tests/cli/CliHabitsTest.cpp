// What git users reach for in pelto-cli: status of some names and in short,
// commit -a and the editor, add with nothing to stage, rm, mv --after, the
// ignore list and its warnings, and reverting a folder's rename.

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

// Committed: a.txt, b.txt, gone.txt, dir/c.txt, dir/d.txt.
class CliHabits : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "gone.txt", "dir/c.txt", "dir/d.txt"})
      wc.Write(name, std::string(name) + "\n");
    wc.CommitAll("base");
  }
  WorkingCopy wc;
};

TEST_F(CliHabits, StatusOfSomeNamesAndInShort) {
  wc.Write("a.txt", "staged\n");
  wc.Ok({"add", "a.txt"});
  wc.Write("a.txt", "and changed again\n");
  wc.Write("b.txt", "changed\n");
  wc.Remove("gone.txt");
  wc.Write("new.txt", "n\n");
  wc.Ok({"mv", "dir/c.txt", "dir/e.txt"});
  wc.Write("dir/staged.txt", "s\n");
  wc.Ok({"add", "dir/staged.txt"});
  EXPECT_EQ(wc.Ok({"status", "-s"}).Out,
            "MM a.txt\n"
            " M b.txt\n"
            " R dir/c.txt -> dir/e.txt\n"
            "A  dir/staged.txt\n"
            " D gone.txt\n"
            "?? new.txt\n");
  EXPECT_EQ(wc.Ok({"status", "--short", "dir", "b.txt"}).Out,
            " M b.txt\n"
            " R dir/c.txt -> dir/e.txt\n"
            "A  dir/staged.txt\n");
  // Either name of a rename names the pair; a name without change, nothing.
  EXPECT_EQ(wc.Ok({"status", "-s", "dir/c.txt"}).Out, " R dir/c.txt -> dir/e.txt\n");
  EXPECT_EQ(wc.Ok({"status", "dir/d.txt"}).Out, "No changes.\n");
  EXPECT_EQ(test::RunCliFrom(wc / "dir", {"status", "--porcelain", "."}).Out,
            "unstaged\tlsRenamedOld\tdir\\c.txt\tdir\\e.txt\n"
            "unstaged\tlsRenamedNew\tdir\\e.txt\tdir\\c.txt\n"
            "staged\tlsAdded\tdir\\staged.txt\n");
  EXPECT_EQ(wc.Fails({"status", "-s", "--porcelain"}, 2),
            "give either --porcelain or -s, not both (see 'pelto-cli help status')");
}

TEST_F(CliHabits, CommitAllAndTheEditor) {
  wc.Write("a.txt", "changed\n");
  wc.Write("new.txt", "n\n");
  // The editor sees the staged changes in comment lines, and writes the
  // comment; its '#' lines are left out.
  const std::string editor =
      "cp \"$1\" \"$1.seen\"; printf 'From the editor\\n# not this\\nsecond line\\n' >";
  auto r = test::RunCli({"-C", wc.Path(), "commit", "-a"}, {}, {{"EDITOR", editor}});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "Committed version 2.\n");
  const std::string seen = wc.Read(".Pelto/COMMIT_EDITMSG.seen");
  EXPECT_NE(seen.find("\n# Staged changes:\n#\tmodified:     a.txt\n#\tnew:          new.txt\n"),
            std::string::npos)
      << seen;
  EXPECT_FALSE(wc.Exists(".Pelto/COMMIT_EDITMSG"));
  EXPECT_NE(wc.Ok({"log", "-n", "1"}).Out.find("    From the editor\n    second line\n"),
            std::string::npos);
  EXPECT_EQ(wc.Status(), test::Lines{});

  // $VISUAL before $EDITOR; a comment left empty, or an editor that fails,
  // commits nothing.
  wc.Write("b.txt", "changed\n");
  wc.Ok({"add", "b.txt"});
  struct Case {
    std::map<std::string, std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {{{"VISUAL", "true"}, {"EDITOR", "false"}}, "the comment is empty: nothing was committed"},
      {{{"EDITOR", "exit 3;"}}, "the editor 'exit 3;' ended with status 3; nothing was committed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    r = test::RunCli({"-C", wc.Path(), "commit"}, {}, c.env);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "pelto-cli: " + c.message + "\n");
  }
  EXPECT_EQ(wc.Ok({"log", "--oneline"}).Out.substr(0, 3), "2  ");
  // Nothing staged: said before any editor starts.
  wc.Ok({"reset", "-A"});
  r = test::RunCli({"-C", wc.Path(), "commit"}, {}, {{"EDITOR", "false"}});
  EXPECT_EQ(r.Err, "pelto-cli: No files for commit.\n");
  EXPECT_EQ(wc.Fails({"commit", "-a", "-m", "x", "b.txt"}, 2),
            "stage with 'add' first (or give -a for every change); names go with --amend (see "
            "'pelto-cli help commit')");
}

TEST_F(CliHabits, AddWithNothingToStage) {
  wc.Write("b.txt", "changed\n");
  const auto r = test::RunCli({"-C", wc.Path(), "add", "a.txt", "b.txt"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, "note: nothing to stage for 'a.txt': it has no unstaged change\n");
  EXPECT_EQ(wc.Status(), test::Lines{"staged | lsModified | b.txt"});
  // A name that is nothing at all is a mistake, and stages nothing.
  wc.Write("a.txt", "changed\n");
  EXPECT_EQ(wc.Fails({"add", "a.txt", "nothing.txt"}),
            "'nothing.txt' is no file or folder: nothing to stage");
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsModified | a.txt", "staged | lsModified | b.txt"}));
}

TEST_F(CliHabits, RemoveDeletesAndStagesOrKeepsTheFile) {
  EXPECT_EQ(wc.Ok({"rm", "a.txt"}).Out, "deleted: a.txt\n");
  EXPECT_FALSE(wc.Exists("a.txt"));
  EXPECT_EQ(wc.Ok({"rm", "--cached", "b.txt"}).Out, "deleted: b.txt (kept on disk)\n");
  EXPECT_EQ(wc.Read("b.txt"), "b.txt\n");
  EXPECT_EQ(wc.Status(), (test::Lines{"staged | lsDeleted | a.txt", "staged | lsMissing | b.txt"}));
  // A folder needs -r; the folder it empties goes too.
  EXPECT_EQ(wc.Fails({"rm", "dir"}, 2),
            "'dir' is a folder: -r removes every committed file below it (see 'pelto-cli help "
            "rm')");
  wc.Ok({"rm", "-r", "dir"});
  EXPECT_FALSE(wc.Exists("dir"));
  wc.Ok({"commit", "-m", "removed"});
  // Back on disk after its committed deletion: a change of the deleted file.
  EXPECT_EQ(wc.Status(), test::Lines{"unstaged | lsModified | b.txt"});
  // Changes that are not committed are not thrown away without -f.
  wc.Write("gone.txt", "edited\n");
  EXPECT_EQ(wc.Fails({"rm", "gone.txt"}),
            "'gone.txt' has changes that are not committed; they would be lost with it");
  EXPECT_EQ(wc.Read("gone.txt"), "edited\n");
  wc.Ok({"rm", "-f", "gone.txt"});
  EXPECT_FALSE(wc.Exists("gone.txt"));
  EXPECT_EQ(wc.Fails({"rm", "b.txt"}), "'b.txt' is not a file of the last commit");
}

TEST_F(CliHabits, MoveAfterTheShellMovedIt) {
  platform::MovePath(wc / "a.txt", wc / "z.txt");
  EXPECT_EQ(wc.Fails({"mv", "a.txt", "z.txt"}),
            "'z.txt' already exists; if it was moved there by hand, 'pelto-cli mv --after a.txt "
            "z.txt' records the rename");
  wc.Ok({"mv", "--after", "a.txt", "z.txt"});
  platform::MovePath(wc / "dir", wc / "lib");
  wc.Ok({"mv", "--after", "dir", "lib"});
  EXPECT_EQ(wc.Ok({"status", "-s"}).Out,
            " R dir/c.txt -> lib/c.txt\n R dir/d.txt -> lib/d.txt\n R a.txt -> z.txt\n");
  EXPECT_EQ(wc.Fails({"mv", "--after", "b.txt", "y.txt"}),
            "'y.txt' is not there: only a file moved already can be recorded so");
  // Reverting the folder's rename moves the files back and takes away the
  // folder it leaves empty.
  wc.Ok({"revert", "--yes", "lib"});
  EXPECT_FALSE(wc.Exists("lib"));
  EXPECT_EQ(wc.Read("dir/c.txt"), "dir/c.txt\n");
}

TEST_F(CliHabits, IgnoringWhatIsCommittedIsRefusedUnlessForced) {
  wc.Write("dir/sub/c.txt", "deep\n");
  wc.CommitAll("deeper");
  // A pattern hiding committed files, at any depth.
  const auto r = test::RunCli({"-C", wc.Path(), "ignore", "c.txt"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err,
            "pelto-cli: ignoring 'c.txt' hides 2 committed files (dir/c.txt, dir/sub/c.txt): "
            "they would show as deleted, and 'add -A' would take them out of the next version; "
            "--force ignores it all the same\n");
  EXPECT_FALSE(wc.Exists(".Pelto/Ignore.txt"));
  EXPECT_NE(wc.Fails({"ignore", "*.TXT"})
                .find("hides 6 committed files (a.txt, b.txt, "
                      "dir/c.txt and 3 more)"),
            std::string::npos);
  // An exact path hides the changes of that file.
  EXPECT_NE(test::RunCliFrom(wc / "dir", {"ignore", "d.txt"})
                .Err.find("hides 1 committed file (d.txt): its changes would no longer show"),
            std::string::npos);
  // What hides nothing committed is taken at once; --force takes the rest.
  wc.Ok({"ignore", "*.o", "build"});
  const auto forced = test::RunCli({"-C", wc.Path(), "ignore", "--force", "gone.txt"});
  EXPECT_EQ(forced.Code, 0);
  EXPECT_EQ(forced.Err,
            "warning: ignoring 'gone.txt' hides 1 committed file (gone.txt): its changes would no "
            "longer show\n");
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "*.O\r\nBUILD\r\nGONE.TXT\r\n");
  wc.Write("gone.txt", "changed\n");
  EXPECT_EQ(wc.Status(), test::Lines{});
  // unignore takes entries off in any letter case; an unknown one fails
  // and takes nothing off.
  EXPECT_EQ(wc.Fails({"unignore", "build", "nothing"}), "'nothing' is not in the ignore list");
  wc.Ok({"unignore", "Gone.txt", "build"});
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "*.O\r\n");
  EXPECT_EQ(wc.Status(), test::Lines{"unstaged | lsModified | gone.txt"});
  // The patterns, explained.
  const std::string help = wc.Ok({"help", "ignore"}).Out;
  for (const char* kind :
       {"*x    names ending in x", "x*    names beginning", "*x*   names holding",
        "x     the whole name", "ignoring letter case", "every\n  depth"})
    EXPECT_NE(help.find(kind), std::string::npos) << kind;
}

}  // namespace
}  // namespace pelto
