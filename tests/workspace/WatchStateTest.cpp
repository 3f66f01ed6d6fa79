// When the main window rescans by itself: the decisions as a table over
// notices, the settle timer and the focus, and the watcher following what
// a real scan listed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/TestSupport.h"
#include "workspace/WatchState.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;
using S = TWatchState::TStep;

// The events the window hands the state, in order.
enum class E { Changed, Overflowed, Settled, SettledBusy, Focus, FocusBusy, Rescanned };

struct Row {
  const char* Case;
  bool Watched;  // notices can be had
  std::vector<E> Before;
  E Last;
  S Step;  // what the last event asks for
};

const Row kTable[] = {
    {"focus back, nothing changed", true, {}, E::Focus, S::Nothing},
    {"focus back after a change", true, {E::Changed}, E::Focus, S::Rescan},
    {"focus back after a change, long work running", true, {E::Changed}, E::FocusBusy, S::Settle},
    {"a change starts the settle time", true, {}, E::Changed, S::Settle},
    {"settled while idle", true, {E::Changed}, E::Settled, S::Rescan},
    {"settled while busy: wait another settle time", true, {E::Changed}, E::SettledBusy, S::Settle},
    {"settled again once idle", true, {E::Changed, E::SettledBusy}, E::Settled, S::Rescan},
    {"settled with nothing left (a rescan saw it)",
     true,
     {E::Changed, E::Rescanned},
     E::Settled,
     S::Nothing},
    {"focus back after a rescan saw the change",
     true,
     {E::Changed, E::Rescanned},
     E::Focus,
     S::Nothing},
    {"lost notices count as a change", true, {E::Overflowed}, E::Focus, S::Rescan},
    {"unwatched: focus back rescans", false, {}, E::Focus, S::Rescan},
    {"unwatched: every time", false, {E::Focus, E::Rescanned}, E::Focus, S::Rescan},
    {"unwatched: not while busy", false, {}, E::FocusBusy, S::Nothing},
};

class WatchStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitRepository(dir_.Path()));
    dir_.Write("a.txt", "a\n");
    dir_.Write("sub/b.txt", "b\n");
    dir_.Write("build/out.o", "o\n");
    dir_.Write(".Pelto/Ignore.txt", "build\n");
    workspace_.OpenProject(dir_.Path());
  }
  S Feed(TWatchState& state, E event) {
    switch (event) {
      case E::Changed:
        return state.Take({{"a.txt"}, false});
      case E::Overflowed:
        return state.Take({{}, true});
      case E::Settled:
        return state.Settled(true);
      case E::SettledBusy:
        return state.Settled(false);
      case E::Focus:
        return state.FocusRegained(true);
      case E::FocusBusy:
        return state.FocusRegained(false);
      case E::Rescanned:
        state.TakeScope();
        return S::Nothing;
    }
    return S::Nothing;
  }

  TempDir dir_;
  TWorkspace workspace_;
};

TEST_F(WatchStateTest, DecidesWhenToRescan) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(row.Case);
    TWatchState state;
    // A limit of one watch leaves the tree (root and sub) unwatched.
    state.Follow(workspace_, row.Watched ? 0 : 1);
    ASSERT_EQ(state.Watching(), row.Watched);
    for (E event : row.Before) Feed(state, event);
    EXPECT_EQ(Feed(state, row.Last), row.Step);
  }
}

TEST_F(WatchStateTest, TheRescanLooksAtTheNamesOrAtEverything) {
  TWatchState state;
  state.Follow(workspace_);
  state.Take({{"a.txt", "sub\\b.txt"}, false});
  state.Take({{"a.txt"}, false});
  TWatchState::TScope scope = state.TakeScope();
  EXPECT_FALSE(scope.Everything);
  EXPECT_EQ(scope.Names, (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
  EXPECT_FALSE(state.Pending());
  // Lost notices, or too many names, make it a whole rescan.
  state.Take({{"a.txt"}, true});
  scope = state.TakeScope();
  EXPECT_TRUE(scope.Everything);
  EXPECT_TRUE(scope.Names.empty());
  platform::TWatchNotices flood;
  for (std::size_t i = 0; i <= TWatchState::kMostNames; ++i)
    flood.Names.push_back("f" + std::to_string(i));
  state.Take(flood);
  EXPECT_TRUE(state.TakeScope().Everything);
}

TEST_F(WatchStateTest, NothingLoadedWatchesNothing) {
  TWatchState state;
  TWorkspace none;
  state.Follow(none);
  EXPECT_EQ(state.Fd(), -1);
  EXPECT_EQ(state.Take({{"a.txt"}, false}), S::Nothing);
  EXPECT_EQ(state.FocusRegained(true), S::Nothing);
  EXPECT_EQ(state.Notice(), "");
  // Closing what was open stops watching it.
  state.Follow(workspace_);
  EXPECT_GE(state.Fd(), 0);
  workspace_.Close();
  state.Follow(workspace_);
  EXPECT_EQ(state.Fd(), -1);
  EXPECT_FALSE(state.Watching());
}

TEST_F(WatchStateTest, UnwatchedSaysWhyInOneLine) {
  TWatchState state;
  state.Follow(workspace_, 1);
  EXPECT_EQ(state.Notice(),
            "Changes are not watched: the system's limit of watched folders is reached "
            "(fs.inotify.max_user_watches); the window rescans when it gets the focus");
  // Said the same after the next scan, not twice.
  state.Follow(workspace_, 1);
  EXPECT_EQ(state.Notice().find("Changes are not watched"), 0u);
  EXPECT_EQ(state.Notice().find("Changes are not watched", 1), std::string::npos);
  EXPECT_EQ(state.Fd(), -1);
}

TEST_F(WatchStateTest, FollowsTheScannedFoldersLeavingTheIgnoredAndTheRepositoryOut) {
  std::vector<std::string> folders = workspace_.ScannedFolders();
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"", "sub"}));
  EXPECT_TRUE(workspace_.IgnoredName(".Pelto"));
  EXPECT_TRUE(workspace_.IgnoredName("build"));
  EXPECT_FALSE(workspace_.IgnoredName("sub"));

  TWatchState state;
  state.Follow(workspace_);
  // The repository's own writes and an ignored folder's change nothing;
  // a working file behind them does.
  dir_.Write(".Pelto/Index.dat", "x");
  dir_.Write("build/out.o", "changed");
  dir_.Write("build2/new.o", "x");
  dir_.Write("sub/b.txt", "b two\n");
  // Notices come in order: once sub's change is in, so is anything before it.
  std::vector<std::string> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::find(seen.begin(), seen.end(), "sub\\b.txt") == seen.end()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "sub/b.txt was not reported in time";
    state.NoticesReady();
    TWatchState::TScope scope = state.TakeScope();
    EXPECT_FALSE(scope.Everything);
    seen.insert(seen.end(), scope.Names.begin(), scope.Names.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), "build2"), seen.end());
  for (const std::string& name : seen) {
    EXPECT_EQ(name.find(".Pelto"), std::string::npos) << name;
    EXPECT_NE(name, "build");
    EXPECT_NE(name.rfind("build\\", 0), 0u) << name;
  }
}

}  // namespace
}  // namespace pelto
