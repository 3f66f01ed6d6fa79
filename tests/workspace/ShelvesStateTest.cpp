// The shelves window's state without its widgets, and the shelf operations
// of the workspace as long work: what the window enables as a table, the
// rows and the files it lists, applying (refused over a file changed since,
// then forced), dropping, and the texts the status bar shows.

#include <gtest/gtest.h>

#include <set>

#include "support/TestSupport.h"
#include "workspace/Listener.h"
#include "workspace/MainState.h"
#include "workspace/ShelvesState.h"

namespace pelto {
namespace {

using test::TempDir;
using S = TShelvesAction;

TEST(ShelvesActions, EnabledExactlyAsTheTableSays) {
  const struct {
    const char* State;
    TShelvesContext Context;  // HasCurrent, Busy, RefusesWrites
    std::set<S> On;
  } table[] = {
      {"no shelf", {false, false, false}, {S::Close}},
      {"on a shelf", {true, false, false}, {S::Apply, S::Drop, S::Close}},
      {"a damaged repository takes no shelf back", {true, false, true}, {S::Drop, S::Close}},
      {"applying runs", {true, true, false}, {}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.State);
    const TEnabledShelvesActions on = EnabledShelvesActions(row.Context);
    for (std::size_t i = 0; i < static_cast<std::size_t>(S::Count); ++i)
      EXPECT_EQ(on[static_cast<S>(i)], row.On.count(static_cast<S>(i)) > 0) << "action " << i;
  }
}

// Counts the workspace's notices: a view must let go of its rows.
struct Notices : IWorkspaceListener {
  int About = 0, Replaced = 0;
  void RowsAboutToBeReplaced() override { ++About; }
  void RowsReplaced() override { ++Replaced; }
};

struct Shelving : ::testing::Test {
  TempDir dir;
  TMainState state;
  TInlineRunner runner;

  void SetUp() override {
    dir.Write("a.txt", "a\n");
    dir.Write("b.txt", "b\n");
    state.OpenProject(dir.Path(), runner, RaiseFailure);
    state.Stage(state.Workspace().UnstagedRows());
    state.SetComment("first");
    state.Commit(runner, [](std::exception_ptr e, const TCommitOutcome&) { RaiseFailure(e); });
  }
  TShelfDone Shelve(const std::string& comment, bool includeNew = false) {
    TShelfDone result;
    state.ShelveChanges(comment, includeNew, runner,
                        [&](std::exception_ptr e, const TShelfDone& done) {
                          RaiseFailure(e);
                          result = done;
                        });
    return result;
  }
  TShelfDone Apply(TShelvesState& shelves, int row, bool force) {
    TShelfDone result;
    shelves.Apply(row, force, runner, [&](std::exception_ptr e, const TShelfDone& done) {
      RaiseFailure(e);
      result = done;
    });
    return result;
  }
};

TEST_F(Shelving, ShelveListApplyAndDropThroughTheWorkspace) {
  TWorkspace& w = state.Workspace();
  dir.Write("a.txt", "a two\n");
  state.Rescan(runner, RaiseFailure);
  state.Stage(w.UnstagedRows());
  dir.Write("b.txt", "b two\n");
  dir.Write("new.txt", "new\n");
  state.Rescan(runner, RaiseFailure);
  EXPECT_TRUE(w.CanShelve());

  Notices notices;
  w.AddListener(notices);
  const TShelfDone shelved = Shelve("aside\nmore", true);
  w.RemoveListener(notices);
  EXPECT_EQ(state.LastDone(), "Shelved 3 files as shelf 1");
  EXPECT_EQ(ShelvedText({2, 1, {}, {}}), "Shelved 1 file as shelf 2");
  // The rows were replaced by the rescan: nothing left to commit.
  EXPECT_EQ(notices.About, 1);
  EXPECT_EQ(notices.Replaced, 1);
  EXPECT_TRUE(w.IsLoaded());
  EXPECT_TRUE(w.UnstagedRows().empty());
  EXPECT_TRUE(w.StagedRows().empty());
  EXPECT_EQ(dir.Read("a.txt"), "a\n");
  EXPECT_FALSE(dir.Exists("new.txt"));

  TShelvesState shelves(w);
  ASSERT_EQ(shelves.Shelves().size(), 1u);
  const TShelfInfo& shelf = *shelves.At(0);
  EXPECT_EQ(TShelvesState::NumberText(shelf), "1");
  EXPECT_EQ(TShelvesState::CommentText(shelf), "aside");
  EXPECT_EQ(TShelvesState::FilesText(shelf), "3 files");
  EXPECT_EQ(shelves.FileLines(0),
            (std::vector<std::string>{"M  a.txt  (staged)", "M  b.txt", "A  new.txt"}));
  EXPECT_TRUE(shelves.FileLines(1).empty());

  // A file changed since: refused, naming it, and nothing changes.
  dir.Write("b.txt", "b mine\n");
  TShelfDone refused = Apply(shelves, 0, false);
  EXPECT_EQ(refused.ChangedSince, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(shelves.ForceQuestion(refused),
            "These files changed since shelf 1 was made:\r\n\r\nb.txt\r\n\r\nApply it anyway, "
            "writing over them?");
  EXPECT_EQ(dir.Read("b.txt"), "b mine\n");
  EXPECT_FALSE(dir.Exists("new.txt"));
  EXPECT_EQ(shelves.LastDone(), "");

  // Forced, both the staged and the unstaged changes come back.
  const TShelfDone applied = Apply(shelves, 0, true);
  EXPECT_TRUE(applied.ChangedSince.empty());
  EXPECT_EQ(shelves.LastDone(), "Applied shelf 1: 3 files");
  EXPECT_EQ(dir.Read("a.txt"), "a two\n");
  EXPECT_EQ(dir.Read("b.txt"), "b two\n");
  EXPECT_EQ(dir.Read("new.txt"), "new\n");
  ASSERT_EQ(w.StagedRows().size(), 1u);
  EXPECT_EQ(w.StagedRows()[0]->FileName, "a.txt");
  // Applying keeps the shelf; Drop takes it away.
  ASSERT_EQ(shelves.Shelves().size(), 1u);
  EXPECT_EQ(shelves.DropQuestion(0), "Drop shelf 1 \"aside\" (3 files)? Its changes are lost.");
  shelves.Drop(0);
  EXPECT_TRUE(shelves.Shelves().empty());
  EXPECT_EQ(shelves.LastDone(), "Dropped shelf 1");
}

TEST_F(Shelving, WhatCannotBeShelvedIsRefusedAndLeavesTheRows) {
  TWorkspace& w = state.Workspace();
  // Nothing changed: refused, and the rows stay loaded without a rescan.
  Notices notices;
  w.AddListener(notices);
  EXPECT_THROW(Shelve("nothing"), ERefused);
  EXPECT_EQ(notices.About, 0);
  w.RemoveListener(notices);
  EXPECT_TRUE(w.IsLoaded());
  // Changing the last commit has no shelf to give.
  dir.Write("a.txt", "a two\n");
  state.SetMode(TCommitMode::ChangeLastCommit, runner, RaiseFailure);
  ASSERT_FALSE(w.UnstagedRows().empty());
  EXPECT_FALSE(w.CanShelve());
  EXPECT_THROW(Shelve("amend"), ERefused);
  EXPECT_EQ(dir.Read("a.txt"), "a two\n");
}

}  // namespace
}  // namespace pelto
