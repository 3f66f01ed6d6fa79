// shelve end to end: what is staged and what is changed goes aside and comes
// back exactly, byte for byte; a file changed since stops the apply; a
// shelve or an apply stopped at any write is done whole or not at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

// Everything shelving may touch: the status, every working file's bytes,
// the staged snapshot's and the pending renames' files.
struct State {
  // Index and Renames are empty when their file is absent, so an absent file and an empty file
  // compare equal.
  test::Lines Status;
  std::map<std::string, std::string> Files;
  std::string Index, Renames;
  bool operator==(const State&) const = default;
};

// Compares field by field so a failure shows which part differs. Index.dat is binary, so only the
// fact that it differs is printed.
void ExpectSame(const State& now, const State& expected) {
  EXPECT_EQ(now.Status, expected.Status);
  EXPECT_EQ(now.Files, expected.Files);
  EXPECT_TRUE(now.Index == expected.Index) << "Index.dat differs";
  EXPECT_EQ(now.Renames, expected.Renames);
}

// Paths are joined with '/'. The name ".Pelto" can only match at the top level, because deeper
// names carry their folder prefix.
void ReadFiles(const WorkingCopy& wc, const std::string& rel,
               std::map<std::string, std::string>& files) {
  for (const platform::DirEntry& e : platform::ListDirectory(wc / rel)) {
    const std::string name = rel.empty() ? e.Name : rel + "/" + e.Name;
    // A write stopped half way may leave a temporary file; the scan never
    // sees one.
    if (name == ".Pelto" || platform::IsTemporaryFileName(e.Name)) continue;
    if (e.Info.IsDirectory)
      ReadFiles(wc, name, files);
    else
      files[name] = wc.Read(name);
  }
}

// The status is read by running the program, so capturing is itself a command run in the working
// copy.
State Capture(const WorkingCopy& wc) {
  State s;
  s.Status = wc.Status();
  ReadFiles(wc, "", s.Files);
  if (wc.Exists(".Pelto/Index.dat")) s.Index = wc.Read(".Pelto/Index.dat");
  if (wc.Exists(".Pelto/Rename.txt")) s.Renames = wc.Read(".Pelto/Rename.txt");
  return s;
}

// bin.dat is written with an explicit length so its zero byte is kept; dir/d.txt puts a file in a
// subfolder.
void MakeBase(const WorkingCopy& wc) {
  wc.Write("a.txt", "a1\n");
  wc.Write("b.txt", "b1\n");
  wc.Write("c.txt", "c1\n");
  wc.Write("bin.dat", std::string("\0\1\2\3", 4));
  wc.Write("dir/d.txt", "d1\n");
  wc.CommitAll("base");
}

struct Case {
  const char* Name;
  std::function<void(const WorkingCopy&)> Change;
  std::vector<std::string> Flags;  // of shelve
  // An empty After means shelving leaves nothing changed.
  test::Lines After;               // the status once shelved
};

TEST(CliShelve, StagedAndUnstagedChangesComeBackExactly) {
  const std::vector<Case> cases = {
      {"staged only",
       [](const WorkingCopy& wc) {
         wc.Write("a.txt", "a2 staged\n");
         wc.Ok({"add", "a.txt"});
       },
       {},
       {}},
      {"unstaged only",
       [](const WorkingCopy& wc) {
         // CRLF endings and an extra byte in a binary file check that the changes come back byte
         // for byte.
         wc.Write("b.txt", "b2\r\n");
         wc.Remove("c.txt");
         wc.Write("bin.dat", std::string("\0\1\2\3\4", 5));
       },
       {},
       {}},
      {"staged, then changed again",
       [](const WorkingCopy& wc) {
         wc.Write("a.txt", "a2 staged\n");
         wc.Ok({"add", "a.txt"});
         wc.Write("a.txt", "a3 after staging\n");
       },
       {},
       {}},
      {"renames, staged and pending",
       [](const WorkingCopy& wc) {
         wc.Ok({"mv", "a.txt", "x.txt"});
         wc.Ok({"add", "x.txt"});
         wc.Write("x.txt", "a1 changed after the rename was staged\n");
         wc.Ok({"mv", "dir/d.txt", "moved/d.txt"});
       },
       {},
       {}},
      {"deletions, staged and not",
       [](const WorkingCopy& wc) {
         wc.Remove("b.txt");
         wc.Ok({"add", "b.txt"});
         wc.Remove("c.txt");
       },
       {},
       {}},
      {"new files, staged and not",
       [](const WorkingCopy& wc) {
         wc.Write("staged new.txt", "s\n");
         wc.Ok({"add", "staged new.txt"});
         wc.Write("new/deep.txt", "n\n");
         // A name with non-ASCII bytes and empty content.
         wc.Write("\xc3\xa4.txt", "");
       },
       {"--include-new"},
       {}},
      {"new files stay without --include-new",
       [](const WorkingCopy& wc) {
         wc.Write("a.txt", "a2\n");
         wc.Write("new.txt", "n\n");
       },
       {},
       {"unstaged | lsNew | new.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WorkingCopy wc;
    MakeBase(wc);
    // The clean state is captured before the change so the shelved working files can be compared
    // with it.
    const State clean = Capture(wc);
    c.Change(wc);
    const State before = Capture(wc);
    std::vector<std::string> args = {"shelve", "-m", c.Name};
    args.insert(args.end(), c.Flags.begin(), c.Flags.end());
    wc.Ok(args);
    // Back to the newest version: the working copy, the staged snapshot,
    // the pending renames (and the folders they made).
    const State shelved = Capture(wc);
    EXPECT_EQ(shelved.Status, c.After);
    // The working files must equal the clean ones only when shelving was expected to leave nothing
    // behind.
    if (c.After.empty()) {
      EXPECT_EQ(shelved.Files, clean.Files);
    }
    // Shelving clears the staged snapshot and the pending renames.
    EXPECT_EQ(shelved.Index, "");
    EXPECT_EQ(shelved.Renames, "");
    EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());

    wc.Ok({"shelve", "pop"});
    // pop restores everything captured before the shelve and removes the shelf, leaving the list
    // empty.
    ExpectSame(Capture(wc), before);
    EXPECT_EQ(wc.Ok({"shelve", "list"}).Out, "No shelves.\n");
  }
}

TEST(CliShelve, AFileChangedSinceStopsTheApplyUnlessForced) {
  WorkingCopy wc;
  MakeBase(wc);
  wc.Write("a.txt", "a2 shelved\n");
  wc.Write("b.txt", "b2 staged\n");
  wc.Ok({"add", "b.txt"});
  wc.Ok({"shelve"});
  wc.Write("a.txt", "a3 since\n");
  wc.Write("b.txt", "b3 staged since\n");
  wc.Ok({"add", "b.txt"});
  const State since = Capture(wc);
  // Both a.txt's working change and b.txt's staged change since the shelve stop the apply, and
  // nothing is written.
  EXPECT_EQ(wc.Fails({"shelve", "apply", "1"}),
            "Shelf 1 was not applied: these files changed since it was made: a.txt, b.txt "
            "(forcing it writes over them)");
  ExpectSame(Capture(wc), since);
  // A file that is already as the shelf holds it is no obstacle.
  wc.Write("a.txt", "a2 shelved\n");
  wc.Ok({"reset", "b.txt"});
  wc.Write("b.txt", "b1\n");
  wc.Ok({"shelve", "apply", "1"});
  EXPECT_EQ(wc.Read("a.txt"), "a2 shelved\n");
  // The apply restores both sides: a.txt as an unstaged change and b.txt as a staged one.
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsModified | a.txt", "staged | lsModified | b.txt"}));

  // Forced over a change, the shelf's bytes win; it stays until dropped.
  wc.Ok({"reset", "-A"});
  wc.Write("b.txt", "b4\n");
  // --force writes the shelf's staged b.txt over the unstaged b4.
  wc.Ok({"shelve", "apply", "--force", "1"});
  EXPECT_EQ(wc.Read("b.txt"), "b2 staged\n");
  // apply, unlike pop, keeps the shelf until it is dropped.
  EXPECT_NE(wc.Ok({"shelve", "list"}).Out.find("shelf 1 "), std::string::npos);
  wc.Ok({"shelve", "drop", "1"});
  EXPECT_EQ(wc.Fails({"shelve", "apply", "1"}), "Shelf 1 not found");
}

TEST(CliShelve, ListShowsTheShelvesNewestFirstAndShowTheirPatch) {
  WorkingCopy wc;
  MakeBase(wc);
  wc.Write("a.txt", "a2\n");
  wc.Ok({"add", "a.txt"});
  wc.Ok({"mv", "c.txt", "dir/c.txt"});
  EXPECT_EQ(wc.Ok({"shelve", "-m", "first\nmore"}).Out,
            "Saved shelf 1: 2 files put aside (1 staged); 'pelto-cli shelve pop' brings them "
            "back.\n");
  wc.Remove("b.txt");
  wc.Ok({"shelve", "-m", "second"});
  const std::string list = wc.Ok({"shelve", "list"}).Out;
  const auto second = list.find("shelf 2 "), first = list.find("shelf 1 ");
  ASSERT_NE(second, std::string::npos) << list;
  ASSERT_NE(first, std::string::npos) << list;
  // The newer shelf is listed first.
  EXPECT_LT(second, first);
  EXPECT_NE(list.find("  on version 1\n    second\n    D  b.txt\n"), std::string::npos) << list;
  // The list shows only the message's first line, followed by one row per file with its kind.
  EXPECT_NE(list.find("    first\n    M  a.txt  (staged)\n    R  c.txt -> dir/c.txt\n"),
            std::string::npos)
      << list;
  const std::string show = wc.Ok({"shelve", "show", "1"}).Out;
  EXPECT_NE(show.find("--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-a1\n+a2\n"), std::string::npos)
      << show;
  EXPECT_NE(show.find("rename from c.txt\nrename to dir/c.txt\n"), std::string::npos) << show;
  // The numbers stay: pop takes the newest.
  wc.Ok({"shelve", "drop", "1"});
  EXPECT_EQ(wc.Ok({"shelve", "pop"}).Out, "Applied and dropped shelf 2.\n");
  EXPECT_FALSE(wc.Exists("b.txt"));
  EXPECT_EQ(wc.Fails({"shelve", "pop"}), "There is no shelf to pop");
  wc.Ok({"revert", "--yes", "b.txt"});
  // With b.txt reverted, nothing is left to shelve, so shelve fails.
  EXPECT_EQ(wc.Fails({"shelve"}), "No local changes to shelve");
}

TEST(CliShelve, VerifyChecksTheShelves) {
  WorkingCopy wc;
  MakeBase(wc);
  // The content is long enough to be compressed; flipping a byte near the end of Working.dat
  // corrupts a.txt's record.
  wc.Write("a.txt", "a2, long enough to be compressed: " + std::string(300, 'x') + "\n");
  wc.Ok({"shelve"});
  EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());
  std::string working = wc.Read(".Pelto/Shelves/1/Working.dat");
  working[working.size() - 10] ^= 0x55;
  wc.Write(".Pelto/Shelves/1/Working.dat", working);
  wc.Remove(".Pelto/Shelves/1/Base.dat");
  wc.Write(".Pelto/Shelves/notes.txt", "mine\n");
  TVerifyReport report = VerifyRepository(wc.Path());
  // Sorted, so the three problems can be checked in a fixed order.
  std::sort(report.Problems.begin(), report.Problems.end());
  ASSERT_EQ(report.Problems.size(), 3u);
  EXPECT_EQ(
      report.Problems[0].rfind(".Pelto/Shelves/1/Working.dat: record 'a.txt': the content", 0), 0u)
      << report.Problems[0];
  EXPECT_EQ(report.Problems[1], ".Pelto/Shelves/1: lacks Base.dat");
  EXPECT_EQ(report.Problems[2], ".Pelto/Shelves/notes.txt: is not a shelf");
}

// A shelve or a pop stopped at any write: the next command sees it done
// whole or not at all, and verify accepts what is left.
TEST(CliShelve, AShelveOrAPopStoppedAtAnyWriteCountsWhollyOrNotAtAll) {
  WorkingCopy templ;
  MakeBase(templ);
  templ.Write("a.txt", "a2 staged\n");
  templ.Ok({"add", "a.txt"});
  templ.Write("a.txt", "a3\n");
  templ.Ok({"mv", "c.txt", "moved/c.txt"});
  templ.Remove("b.txt");
  test::TempDir scratch;
  // root is one fixed path reused for every attempt; copy removes it before copying.
  const std::string root = scratch / "wc";
  auto copy = [&](const std::string& from) {
    platform::RemoveTree(root);
    ASSERT_EQ(test::RunProcess({"cp", "-a", from, root}).ExitCode, 0);
  };
  // The states before and after each command, and a template with a shelf.
  WorkingCopy shelvedTempl;
  // The shelve runs in a copy, so templ stays unshelved and its shelved result becomes the
  // template for pop.
  copy(templ.Path());
  const State unshelved = Capture(templ);
  ASSERT_EQ(test::RunCliIn(root, {"shelve"}).Code, 0);
  platform::RemoveTree(shelvedTempl.Path());
  ASSERT_EQ(test::RunProcess({"cp", "-a", root, shelvedTempl.Path()}).ExitCode, 0);
  const State shelved = Capture(shelvedTempl);

  // Each command is stopped at write 1, 2 and so on, until a run gets past all its writes and
  // exits with 0.
  for (const auto& [command, from, before, after] :
       {std::tuple{"shelve", templ.Path(), unshelved, shelved},
        std::tuple{"pop", shelvedTempl.Path(), shelved, unshelved}}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(command) + ", stopped at write " + std::to_string(n));
      copy(from);
      std::vector<std::string> args{"-C", root, "shelve"};
      if (std::string(command) == "pop") args.push_back("pop");
      // PELTO_FAULT makes the run stop at the given write, and a stopped run must exit with 86.
      const auto r = test::RunCli(args, {}, {{"PELTO_FAULT", "crash:" + std::to_string(n)}});
      if (r.Code == 0) break;
      ASSERT_EQ(r.Code, 86) << r.Err;
      // What is left straight after the stop must already pass verify, before any other command
      // runs.
      const TVerifyReport left = VerifyRepository(root);
      EXPECT_TRUE(left.Healthy()) << left.Problems.front();
      // The next command finishes what counted.
      WorkingCopy view;
      platform::RemoveTree(view.Path());
      ASSERT_EQ(test::RunProcess({"cp", "-a", root, view.Path()}).ExitCode, 0);
      const State now = Capture(view);
      // The state must be either the one before the command or the one after it, never a mix.
      if (now != before) ExpectSame(now, after);
      EXPECT_TRUE(VerifyRepository(view.Path()).Healthy());
      // Bounds the loop in case a run never gets past all its writes.
      ASSERT_LT(n, 60);
    }
  }
}

}  // namespace
}  // namespace pelto
