// What a scan reports, on real working copies through pelto-cli.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::Lines;
using test::WorkingCopy;

TEST(Status, WithoutCommitsEverythingIsNew) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("sub/b.bin", "\x01\x02");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsNew | a.txt", "unstaged | lsNew | sub\\b.bin"}));
  wc.Ok({"add", "a.txt", "sub/b.bin"});
  EXPECT_EQ(wc.Status(), (Lines{"staged | lsNew | a.txt", "staged | lsNew | sub\\b.bin"}));
  // Changed after staging: the staged row and its companion are "added".
  wc.Write("a.txt", "a\nmore\n");
  wc.Write("sub/b.bin", "\x01\x03");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsAdded | a.txt", "unstaged | lsAdded | sub\\b.bin",
                                "staged | lsAdded | a.txt", "staged | lsAdded | sub\\b.bin"}));
}

TEST(Status, AgainstTheLastCommit) {
  WorkingCopy wc;
  wc.Write("text.txt", "one\r\ntwo\r\n");
  wc.Write("data.bin", std::string("\x00\x01\x02", 3));
  wc.Write("gone.txt", "bye\n");
  wc.Write("same.txt", "same\n");
  wc.CommitAll("base");
  EXPECT_EQ(wc.Status(), Lines{});

  wc.Write("text.txt", "one\ntwo\n");                    // line ends only: no row
  wc.Write("data.bin", std::string("\x00\x01\x03", 3));  // one byte of a binary file
  wc.Remove("gone.txt");
  wc.Write("new.txt", "new\n");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | data.bin",
                                "unstaged | lsMissing | gone.txt", "unstaged | lsNew | new.txt"}));

  wc.Ok({"add", "gone.txt", "new.txt"});
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | data.bin", "staged | lsDeleted | gone.txt",
                                "staged | lsAdded | new.txt"}));
  wc.Write("gone.txt", "back\n");
  wc.Write("new.txt", "newer\n");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | data.bin", "unstaged | lsAdded | new.txt",
                                "staged | lsMissing | gone.txt", "staged | lsAdded | new.txt"}));
}

TEST(Status, ModifiedAfterStaging) {
  WorkingCopy wc;
  wc.Write("a.txt", "1\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "2\n");
  wc.Ok({"add", "a.txt"});
  EXPECT_EQ(wc.Status(), Lines{"staged | lsModified | a.txt"});
  wc.Write("a.txt", "3\n");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModifiedAfterStaging | a.txt",
                                "staged | lsModifiedAfterStaging | a.txt"}));
  // Staging the companion takes the newest content into the staged row.
  wc.Ok({"add", "a.txt"});
  EXPECT_EQ(wc.Status(), Lines{"staged | lsModified | a.txt"});
  wc.Ok({"commit", "-m", "c"});
  EXPECT_EQ(wc.Ok({"cat", "2", "a.txt"}).Out, "3\n");
}

TEST(Status, StagedThenDeletedCommitsTheStagedContent) {
  WorkingCopy wc;
  wc.Write("keep.txt", "k\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "staged\n");
  wc.Ok({"add", "a.txt"});
  wc.Remove("a.txt");
  EXPECT_EQ(wc.Status(), Lines{});
  wc.Ok({"commit", "-m", "c"});
  EXPECT_EQ(wc.Ok({"cat", "2", "a.txt"}).Out, "staged\n");
}

TEST(Status, IgnoreListAndPatterns) {
  WorkingCopy wc;
  wc.Write("build.obj", "o");
  wc.Write("old.obj", "o");
  wc.Write("notes.txt", "n");
  wc.CommitAll("base");  // old.obj and build.obj are committed
  wc.Write(".Pelto/Ignore.txt", "*.OBJ\r\n");
  wc.Write("x.obj", "x");
  wc.Write("sub/secret.txt", "s");
  wc.Write("sub/staged.txt", "s");
  wc.Ok({"add", "sub/staged.txt"});
  wc.Ok({"ignore", "sub/secret.txt", "sub\\staged.txt"});
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "*.OBJ\r\nSUB\\SECRET.TXT\r\nSUB\\STAGED.TXT\r\n");
  // Patterns keep names out of the enumeration, so committed .obj files
  // look missing; the exact list hides unstaged files only.
  EXPECT_EQ(wc.Status(),
            (Lines{"unstaged | lsMissing | build.obj", "unstaged | lsMissing | old.obj",
                   "staged | lsAdded | sub\\staged.txt"}));
  // A path in the root is a pattern too, matching that name in any folder;
  // ignoring committed files is taken only when forced.
  wc.Fails({"ignore", "build.obj", "OLD.OBJ"});
  wc.Ok({"ignore", "--force", "build.obj", "OLD.OBJ"});
  EXPECT_EQ(wc.Status(), Lines{"staged | lsAdded | sub\\staged.txt"});
}

TEST(Status, OrderIsBytewiseWithNewFilesLast) {
  WorkingCopy wc;
  for (const char* n : {"a.txt", "B.txt", "c.txt"}) wc.Write(n, "1\n");
  wc.CommitAll("base");
  for (const char* n : {"a.txt", "B.txt"}) wc.Write(n, "2\n");
  wc.Write("A-new.txt", "n\n");
  wc.Write("0-new.txt", "n\n");
  wc.Remove("c.txt");
  EXPECT_EQ(wc.Status(), (Lines{"unstaged | lsModified | B.txt", "unstaged | lsModified | a.txt",
                                "unstaged | lsMissing | c.txt", "unstaged | lsNew | 0-new.txt",
                                "unstaged | lsNew | A-new.txt"}));
  const auto human = wc.Ok({"status"}).Out;
  EXPECT_EQ(human.rfind("Unstaged Changes\n", 0), 0u) << human;
  EXPECT_NE(human.find("modified:     B.txt"), std::string::npos) << human;
}

TEST(Status, CommittedFilesNeverInflateForACleanScan) {
  // A file changed in an old version and untouched since is read from the
  // cache; deleting the cache makes the next load rebuild it.
  WorkingCopy wc;
  wc.Write("old.txt", std::string(5000, 'o'));
  wc.CommitAll("1");
  wc.Write("new.txt", "n\n");
  wc.CommitAll("2");
  EXPECT_EQ(wc.Status(), Lines{});
  wc.Remove(".Pelto/Cache.dat");
  EXPECT_EQ(wc.Status(), Lines{});
  EXPECT_TRUE(wc.Exists(".Pelto/Cache.dat"));
  // A damaged cache is only slower: the store answers, and the user is told
  // how to repair it.
  wc.Write(".Pelto/Cache.dat", "damaged");
  EXPECT_EQ(wc.Status(), Lines{});
  wc.Write("old.txt", std::string(5000, 'O'));
  const auto r = test::RunCliIn(wc.Path(), {"status", "--porcelain"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "unstaged\tlsModified\told.txt\n");
  EXPECT_NE(r.Err.find("Cache.dat"), std::string::npos) << r.Err;
  wc.Ok({"rebuild-cache"});
  EXPECT_EQ(wc.Status(), Lines{"unstaged | lsModified | old.txt"});
  EXPECT_EQ(test::RunCliIn(wc.Path(), {"status"}).Err, "");
}

TEST(Status, SpecialFilesAreSkippedNotRead) {
  WorkingCopy wc;
  wc.Write("a.txt", "a");
  ASSERT_EQ(test::RunProcess({"mkfifo", wc / "pipe"}).ExitCode, 0);
  const auto r = test::RunCliIn(wc.Path(), {"status", "--porcelain"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "unstaged\tlsNew\ta.txt\n");
  EXPECT_NE(r.Err.find("pipe"), std::string::npos);
}

TEST(Status, UnreadableFileEndsTheScanNamingIt) {
  const auto prefix = test::WithoutOverridingPermissions();
  if (!prefix) GTEST_SKIP() << "no way to run without the rights that override permissions";
  WorkingCopy wc;
  wc.Write("locked.txt", "x");
  test::RunProcess({"chmod", "000", wc / "locked.txt"});
  const auto r = test::RunCliThrough(*prefix, {"-C", wc.Path(), "status"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("locked.txt\". Permission denied"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

TEST(Status, NamesDifferingInCaseOnlyKeepOneAndWarn) {
  // At the top, and in a folder below names without a capital (which are
  // passed over quickly) on the way to it.
  for (const std::string dir : {"", "lower/case/"}) {
    SCOPED_TRACE(dir);
    test::WorkingCopy wc;
    wc.Write(dir + "a.txt", "committed\n");
    wc.Write("other.txt", "x\n");
    wc.CommitAll("base");
    wc.Write(dir + "A.TXT", "a second file\n");  // the repository cannot tell it apart
    const auto r = test::RunCliIn(wc.Path(), {"status", "--porcelain"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "");  // the committed a.txt stays the one tracked
    EXPECT_NE(r.Err.find("Skipped \"" + dir +
                         "A.TXT\": its name differs only in letter case from \"" + dir + "a.txt\""),
              std::string::npos)
        << r.Err;
  }
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// Files as old as the test makes them: their times are set back, and the
// change time (which cannot be set) gets old by waiting.
void Age() {
  test::RunProcess({"sleep", "2.2"});
}

// A file larger than any content the repository stores (a sparse one,
// read as zeros): status marks it, staging it is refused naming the limit,
// and nothing is staged.
TEST(Status, AFileTooLargeToBeStoredIsMarkedAndRefusedNamingTheLimit) {
  WorkingCopy wc;
  wc.Write("small.txt", "s\n");
  wc.CommitAll("base");
  ASSERT_EQ(test::RunProcess({"truncate", "-s", "1073741825", wc / "big.bin"}).ExitCode, 0);
  EXPECT_EQ(wc.Ok({"status"}).Out,
            "Unstaged Changes\n"
            "    new:          big.bin (too large to be stored)\n");
  EXPECT_EQ(wc.Fails({"add", "big.bin"}),
            "File 'big.bin' is too large to be stored: 1073741825 bytes, and the largest content "
            "is 1 GiB");
  EXPECT_EQ(wc.Status(), Lines{"unstaged | lsNew | big.bin"});
}

TEST(StatCache, UnchangedFilesAreKnownAndEveryChangeIsStillSeen) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "alpha\n");
  wc.Write("b.txt", "bravo\n");
  wc.CommitAll("base");
  Age();
  EXPECT_EQ(wc.Status(), test::Lines{});
  ASSERT_TRUE(wc.Exists(".Pelto/Stat.dat"));  // what the scan learnt

  // Same size, last-write time put back: the change time still tells.
  wc.Write("a.txt", "ALPHA\n");
  ASSERT_EQ(test::RunProcess({"touch", "-r", wc / "b.txt", wc / "a.txt"}).ExitCode, 0);
  EXPECT_EQ(wc.Status(), test::Lines{"unstaged | lsModified | a.txt"});
  // Replaced by another file with the same times.
  wc.Write("b2", "BRAVO\n");
  test::RunProcess({"touch", "-r", wc / "b.txt", wc / "b2"});
  test::RunProcess({"mv", wc / "b2", wc / "b.txt"});
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsModified | a.txt", "unstaged | lsModified | b.txt"}));
}

// The scan of the first `add` runs before the repository folder exists:
// what it learnt is written with the first index, so the status after it
// reads no file again (and so learns nothing new).
TEST(StatCache, TheFirstAddOfAFolderRecordsWhatItRead) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "alpha\n");
  wc.Write("sub/b.bin", std::string("b\0", 2));
  Age();
  wc.Ok({"add", "-A"});
  ASSERT_TRUE(wc.Exists(".Pelto/Stat.dat"));
  const std::string learnt = wc.Read(".Pelto/Stat.dat");
  EXPECT_EQ(wc.Status(), (test::Lines{"staged | lsNew | a.txt", "staged | lsNew | sub\\b.bin"}));
  EXPECT_EQ(wc.Read(".Pelto/Stat.dat"), learnt);
}

// What comparing the lines of a text with other bytes found (other line
// ends alone, or a change) is kept: the next status answers the same and
// learns nothing new, and it holds only for the content compared with.
TEST(StatCache, WhatTheLinesComparisonFoundIsKeptForThatContent) {
  test::WorkingCopy wc;
  wc.Write("ends.txt", "one\ntwo\n");
  wc.Write("changed.txt", "x\ny\n");
  wc.Write("staged.txt", "s\n");
  wc.CommitAll("base");
  wc.Write("ends.txt", "one\r\ntwo\r\n");
  wc.Write("changed.txt", "x\nY\n");
  wc.Write("staged.txt", "s2\n");
  wc.Ok({"add", "staged.txt"});
  wc.Write("staged.txt", "s2\r\n");
  Age();
  const test::Lines expected{"unstaged | lsModified | changed.txt",
                             "staged | lsModified | staged.txt"};
  EXPECT_EQ(wc.Status(), expected);
  const std::string learnt = wc.Read(".Pelto/Stat.dat");
  EXPECT_EQ(wc.Status(), expected);
  EXPECT_EQ(wc.Read(".Pelto/Stat.dat"), learnt);
  // Staged: compared with the staged content now, not with the base.
  wc.Ok({"add", "changed.txt"});
  wc.Write("changed.txt", "x\r\nY\r\n");
  Age();
  const test::Lines staged{"staged | lsModified | changed.txt", "staged | lsModified | staged.txt"};
  EXPECT_EQ(wc.Status(), staged);
  EXPECT_EQ(wc.Status(), staged);
  wc.Ok({"commit", "-m", "both"});
  EXPECT_EQ(wc.Status(), test::Lines{});
}

TEST(StatCache, ADamagedOrForeignCacheIsNone) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "alpha\n");
  wc.CommitAll("base");
  Age();
  wc.Status();
  // Entries that claim a wrong digest for an unchanged-looking file, and
  // plain damage: neither hides a change nor stops the scan.
  wc.Write("a.txt", "omega\n");
  wc.Write(".Pelto/Stat.dat", "damaged");
  EXPECT_EQ(wc.Status(), test::Lines{"unstaged | lsModified | a.txt"});
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

TEST(StatusWords, TheSameWordsInBothListsAndOneLineARenamePair) {
  test::WorkingCopy wc;
  for (const char* n : {"keep.txt", "mod.txt", "del.txt", "stagedmod.txt", "stageddel.txt",
                        "back.txt", "ren.txt", "renmod.txt"})
    wc.Write(n, std::string(n) + "\n");
  wc.CommitAll("base");
  wc.Write("new.txt", "n\n");
  wc.Write("mod.txt", "changed\n");
  wc.Remove("del.txt");
  wc.Write("stagednew.txt", "s\n");
  wc.Write("stagedmod.txt", "staged\n");
  wc.Remove("stageddel.txt");
  wc.Remove("back.txt");
  wc.Ok({"add", "stagednew.txt", "stagedmod.txt", "stageddel.txt", "back.txt"});
  wc.Write("stagednew.txt", "s2\n");
  wc.Write("stagedmod.txt", "staged, then changed\n");
  wc.Write("back.txt", "back\n");
  wc.Ok({"mv", "ren.txt", "ren2.txt"});
  wc.Ok({"mv", "renmod.txt", "renmod2.txt"});
  wc.Write("renmod2.txt", "changed too\n");
  wc.Ok({"mv", "keep.txt", "kept.txt"});
  wc.Ok({"add", "kept.txt"});
  EXPECT_EQ(wc.Ok({"status"}).Out,
            "Unstaged Changes\n"
            "    deleted:                del.txt\n"
            "    modified:               mod.txt\n"
            "    renamed:                ren.txt -> ren2.txt\n"
            "    renamed, modified:      renmod.txt -> renmod2.txt\n"
            "    modified after staging: stagedmod.txt\n"
            "    new:                    new.txt\n"
            "    modified after staging: stagednew.txt\n"
            "\n"
            "Staged Changes (Will Commit)\n"
            "    deleted:      back.txt (back on disk)\n"
            "    renamed:      keep.txt -> kept.txt\n"
            "    deleted:      stageddel.txt\n"
            "    modified:     stagedmod.txt\n"
            "    new:          stagednew.txt\n");
}

TEST(StatusWords, AFolderRenameIsOneLinePerFile) {
  test::WorkingCopy wc;
  for (int i = 0; i < 12; ++i) wc.Write("lib/f" + std::to_string(i) + ".c", "x\n");
  wc.CommitAll("base");
  wc.Ok({"mv", "lib", "src"});
  auto lines = [](const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  const std::string unstaged = wc.Ok({"status"}).Out;
  EXPECT_EQ(lines(unstaged), 1u + 12u) << unstaged;
  EXPECT_NE(unstaged.find("    renamed:      lib/f10.c -> src/f10.c\n"), std::string::npos);
  EXPECT_EQ(wc.Status().size(), 24u);  // scripts still see both rows of a pair
  wc.Ok({"add", "-A"});
  EXPECT_EQ(lines(wc.Ok({"status"}).Out), 1u + 12u);
}

TEST(StatusWords, WithoutARepositoryWhatAddWouldStage) {
  test::TempDir dir;
  dir.Write("a.txt", "a\n");
  dir.Write("sub/b.txt", "b\n");
  const auto r = test::RunCliIn(dir.Path(), {"status"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, "Not a working copy yet: no Pelto repository in " + dir.Path() +
                       " or any folder above it.\n"
                       "'pelto-cli init' starts one here; 'pelto-cli add -A' starts one and "
                       "stages these files:\n\n"
                       "Unstaged Changes\n    new:          a.txt\n    new:          sub/b.txt\n");
  EXPECT_FALSE(dir.Exists(".Pelto"));  // looking writes nothing
  EXPECT_EQ(test::RunCliIn(dir.Path(), {"init"}).Out,
            "Started an empty Pelto repository in " + dir.Path() + "/.Pelto/\n");
  EXPECT_EQ(test::RunCliIn(dir / "sub", {"root"}).Out, dir.Path() + "\n");
  EXPECT_EQ(test::RunCliIn(dir.Path(), {"status"}).Out,
            "Unstaged Changes\n    new:          a.txt\n    new:          sub/b.txt\n");
  EXPECT_EQ(test::RunCliIn(dir.Path(), {"init"}).Out,
            "A Pelto repository is already in " + dir.Path() + "/.Pelto/\n");
}

}  // namespace
}  // namespace pelto
