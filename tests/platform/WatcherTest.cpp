// The working-copy watcher driven by real changes in a scratch folder. Each
// wait is bounded: the test drains until what it expects came, or fails at
// a deadline. What must not be reported is checked behind a marker file
// written afterwards: notices of one watcher come in order, so once the
// marker is reported, anything before it was too.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Watcher.h"
#include "support/TestSupport.h"

namespace pelto::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class WatcherTest : public ::testing::Test {
 protected:
  // Drains until every name of `expected` was reported (true), or until
  // the deadline (false). What was reported is in seen_.
  bool WaitFor(TWatcher& watcher, const std::set<std::string>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const TWatchNotices notices = watcher.Drain();
      everything_ = everything_ || notices.Everything;
      seen_.insert(notices.Names.begin(), notices.Names.end());
      bool all = true;
      for (const std::string& name : expected) all = all && seen_.count(name);
      if (all) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Writes a marker and waits for it: every notice before it is in seen_.
  void Barrier(TWatcher& watcher) {
    dir_.Write("marker" + std::to_string(++markers_), "m");
    ASSERT_TRUE(WaitFor(watcher, {"marker" + std::to_string(markers_)}));
  }
  std::unique_ptr<TWatcher> Start(std::vector<std::string> folders, TWatcherOptions options = {}) {
    if (!options.Excluded)
      options.Excluded = [](std::string_view name) { return name == ".Pelto"; };
    auto watcher = std::make_unique<TWatcher>(dir_.Path(), std::move(options));
    watcher->Watch(folders);
    EXPECT_FALSE(watcher->Failed()) << watcher->Failure();
    EXPECT_GE(watcher->Fd(), 0);
    return watcher;
  }

  TempDir dir_;
  std::set<std::string> seen_;
  bool everything_ = false;
  int markers_ = 0;
};

TEST_F(WatcherTest, FilesCreatedChangedRenamedAndDeletedAreNamed) {
  dir_.Write("sub/old.txt", "1");
  auto watcher = Start({"", "sub"});
  dir_.Write("new.txt", "x");
  dir_.Write("sub/old.txt", "2");
  ASSERT_TRUE(WaitFor(*watcher, {"new.txt", "sub\\old.txt"}));
  seen_.clear();
  fs::rename(dir_ / "sub/old.txt", dir_ / "sub/moved.txt");
  fs::remove(dir_ / "new.txt");
  EXPECT_TRUE(WaitFor(*watcher, {"sub\\old.txt", "sub\\moved.txt", "new.txt"}));
  EXPECT_FALSE(everything_);
}

TEST_F(WatcherTest, FoldersMadeLaterAreWatchedWithWhatIsAlreadyInThem) {
  auto watcher = Start({""});
  fs::create_directory(dir_ / "made");
  ASSERT_TRUE(WaitFor(*watcher, {"made"}));
  dir_.Write("made/file.txt", "x");
  EXPECT_TRUE(WaitFor(*watcher, {"made\\file.txt"}));
  // Folders made at once, before the watcher hears of the first: the
  // first's name stands for them, and the deeper ones are watched too.
  fs::create_directories(dir_ / "deep/er/est");
  ASSERT_TRUE(WaitFor(*watcher, {"deep"}));
  dir_.Write("deep/er/est/late.txt", "x");
  EXPECT_TRUE(WaitFor(*watcher, {"deep\\er\\est\\late.txt"}));
  // A folder moved in is watched under its new name, not its old one.
  fs::rename(dir_ / "made", dir_ / "renamed");
  ASSERT_TRUE(WaitFor(*watcher, {"made", "renamed"}));
  seen_.clear();
  dir_.Write("renamed/again.txt", "x");
  EXPECT_TRUE(WaitFor(*watcher, {"renamed\\again.txt"}));
  EXPECT_EQ(seen_.count("made\\again.txt"), 0u);
}

TEST_F(WatcherTest, LinksRepositoryAndForgottenFoldersAreNotFollowed) {
  TempDir outside;
  fs::create_directory(dir_ / ".Pelto");
  dir_.Write("dropped/file.txt", "x");
  auto watcher = Start({"", "dropped"});
  // A link to a folder outside is an entry that changed; its target is
  // never watched.
  fs::create_directory_symlink(outside.Path(), dir_ / "link");
  ASSERT_TRUE(WaitFor(*watcher, {"link"}));
  outside.Write("inside.txt", "x");
  // The repository's own writes, a folder made there included.
  dir_.Write(".Pelto/Index.dat", "x");
  fs::create_directory(dir_ / ".Pelto/Objects");
  dir_.Write(".Pelto/Objects/1.dat", "x");
  // A folder no longer named (newly ignored) is watched no more.
  watcher->Watch(std::vector<std::string>{""});
  EXPECT_EQ(watcher->Count(), 1u);
  dir_.Write("dropped/file.txt", "changed");
  Barrier(*watcher);
  for (const std::string& name : seen_) {
    EXPECT_EQ(name.find("inside"), std::string::npos) << name;
    EXPECT_EQ(name.find(".Pelto"), std::string::npos) << name;
    EXPECT_NE(name, "dropped\\file.txt");
  }
  EXPECT_FALSE(everything_);
}

TEST_F(WatcherTest, ReachingTheWatchLimitStopsWatchingAndSaysWhy) {
  dir_.Write("a/1.txt", "x");
  dir_.Write("b/2.txt", "x");
  TWatcherOptions options;
  options.MaxWatches = 2;
  TWatcher watcher(dir_.Path(), options);
  watcher.Watch(std::vector<std::string>{"", "a", "b"});
  EXPECT_TRUE(watcher.Failed());
  EXPECT_NE(watcher.Failure().find("limit of watched folders"), std::string::npos)
      << watcher.Failure();
  EXPECT_EQ(watcher.Fd(), -1);
  EXPECT_EQ(watcher.Count(), 0u);
  // From now on anything may have changed.
  EXPECT_TRUE(watcher.Drain().Everything);

  // The limit reached by a folder made later fails the same way.
  TWatcher later(dir_.Path(), options);
  later.Watch(std::vector<std::string>{"", "a"});
  ASSERT_FALSE(later.Failed());
  fs::create_directory(dir_ / "c");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  TWatchNotices notices;
  while (!notices.Everything && std::chrono::steady_clock::now() < deadline) {
    notices = later.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(notices.Everything);
  EXPECT_TRUE(later.Failed());
}

}  // namespace
}  // namespace pelto::platform
