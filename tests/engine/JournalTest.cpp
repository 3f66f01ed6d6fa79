// A journal left behind is trusted only as far as it proves itself: what it
// cannot prove is left undone and the journal is set aside with a warning.

#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoJournal.h"
#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "store/Digest.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

std::string Sha(const std::string& bytes) {
  return DigestToHex(CalcSha256(bytes));
}

// Two versions, a pending rename a.txt -> b.txt and a staged c.txt.
void MakeRepository(const WorkingCopy& wc) {
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first");
  wc.Write("d.txt", "d\n");
  wc.CommitAll("second");
  wc.Ok({"mv", "a.txt", "b.txt"});
  wc.Write("c.txt", "c\n");
  wc.Ok({"add", "c.txt"});
}

TEST(Journal, WhatAJournalCannotProveIsLeftUndoneAndTheJournalSetAside) {
  struct Case {
    const char* what;
    // The journal's lines after its point (History.txt as it is).
    std::string lines;
    const char* warning;  // a part of the warning
  };
  const Case cases[] = {
      {"the index deleted without naming it", "index delete\r\n", "Index.dat holds something else"},
      {"a pending rename forgotten without naming Rename.txt", "forget \"a.txt\"->\"b.txt\"\r\n",
       "Rename.txt holds something else"},
      {"a pending rename into the repository folder", "record \"d.txt\"->\".Pelto\\x\"\r\n",
       "Unsafe file name"},
      {"a line it does not know", "delete everything\r\n", "is not understood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingCopy wc;
    MakeRepository(wc);
    const std::string index = wc.Read(".Pelto/Index.dat");
    const std::string renames = wc.Read(".Pelto/Rename.txt");
    const std::string journal =
        "holds History.txt " + Sha(wc.Read(".Pelto/History.txt")) + "\r\n" + c.lines;
    wc.Write(".Pelto/Journal.txt", journal);

    const auto status = wc.Ok({"status", "--porcelain"});
    EXPECT_NE(status.Err.find("warning: Journal.txt"), std::string::npos) << status.Err;
    EXPECT_NE(status.Err.find(c.warning), std::string::npos) << status.Err;
    EXPECT_EQ(status.Out,
              "unstaged\tlsRenamedOld\ta.txt\tb.txt\nunstaged\tlsRenamedNew\tb.txt\ta.txt\n"
              "staged\tlsAdded\tc.txt\n");
    EXPECT_EQ(wc.Read(".Pelto/Index.dat"), index);
    EXPECT_EQ(wc.Read(".Pelto/Rename.txt"), renames);
    EXPECT_FALSE(wc.Exists(".Pelto/Journal.txt"));
    EXPECT_EQ(wc.Read(".Pelto/Journal-damaged.txt"), journal);
    // Nothing is stuck: the next commands work, and see no journal.
    EXPECT_EQ(wc.Ok({"status"}).Err, "");
    wc.Ok({"add", "b.txt"});
    wc.Ok({"commit", "-m", "third"});
    EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());
  }
}

TEST(Journal, WhatAJournalProvesIsDone) {
  WorkingCopy wc;
  MakeRepository(wc);
  // A commit cut short after its point: History.txt lists the version,
  // and the index it consumed is still there as it was.
  wc.Write(".Pelto/Journal.txt", "holds History.txt " + Sha(wc.Read(".Pelto/History.txt")) +
                                     "\r\nindex was " + Sha(wc.Read(".Pelto/Index.dat")) +
                                     "\r\nindex delete\r\n");
  const auto status = wc.Ok({"status", "--porcelain"});
  EXPECT_EQ(status.Err, "");
  EXPECT_NE(status.Out.find("unstaged\tlsNew\tc.txt\n"), std::string::npos) << status.Out;
  EXPECT_FALSE(wc.Exists(".Pelto/Index.dat"));
  EXPECT_FALSE(wc.Exists(".Pelto/Journal.txt"));
  EXPECT_FALSE(wc.Exists(".Pelto/Journal-damaged.txt"));
}

TEST(Journal, AJournalThatIsAFolderIsReported) {
  WorkingCopy wc;
  MakeRepository(wc);
  platform::CreateDirectories(wc / ".Pelto/Journal.txt");
  EXPECT_EQ(wc.Ok({"status"}).Err.find("warning: Journal.txt is a folder"), 0u);
  const auto r = test::RunCliIn(wc.Path(), {"verify"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find(".Pelto/Journal.txt: is a folder"), std::string::npos) << r.Out;
}

// The working files follow a shelf only while they are as it left them: a
// file changed between the journal's point and its tidying is left and
// named, and a shelf that was to go after applying stays, since it holds
// the only copy of that file's shelved bytes.
TEST(Journal, AShelfsTidyingLeavesAFileChangedMeanwhileAndKeepsTheShelf) {
  for (const bool changedMeanwhile : {false, true}) {
    SCOPED_TRACE(changedMeanwhile ? "changed meanwhile" : "untouched");
    WorkingCopy wc;
    wc.Write("a.txt", "one\n");
    wc.Write("b.txt", "b\n");
    wc.CommitAll("first");
    wc.Write("a.txt", "two\n");
    wc.Write("b.txt", "b2\n");
    wc.Ok({"shelve", "-m", "aside"});
    ASSERT_EQ(wc.Read("a.txt"), "one\n");
    if (changedMeanwhile) wc.Write("a.txt", "three\n");

    TPelto_Engine engine(wc.Path());
    engine.Load(false, false);
    TJournal journal;
    journal.Point = TJournal::ptWritten;
    journal.ShelfApply = journal.ShelfDrop = 1;
    std::vector<std::string> left;
    {
      // As every writer tidies: holding the lock.
      TPelto_Engine::WriteLock lock(engine);
      EXPECT_EQ(engine.Tidy(journal, &left), "");
    }
    EXPECT_EQ(left,
              changedMeanwhile ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
    EXPECT_EQ(wc.Read("a.txt"), changedMeanwhile ? "three\n" : "two\n");
    EXPECT_EQ(wc.Read("b.txt"), "b2\n");
    EXPECT_EQ(wc.Exists(".Pelto/Shelves/1"), changedMeanwhile);
  }
}

}  // namespace
}  // namespace pelto
