// The edit-stage-commit cycle through pelto-cli, with the repository files
// checked where their bytes are fixed.

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/uMyFS.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::Lines;
using test::WorkingCopy;

// Loads the stored version file Objects/<v>.dat into a new container that the caller owns, so
// tests can inspect its fields.
std::unique_ptr<TMyContaner> Version(const WorkingCopy& wc, int v) {
  auto c = std::make_unique<TMyContaner>();
  c->LoadFromFile(wc / (".Pelto/Objects/" + std::to_string(v) + ".dat"));
  return c;
}

TEST(Cycle, CommitsNumberLinkAndCarryRecords) {
  WorkingCopy wc;
  wc.Write("a.txt", "a1\n");
  wc.Write("b.txt", "b1\n");
  wc.Write("c.txt", "c1\n");
  wc.Ok({"add", "-A"});
  EXPECT_TRUE(wc.Exists(".Pelto/Index.dat"));
  // The message is trimmed, so "  first\n" is stored as "first". Committing consumes the staged
  // set, so Index.dat is removed.
  EXPECT_EQ(wc.Ok({"commit", "-m", "  first\n"}).Out, "Committed version 1.\n");
  EXPECT_FALSE(wc.Exists(".Pelto/Index.dat"));
  // History.txt lists each version file in commit order, one per line, each ending in CRLF.
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n");
  {
    auto v1 = Version(wc, 1);
    EXPECT_EQ(v1->Comment, "first");
    // With no --author and no options file, the built-in name is recorded.
    EXPECT_EQ(v1->UserName, "Torvanel");
    EXPECT_EQ(v1->PrevVersion, 0);
    ASSERT_EQ(v1->Files.Count(), 3);
    // In the first version, every file is added at revision 1, links to version 1 itself, and
    // carries the SHA-256 digest of its own bytes.
    for (const TMyFile& f : v1->Files) {
      EXPECT_EQ(f.Revision, 1);
      EXPECT_EQ(f.ChangeKind, ckAdded);
      EXPECT_EQ(f.LinkVersion, 1);
      EXPECT_EQ(f.Digest, CalcSha256(f.Content.Bytes()));
    }
  }

  wc.Write("a.txt", "a2\n");
  wc.Remove("c.txt");
  wc.Ok({"add", "-A"});
  wc.Ok({"commit", "-m", "second", "--author", "Ann", "--email", "ann@example.org"});
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n");
  auto v1 = Version(wc, 1);
  auto v2 = Version(wc, 2);
  // Committing version 2 also updates version 1 so that it points forward to the new version.
  EXPECT_EQ(v1->NextVersion, 2);
  // Relinked by copying the file with the link changed: as written whole.
  EXPECT_EQ(wc.Read(".Pelto/Objects/1.dat"), v1->SaveToBuffer());
  EXPECT_EQ(v2->PrevVersion, 1);
  EXPECT_EQ(v2->UserName, "Ann");
  EXPECT_EQ(v2->EMail, "ann@example.org");
  const TMyFile& a = *v2->Files.Find("a.txt");
  EXPECT_EQ(a.Revision, 2);
  EXPECT_EQ(a.ChangeKind, ckModified);
  EXPECT_EQ(a.Content.Bytes(), "a2\n");
  const TMyFile& b = *v2->Files.Find("b.txt");
  // The unchanged b.txt is carried with no content of its own; LinkVersion 1 names the version
  // holding its bytes, which is how 'cat 2 b.txt' still prints "b1".
  EXPECT_EQ(b.ChangeKind, ckCarried);
  EXPECT_EQ(b.LinkVersion, 1);
  EXPECT_TRUE(b.Content.Empty());
  const TMyFile& c = *v2->Files.Find("c.txt");
  // A deleted file stays in the version as a record marked Deleted, with revision 0 and change
  // kind ckNone.
  EXPECT_TRUE(c.Deleted);
  EXPECT_EQ(c.Revision, 0);
  EXPECT_EQ(c.ChangeKind, ckNone);
  EXPECT_EQ(wc.Ok({"cat", "2", "b.txt"}).Out, "b1\n");
  EXPECT_EQ(wc.Status(), Lines{});
}

TEST(Cycle, AuthorFromOptionsAndNothingToCommit) {
  WorkingCopy wc;
  wc.Ok({"init"});
  // With nothing staged in a freshly initialized copy, commit fails with this message.
  EXPECT_EQ(wc.Fails({"commit", "-m", "x"}), "No files for commit.");
  wc.Write("a.txt", "a\n");
  const std::string settings = test::ScratchSettingsDir();
  platform::CreateDirectories(settings);
  platform::WriteFileAtomic(settings + "/Options.json",
                            "{\"UserName\":\"Opt User\",\"EMail\":\"opt@example.org\"}\r\n");
  // With no --author given, the commit takes both author fields from the options file. The file is
  // removed straight afterwards so later commits fall back to the built-in author again.
  wc.CommitAll("c");
  platform::RemoveFile(settings + "/Options.json");
  auto v1 = Version(wc, 1);
  EXPECT_EQ(v1->UserName, "Opt User");
  EXPECT_EQ(v1->EMail, "opt@example.org");
}

TEST(Cycle, StageAndUnstage) {
  WorkingCopy wc;
  wc.Write("a.txt", "1\n");
  wc.Write("b.txt", "1\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "2\n");
  wc.Remove("b.txt");
  wc.Write("n.txt", "n\n");
  wc.Ok({"add", "-A"});
  // Status lines read "area | state | name"; after 'add -A' the modification, deletion and new
  // file are all staged.
  EXPECT_EQ(wc.Status(), (Lines{"staged | lsModified | a.txt", "staged | lsDeleted | b.txt",
                                "staged | lsAdded | n.txt"}));
  wc.Write("n.txt", "n2\n");
  // Resetting returns b.txt and n.txt to unstaged. n.txt is listed once as lsNew even though it
  // was edited after staging. a.txt stays staged.
  wc.Ok({"reset", "n.txt", "b.txt"});  // a new file with its companion leaves one row
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsMissing | b.txt", "unstaged | lsNew | n.txt",
                                "staged | lsModified | a.txt"}));
  wc.Ok({"reset", "-A"});
  EXPECT_FALSE(wc.Exists(".Pelto/Index.dat") && wc.Status().size() != 3);
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | a.txt", "unstaged | lsMissing | b.txt",
                                "unstaged | lsNew | n.txt"}));
  // Naming a path that does not exist, or resetting a file with nothing staged, fails with these
  // messages.
  EXPECT_EQ(wc.Fails({"add", "zzz.txt"}), "'zzz.txt' is no file or folder: nothing to stage");
  EXPECT_EQ(wc.Fails({"reset", "a.txt"}), "'a.txt' has no staged change");
}

// Named files and folders are all that add reads: typed in any case, a
// folder taking what is below it, a deleted file its deletion; what it did
// not read it leaves, the stat cache of the last full scan included.
TEST(Cycle, AddingNamesReadsOnlyThem) {
  WorkingCopy wc;
  for (const char* name : {"a.txt", "b.txt", "Dir/c.txt", "Dir/d.txt", "gone.txt"})
    wc.Write(name, std::string(name) + " 1\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "a 2\n");
  wc.Write("b.txt", "b 2\n");
  wc.Write("Dir/c.txt", "c 2\n");
  wc.Write("Dir/sub/e.txt", "e\n");
  wc.Remove("gone.txt");
  test::RunProcess({"sleep", "2.2"});  // old enough for the stat cache
  // A full scan writes the stat cache; its bytes are kept so the add below can be shown not to
  // rewrite it.
  wc.Status();
  const std::string stat = wc.Read(".Pelto/Stat.dat");
  // Names match in any case: "A.TXT" selects a.txt and "dir" selects Dir with everything below it,
  // including the new sub/e.txt. The deleted gone.txt stages its deletion.
  wc.Ok({"add", "A.TXT", "dir", "gone.txt"});
  EXPECT_EQ(wc.Read(".Pelto/Stat.dat"), stat);
  // b.txt was not named and stays unstaged. Paths inside folders are shown with backslashes.
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | b.txt", "staged | lsModified | Dir\\c.txt",
                                "staged | lsAdded | Dir\\sub\\e.txt", "staged | lsModified | a.txt",
                                "staged | lsDeleted | gone.txt"}));
  // Files with nothing to stage are passed over with a note.
  for (const char* name : {"Dir/d.txt", ".Pelto/History.txt"}) {
    // RunCliIn is used to see both the exit code and stderr. An unchanged file and a repository
    // file inside .Pelto are both passed over with exit 0 and a note.
    const auto r = test::RunCliIn(wc.Path(), {"add", name});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "note: nothing to stage for '" + std::string(name) +
                         "': it has no unstaged change\n");
  }
}

TEST(Cycle, Revert) {
  WorkingCopy wc;
  wc.Write("mod.txt", "base\n");
  wc.Write("gone.txt", "committed\n");
  wc.Write("dir/deep.txt", "deep\n");
  wc.Write("staged.txt", "s1\n");
  wc.CommitAll("base");
  wc.Write("mod.txt", "changed\n");
  wc.Remove("gone.txt");
  wc.Remove("dir");
  wc.Write("staged.txt", "s2\n");
  wc.Ok({"add", "staged.txt"});
  wc.Write("staged.txt", "s3\n");
  wc.Write("new.txt", "n\n");
  // Five names are given but four files are reverted: new.txt was never staged or committed, so it
  // is not counted.
  EXPECT_EQ(
      wc.Ok({"revert", "--yes", "mod.txt", "gone.txt", "dir/deep.txt", "staged.txt", "new.txt"})
          .Out,
      "Reverted 4 files.\n");
  EXPECT_EQ(wc.Read("mod.txt"), "base\n");
  // The removed file and the file in the removed folder are rewritten from the committed content.
  EXPECT_EQ(wc.Read("gone.txt"), "committed\n");  // the base content, not an empty file
  EXPECT_EQ(wc.Read("dir/deep.txt"), "deep\n");
  EXPECT_EQ(wc.Read("staged.txt"), "s2\n");  // back to what is staged
  EXPECT_EQ(wc.Read("new.txt"), "n\n");      // never staged or committed: untouched
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsNew | new.txt", "staged | lsModified | staged.txt"}));
  // Off a terminal the question cannot be asked.
  wc.Write("mod.txt", "again\n");
  // Without --yes and with no terminal to ask on, revert fails with exit 2, names --yes in its
  // message, and leaves the file alone.
  EXPECT_NE(wc.Fails({"revert", "mod.txt"}, 2).find("--yes"), std::string::npos);
  EXPECT_EQ(wc.Read("mod.txt"), "again\n");
}

TEST(Cycle, RenameFileStageAndCommit) {
  WorkingCopy wc;
  wc.Write("a.txt", "alpha\n");
  wc.CommitAll("base");
  // mv moves the file on disk and records the pair in Rename.txt as quoted old and new names
  // ending in CRLF.
  wc.Ok({"mv", "a.txt", "b.txt"});
  EXPECT_FALSE(wc.Exists("a.txt"));
  EXPECT_EQ(wc.Read(".Pelto/Rename.txt"), "\"a.txt\"->\"b.txt\"\r\n");
  // Both sides of the pair are listed as unstaged, each naming the other.
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsRenamedOld | a.txt | b.txt",
                                "unstaged | lsRenamedNew | b.txt | a.txt"}));
  // A second rename of the committed file moves it on from its new name.
  wc.Ok({"mv", "a.txt", "c.txt"});
  EXPECT_TRUE(wc.Exists("c.txt"));
  // The single entry still starts from the committed name, now pointing to c.txt.
  EXPECT_EQ(wc.Read(".Pelto/Rename.txt"), "\"a.txt\"->\"c.txt\"\r\n");
  wc.Ok({"add", "a.txt"});  // either side stages the pair
  EXPECT_EQ(wc.Status(), (Lines{"staged | lsRenamedOld | a.txt | c.txt",
                                "staged | lsRenamedNew | c.txt | a.txt"}));
  // Committing removes Rename.txt. The new name is stored with its content, revision 2 and a link
  // back to the old name, and the old name is stored as renamed and deleted.
  wc.Ok({"commit", "-m", "renamed"});
  EXPECT_FALSE(wc.Exists(".Pelto/Rename.txt"));
  auto v2 = Version(wc, 2);
  const TMyFile& n = *v2->Files.Find("c.txt");
  EXPECT_TRUE(n.Renamed);
  EXPECT_EQ(n.LinkedFileName, "a.txt");
  EXPECT_EQ(n.Revision, 2);
  EXPECT_EQ(n.Content.Bytes(), "alpha\n");
  const TMyFile& o = *v2->Files.Find("a.txt");
  EXPECT_TRUE(o.Renamed && o.Deleted);
  EXPECT_EQ(o.LinkedFileName, "c.txt");
  EXPECT_EQ(wc.Status(), Lines{});
  // A target outside the working copy is refused with exit 2, and the message starts with this
  // text.
  EXPECT_EQ(wc.Fails({"mv", "c.txt", "../x"}, 2).find("'../x' is outside the working copy"), 0u);
}

TEST(Cycle, StagedRenameSurvivesAReopenAndTracksEdits) {
  WorkingCopy wc;
  wc.Write("a.txt", "one\n");
  wc.CommitAll("base");
  wc.Ok({"mv", "a.txt", "b.txt"});
  // The edit was made before staging, so it is staged together with the rename.
  wc.Write("b.txt", "one\ntwo\n");  // edited before staging: staged with the edit
  wc.Ok({"add", "b.txt"});
  EXPECT_EQ(wc.Status(), (Lines{"staged | lsRenamedOld | a.txt | b.txt",
                                "staged | lsRenamedNew | b.txt | a.txt"}));
  wc.Write("b.txt", "one\ntwo\nthree\n");
  // An edit made after staging shows as an extra unstaged lsRenamedModified row next to the staged
  // pair.
  EXPECT_EQ(wc.Status(),
            (Lines{"unstaged | lsRenamedModified | b.txt", "staged | lsRenamedOld | a.txt | b.txt",
                   "staged | lsRenamedNew | b.txt | a.txt"}));
  wc.Ok({"add", "b.txt"});
  // Staging again folds the edit into the pair, so only the two rename rows remain; the commit
  // then stores the latest content.
  EXPECT_EQ(wc.Status().size(), 2u);
  wc.Ok({"commit", "-m", "c"});
  EXPECT_EQ(wc.Ok({"cat", "2", "b.txt"}).Out, "one\ntwo\nthree\n");
}

TEST(Cycle, RenameFolder) {
  WorkingCopy wc;
  wc.Write("src/a.txt", "a");
  wc.Write("src/sub/b.txt", "b");
  wc.Write("src2/c.txt", "c");
  wc.CommitAll("base");
  wc.Ok({"mv", "src", "lib"});
  // A folder rename is recorded as one entry per file below the folder, using backslash paths;
  // status shows two rows for each of the two files.
  EXPECT_EQ(wc.Read(".Pelto/Rename.txt"),
            "\"src\\a.txt\"->\"lib\\a.txt\"\r\n\"src\\sub\\b.txt\"->\"lib\\sub\\b.txt\"\r\n");
  EXPECT_EQ(wc.Status().size(), 4u);
  // Moving a file onto a name that already exists is refused.
  EXPECT_EQ(wc.Fails({"mv", "src2/c.txt", "lib/a.txt"}), "'lib/a.txt' already exists");
  // Into an existing folder under its own name, as mv does; refused when
  // that name is taken there.
  wc.Write("src2/lib/x.txt", "x");
  // Moving lib into src2 is refused because src2/lib already exists there.
  EXPECT_EQ(wc.Fails({"mv", "lib", "src2"}), "Folder already exists");
  // Moving a file into an existing folder keeps its own name.
  wc.Ok({"mv", "src2/c.txt", "lib"});
  EXPECT_EQ(wc.Read("lib/c.txt"), "c");
  // With the existing folder src2/lib as the target, lib is placed inside it as src2/lib/lib.
  wc.Ok({"mv", "lib", "src2/lib/"});
  EXPECT_EQ(wc.Read("src2/lib/lib/c.txt"), "c");
}

TEST(Cycle, RevertPendingRenameMovesTheFileBack) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Ok({"mv", "a.txt", "sub/b.txt"});
  // Reverting the old name moves the file back, drops the rename record, and leaves the status
  // clean.
  wc.Ok({"revert", "--yes", "a.txt"});
  EXPECT_EQ(wc.Read("a.txt"), "a\n");
  EXPECT_FALSE(wc.Exists("sub/b.txt"));
  EXPECT_FALSE(wc.Exists(".Pelto/Rename.txt"));
  EXPECT_EQ(wc.Status(), Lines{});
}

TEST(Cycle, RevertNeverDestroysWhatItCannotRestore) {
  WorkingCopy wc;
  wc.Write("a.txt", std::string(600, 'a'));
  wc.Write("b.txt", "b\n");
  wc.CommitAll("base");
  wc.Write("c.txt", "c\n");
  wc.CommitAll("second");
  // The version holding a.txt's content is gone, and with it the cache.
  wc.Remove(".Pelto/Objects/1.dat");
  wc.Remove(".Pelto/Cache.dat");
  wc.Write("a.txt", "my work\n");
  // Revert fails with a "cannot be read" error and the working file keeps the uncommitted edit.
  const std::string err = wc.Fails({"revert", "--yes", "a.txt"});
  EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
  EXPECT_EQ(wc.Read("a.txt"), "my work\n");

  // A link in the working copy is never replaced by a file.
  test::TempDir outside;
  outside.Write("target.txt", "outside\n");
  wc.Remove("b.txt");
  // b.txt is replaced by a symbolic link to a file outside the working copy.
  ASSERT_EQ(::symlink((outside / "target.txt").c_str(), (wc / "b.txt").c_str()), 0);
  // Revert fails, the link remains a link, and the file it points to keeps its bytes.
  wc.Fails({"revert", "--yes", "b.txt"});
  EXPECT_TRUE(platform::IsLink(wc / "b.txt"));
  EXPECT_EQ(outside.Read("target.txt"), "outside\n");
}

TEST(Cycle, APendingRenameUndoneOutsideTheProgramIsForgottenNotALockOut) {
  // As a revert stopped after moving the file back and before recording it
  // leaves it.
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("c.txt", "c\n");
  wc.CommitAll("base");
  wc.Ok({"mv", "a.txt", "x.txt"});
  wc.Ok({"mv", "c.txt", "y.txt"});
  // The first rename is undone by hand, outside the program.
  platform::MovePath(wc / "x.txt", wc / "a.txt");
  // Status still succeeds; it reports on stderr that the first rename was undone and drops only
  // that entry from Rename.txt.
  const auto r = test::RunCliIn(wc.Path(), {"status", "--porcelain"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("was undone"), std::string::npos) << r.Err;
  EXPECT_EQ(wc.Read(".Pelto/Rename.txt"), "\"c.txt\"->\"y.txt\"\r\n");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsRenamedOld | c.txt | y.txt",
                                "unstaged | lsRenamedNew | y.txt | c.txt"}));
  // mv moves the file again rather than claiming it is there already.
  platform::MovePath(wc / "y.txt", wc / "c.txt");
  // After the second rename is also undone by hand, mv performs the move again and keeps a single
  // entry for the pair.
  wc.Ok({"mv", "c.txt", "y.txt"});
  EXPECT_TRUE(wc.Exists("y.txt"));
  EXPECT_FALSE(wc.Exists("c.txt"));
  EXPECT_EQ(wc.Read(".Pelto/Rename.txt"), "\"c.txt\"->\"y.txt\"\r\n");
}

TEST(Cycle, AmendRewritesTheLastVersion) {
  WorkingCopy wc;
  wc.Write("a.txt", "a1\n");
  wc.Write("b.txt", "b1\n");
  wc.CommitAll("first");
  wc.Write("a.txt", "a2\n");
  wc.CommitAll("second");
  wc.Write("b.txt", "b2\n");
  EXPECT_EQ(wc.Status(true),
            (Lines{"unstaged | lsModified | b.txt", "staged | lsModified | a.txt"}));
  // Amending with the name b.txt stages that file into version 2 and reports "Changed version 2";
  // no version 3 is added to History.txt.
  EXPECT_EQ(wc.Ok({"commit", "--amend", "-m", "second, amended", "b.txt"}).Out,
            "Changed version 2.\n");
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n");
  // The amended version keeps its link to version 1 and replaces the comment. b.txt's revision is
  // 2 because it is counted from version 1, and a.txt keeps the content it had in version 2.
  auto v2 = Version(wc, 2);
  EXPECT_EQ(v2->Comment, "second, amended");
  EXPECT_EQ(v2->PrevVersion, 1);
  EXPECT_EQ(v2->Files.Find("b.txt")->Content.Bytes(), "b2\n");
  EXPECT_EQ(v2->Files.Find("b.txt")->Revision, 2);  // counted on version 1
  EXPECT_EQ(v2->Files.Find("a.txt")->Content.Bytes(), "a2\n");
  EXPECT_EQ(wc.Status(), Lines{});
}

TEST(Cycle, AmendKeepsCommittedRenames) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("x.txt", "x\n");
  wc.CommitAll("first");
  wc.Ok({"mv", "a.txt", "b.txt"});
  wc.CommitAll("renamed");
  wc.Write("x.txt", "x2\n");
  // Amending the version that committed the rename keeps both rename records, as renamed,
  // alongside the new edit.
  wc.Ok({"commit", "--amend", "-m", "renamed too", "-A"});
  auto v2 = Version(wc, 2);
  EXPECT_TRUE(v2->Files.Find("b.txt")->Renamed);
  EXPECT_EQ(v2->Files.Find("b.txt")->LinkedFileName, "a.txt");
  EXPECT_TRUE(v2->Files.Find("a.txt")->Renamed);
  EXPECT_EQ(wc.Status(), Lines{});
}

TEST(Cycle, FailingCommitWritesNothing) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first");
  wc.Ok({"mv", "a.txt", "b.txt"});
  wc.Ok({"add", "-A"});
  const std::string index = wc.Read(".Pelto/Index.dat");
  // Removing Rename.txt after the staged rename leaves the index referring to a rename with no
  // matching entry.
  wc.Remove(".Pelto/Rename.txt");
  // The commit fails with this message and changes nothing: Index.dat keeps its bytes, History.txt
  // keeps one entry, and no 2.dat is written.
  EXPECT_EQ(wc.Fails({"commit", "-m", "x"}), "Rename item for 'b.txt' is not founded");
  EXPECT_EQ(wc.Read(".Pelto/Index.dat"), index);
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n");
  EXPECT_FALSE(wc.Exists(".Pelto/Objects/2.dat"));
}

TEST(Cycle, RepositoryNamesLeadingOutsideAreRefused) {
  WorkingCopy wc, outside;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first");
  // A Rename.txt entry whose new name leads outside the working copy makes status and revert fail
  // with an "Unsafe file name" error, and a.txt stays in place.
  wc.Write(".Pelto/Rename.txt", "\"a.txt\"->\"../escaped.txt\"\r\n");
  EXPECT_NE(wc.Fails({"status"}).find("Unsafe file name"), std::string::npos);
  EXPECT_NE(wc.Fails({"revert", "--yes", "a.txt"}).find("Unsafe file name"), std::string::npos);
  EXPECT_TRUE(wc.Exists("a.txt"));
}

}  // namespace
}  // namespace pelto
