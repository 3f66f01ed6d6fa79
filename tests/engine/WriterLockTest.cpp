// One writer at a time, readers that never see a write half done, no
// writing over another process's work, and a lock that nobody can leave
// behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Lock.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using platform::LockFile;
using platform::LockMode;
using test::WorkingCopy;

// pelto-cli in `wc`, giving up on the lock after a tenth of a second.
test::CliResult RunQuickly(const WorkingCopy& wc, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", wc.Path()});
  return test::RunCli(args, {}, {{"PELTO_LOCK_WAIT_MS", "100"}});
}

void ExpectBusy(const test::CliResult& r, const char* why) {
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find(std::string("The repository is busy: another Pelto process is ") + why),
            std::string::npos)
      << r.Err;
}

TEST(WriterLock, AWriterKeepsWritersAndReadersOut) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "b\n");
  wc.Write("c.txt", "c\n");
  wc.Ok({"add", "c.txt"});
  const std::string index = wc.Read(".Pelto/Index.dat");
  {
    LockFile held(wc / ".Pelto/Lock", LockMode::Exclusive);  // this process writes
    ExpectBusy(RunQuickly(wc, {"add", "-A"}), "writing to it");
    ExpectBusy(RunQuickly(wc, {"commit", "-m", "x"}), "writing to it");
    // Readers wait for a whole picture rather than read a write half done.
    ExpectBusy(RunQuickly(wc, {"status"}), "writing to it");
    ExpectBusy(RunQuickly(wc, {"verify"}), "writing to it");
    EXPECT_EQ(wc.Read(".Pelto/Index.dat"), index);
    EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n");
  }
  EXPECT_EQ(wc.Status().size(), 2u);
}

TEST(WriterLock, ReadersShareTheLockAndHoldWritersBack) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "b\n");
  LockFile reading(wc / ".Pelto/Lock", LockMode::Shared);
  EXPECT_EQ(RunQuickly(wc, {"status", "--porcelain"}).Out, "unstaged\tlsModified\ta.txt\n");
  EXPECT_EQ(RunQuickly(wc, {"verify"}).Code, 0);
  ExpectBusy(RunQuickly(wc, {"add", "-A"}), "reading it");
  EXPECT_FALSE(wc.Exists(".Pelto/Index.dat"));
}

TEST(WriterLock, ALockFileLeftBehindBlocksNobody) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  // What the lock file holds means nothing: a process id of a process that
  // is gone, of one that runs (pid 1 after a reboot), or nothing at all.
  int version = 1;
  for (const char* left : {"2147483646\nhost\n", "1\n", ""}) {
    SCOPED_TRACE(left);
    wc.Write(".Pelto/Lock", left);
    wc.Write("a.txt", left + std::string("x\n"));
    EXPECT_EQ(RunQuickly(wc, {"add", "a.txt"}).Code, 0);
    EXPECT_EQ(RunQuickly(wc, {"commit", "-m", "next"}).Out,
              "Committed version " + std::to_string(++version) + ".\n");
    EXPECT_TRUE(wc.Exists(".Pelto/Lock"));  // never deleted, so never taken from anyone
  }
}

TEST(WriterLock, TheLockGoesWithAHolderThatIsKilled) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "b\n");
  // Another process takes the lock and is then killed: nothing it could do
  // on its way out releases the lock, only its end does.
  const std::string pids = wc / "pids";
  std::thread holder([&] {
    test::RunProcess({"flock", "-o", wc / ".Pelto/Lock", "sh", "-c",
                      "echo $PPID $$ > '" + pids + "'; exec sleep 30"});
  });
  for (int i = 0; i < 500 && !wc.Exists("pids"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the line is whole
  ASSERT_TRUE(wc.Exists("pids"));
  ExpectBusy(RunQuickly(wc, {"add", "a.txt"}), "writing to it");
  const std::string both = wc.Read("pids");
  const auto space = both.find(' ');
  ::kill(static_cast<pid_t>(std::stol(both.substr(0, space))), SIGKILL);
  ::kill(static_cast<pid_t>(std::stol(both.substr(space + 1))), SIGKILL);
  holder.join();
  EXPECT_EQ(RunQuickly(wc, {"add", "a.txt"}).Code, 0);
  EXPECT_EQ(RunQuickly(wc, {"commit", "-m", "x"}).Out, "Committed version 2.\n");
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

  // An engine that writes itself goes on writing.
  TPelto_Engine fresh(wc.Path());
  fresh.Load();
  fresh.AddToIgnore("x");
  fresh.SaveIgnoreList();
  fresh.AddToIgnore("y");
  fresh.SaveIgnoreList();
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "X\r\nY\r\n");
}

TEST(WriterLock, ALockFileRemovedUnderAWriterLosesNoStagedChange) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  wc.Write("large.txt", "large\n");
  wc.Write("other.txt", "other\n");
  TWorkspace first;
  first.OpenProject(wc.Path());
  TListItemData* large = nullptr;
  for (TListItemData* r : first.UnstagedRows())
    if (r->FileName == "large.txt") large = r;
  ASSERT_NE(large, nullptr);
  {
    // The first writer holds the lock (compressing a large file, say) when
    // the lock file is removed and a second writer stages its change.
    TPelto_Engine::WriteLock holding(*first.Engine());
    wc.Remove(".Pelto/Lock");
    wc.Ok({"add", "other.txt"});
    EXPECT_THROW(first.Stage(std::vector{large}), EStaleError);
  }
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsNew | large.txt", "staged | lsAdded | other.txt"}));
}

TEST(WriterLock, ALockTakenOnAFileRemovedMeanwhileIsTakenAgainOnTheFileThere) {
  WorkingCopy wc;
  platform::CreateDirectories(wc / ".Pelto");
  const std::string path = wc / ".Pelto/Lock";
  auto first = std::make_unique<LockFile>(path, LockMode::Exclusive);
  // The second opened the file and waits for the first to let go...
  std::atomic<bool> locked{false};
  std::thread second([&] {
    LockFile lock(path, LockMode::Exclusive, std::chrono::seconds(20));
    locked = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // ...when the file is removed and a third takes the lock on a new one.
  wc.Remove(".Pelto/Lock");
  auto third = std::make_unique<LockFile>(path, LockMode::Exclusive, std::chrono::milliseconds(0));
  first.reset();
  // The second's lock on the removed file would exclude nobody: it waits
  // for the third instead. (A second that has not even tried yet passes
  // this as well; it never fails for a slow machine.)
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(locked);
  third.reset();
  second.join();
  EXPECT_TRUE(locked);
}

// Four processes commit at once, again and again, each time after a lock
// file left by a process that is gone, while a fifth checks the repository
// over and over: one commit wins each round, every version a commit
// reports is there with its content, and the check never takes a commit
// half done for damage.
TEST(WriterLock, RacingWritersAfterAStaleLockLoseNothing) {
  WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("base");
  std::set<int> reported{1};
  const int rounds = 20;
  int checks = 0;
  for (int round = 0; round < rounds; ++round) {
    wc.Write(".Pelto/Lock", "2147483646\n");
    const std::string content = "round " + std::to_string(round) + "\n";
    wc.Write("a.txt", content);
    wc.Ok({"add", "a.txt"});
    std::vector<test::CliResult> results(4);
    std::atomic<int> running{static_cast<int>(results.size())};
    std::vector<std::thread> racers;
    for (auto& r : results)
      racers.emplace_back([&] {
        r = test::RunCliIn(wc.Path(), {"commit", "-m", "race"});
        --running;
      });
    do {
      const auto v = test::RunCliIn(wc.Path(), {"verify"});
      EXPECT_EQ(v.Code, 0) << v.Out << v.Err;
      ++checks;
    } while (running > 0);
    for (auto& t : racers) t.join();
    int made = 0;
    for (const auto& r : results) {
      if (r.Code == 0) {
        ++made;
        int v = 0;
        ASSERT_EQ(std::sscanf(r.Out.c_str(), "Committed version %d.", &v), 1) << r.Out;
        EXPECT_TRUE(reported.insert(v).second) << "version " << v << " reported twice";
        EXPECT_EQ(wc.Ok({"cat", std::to_string(v), "a.txt"}).Out, content);
      } else {
        EXPECT_TRUE(r.Err.find("changed by another process") != std::string::npos ||
                    r.Err.find("No files for commit.") != std::string::npos ||
                    r.Err.find("The repository is busy") != std::string::npos)
            << r.Err;
      }
    }
    EXPECT_EQ(made, 1);
  }
  EXPECT_EQ(static_cast<int>(reported.size()), rounds + 1);
  EXPECT_GE(checks, rounds);
  EXPECT_EQ(wc.Ok({"verify"}).Code, 0);
}

}  // namespace
}  // namespace pelto
