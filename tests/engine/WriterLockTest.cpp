// One writer at a time, and no writing over another process's work.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Lock.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

TEST(WriterLock, ASecondWriterIsRefusedAndWritesNothing) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "b\n");
  wc.Write("c.txt", "c\n");
  wc.Ok({"add", "c.txt"});
  const std::string index = wc.Read(".Pelto/Index.dat");
  platform::LockFile held(wc / ".Pelto/Lock");  // this (live) process writes
  const std::string err = wc.Fails({"add", "-A"});
  EXPECT_NE(err.find("The repository is busy"), std::string::npos) << err;
  EXPECT_NE(wc.Fails({"commit", "-m", "x"}).find("busy"), std::string::npos);
  EXPECT_EQ(wc.Read(".Pelto/Index.dat"), index);
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n");
  // Readers are not held up.
  EXPECT_EQ(wc.Status().size(), 2u);
}

TEST(WriterLock, ALockLeftByADeadProcessIsCleared) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write(".Pelto/Lock", "2147483646\n");
  wc.CommitAll("base");
  EXPECT_FALSE(wc.Exists(".Pelto/Lock"));
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n");
}

TEST(WriterLock, AStaleViewRefusesToWriteOverAnotherCommit) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "mine\n");
  wc.Ok({"add", "a.txt"});

  TPelto_Engine engine(wc.Path());
  engine.Load();  // sees version 1 and the staged a.txt

  wc.Ok({"commit", "-m", "theirs"});  // another process commits version 2
  EXPECT_THROW(engine.Commit("mine", "", 0, ""), EStaleError);
  EXPECT_THROW(engine.SaveIndex(), EStaleError);
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n");
  EXPECT_EQ(wc.Ok({"cat", "2", "a.txt"}).Out, "mine\n");
  EXPECT_FALSE(wc.Exists(".Pelto/Lock"));

  // An engine that writes itself goes on writing.
  TPelto_Engine fresh(wc.Path());
  fresh.Load();
  fresh.AddToIgnore("x");
  fresh.SaveIgnoreList();
  fresh.AddToIgnore("y");
  fresh.SaveIgnoreList();
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "X\r\nY\r\n");
}

TEST(WriterLock, RacingCommitsMakeOneVersion) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  for (int round = 0; round < 3; ++round) {
    wc.Write("a.txt", "round " + std::to_string(round) + "\n");
    wc.Ok({"add", "a.txt"});
    std::vector<test::CliResult> results(4);
    std::vector<std::thread> racers;
    for (auto& r : results)
      racers.emplace_back([&] { r = test::RunCliIn(wc.Path(), {"commit", "-m", "race"}); });
    for (auto& t : racers) t.join();
    int made = 0;
    for (const auto& r : results) {
      made += r.Code == 0;
      if (r.Code != 0) {
        EXPECT_TRUE(r.Err.find("busy") != std::string::npos ||
                    r.Err.find("changed by another process") != std::string::npos ||
                    r.Err.find("No files for commit.") != std::string::npos)
            << r.Err;
      }
    }
    EXPECT_EQ(made, 1);
  }
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n3.dat\r\n4.dat\r\n");
  EXPECT_EQ(wc.Ok({"verify"}).Code, 0);
}

}  // namespace
}  // namespace pelto
