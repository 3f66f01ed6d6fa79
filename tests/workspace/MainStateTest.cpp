// The main window's state without its widgets: the comment through rescans,
// modes and commits, the folder the command line names, the caption and
// the revert question, and the commands on part of a file.

#include <gtest/gtest.h>

#include "engine/uListBoxData.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "workspace/MainState.h"

namespace pelto {
namespace {

using test::TempDir;

// Runs the state's long operations inline, raising what they fail with.
struct Inline {
  TInlineRunner Runner;
  void Run(const std::function<void(IRunner&, TDone)>& op) { op(Runner, RaiseFailure); }
};

TEST(MainState, TheCommentSurvivesRescansAndOnlyACommitEmptiesIt) {
  TempDir dir;
  dir.Write("a.txt", "a\n");
  TMainState state;
  Inline run;
  run.Run([&](IRunner& r, TDone d) { state.OpenProject(dir.Path(), r, std::move(d)); });
  state.Stage(state.Workspace().UnstagedRows());
  state.SetComment("first");
  state.Commit(run.Runner, [](std::exception_ptr e, const TCommitOutcome&) { RaiseFailure(e); });
  EXPECT_EQ(state.Comment(), "");

  state.SetComment("typed");
  dir.Write("a.txt", "a two\n");
  run.Run([&](IRunner& r, TDone d) { state.Rescan(r, std::move(d)); });
  EXPECT_EQ(state.Comment(), "typed");
  // A failed commit (nothing staged) keeps it.
  EXPECT_THROW(state.Commit(run.Runner,
                            [](std::exception_ptr e, const TCommitOutcome&) { RaiseFailure(e); }),
               ERefused);
  EXPECT_EQ(state.Comment(), "typed");

  // Change Last Commit shows the last commit's comment; leaving the mode
  // takes it out again when it was not edited, and keeps an edited one.
  const auto mode = [&](TCommitMode m) {
    run.Run([&](IRunner& r, TDone d) { state.SetMode(m, r, std::move(d)); });
  };
  state.SetComment("");
  mode(TCommitMode::ChangeLastCommit);
  EXPECT_EQ(state.Comment(), "first");
  run.Run([&](IRunner& r, TDone d) { state.Rescan(r, std::move(d)); });
  EXPECT_EQ(state.Comment(), "first");
  mode(TCommitMode::NewCommit);
  EXPECT_EQ(state.Comment(), "");
  mode(TCommitMode::ChangeLastCommit);
  state.SetComment("first, better");
  mode(TCommitMode::NewCommit);
  EXPECT_EQ(state.Comment(), "first, better");
}

TEST(MainState, TheStatusBarSaysWhatHappenedAndWhatEachListHolds) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) dir.Write(name, "x\n");
  TMainState state;
  EXPECT_EQ(state.ListsSummary(), "");
  EXPECT_EQ(state.EmptyListText(), "");
  Inline run;
  run.Run([&](IRunner& r, TDone d) { state.OpenProject(dir.Path(), r, std::move(d)); });
  EXPECT_EQ(state.ListsSummary(),
            "3 unstaged, 0 staged - no repository here yet: the first commit creates one");
  EXPECT_EQ(state.EmptyListText(), "No changes");
  EXPECT_EQ(state.LastDone(), "");

  const auto rows = state.Workspace().UnstagedRows();
  EXPECT_EQ(state.Stage(std::vector<TListItemData*>(rows.begin(), rows.begin() + 2)), 2);
  EXPECT_EQ(state.LastDone(), "Staged 2 files");
  std::vector<TListItemData*> b;
  for (TListItemData* row : state.Workspace().StagedRows())
    if (row->FileName == "b.txt") b.push_back(row);
  EXPECT_EQ(state.Unstage(b), 1);
  EXPECT_EQ(state.LastDone(), "Unstaged 1 file");
  state.SetComment("first");
  state.Commit(run.Runner, [](std::exception_ptr e, const TCommitOutcome&) { RaiseFailure(e); });
  // The rescan after the commit keeps what the commit did.
  EXPECT_EQ(state.LastDone(), "Committed version 1: 1 file");
  EXPECT_EQ(state.ListsSummary(), "2 unstaged, 0 staged");

  dir.Write("a.txt", "changed\n");
  run.Run([&](IRunner& r, TDone d) { state.Rescan(r, std::move(d)); });
  std::vector<TListItemData*> modified;
  for (TListItemData* row : state.Workspace().UnstagedRows())
    if (row->FileName == "a.txt") modified.push_back(row);
  ASSERT_EQ(modified.size(), 1u);
  EXPECT_EQ(state.Revert(modified), 1);
  EXPECT_EQ(state.LastDone(), "Reverted 1 file");
  // Opening a folder starts with nothing done.
  run.Run([&](IRunner& r, TDone d) { state.OpenProject(dir.Path(), r, std::move(d)); });
  EXPECT_EQ(state.LastDone(), "");
}

TEST(MainState, TheFolderTheCommandLineNames) {
  const std::string here = platform::WithTrailingSeparator(platform::CurrentDirectory());
  const struct {
    std::vector<std::string> Args;
    std::optional<std::string> Folder;
  } cases[] = {
      {{}, std::nullopt},
      {{"open="}, std::nullopt},
      {{"other=/x"}, std::nullopt},
      {{"open=/tmp/project"}, "/tmp/project/"},
      {{"open=/tmp/project/"}, "/tmp/project/"},
      {{"open=sub"}, here + "sub/"},
  };
  for (const auto& c : cases) EXPECT_EQ(TMainState(c.Args).StartupFolder(), c.Folder);
}

TEST(MainState, CaptionAndRevertQuestionShowNamesWithSlashes) {
  TempDir dir;
  dir.Write("sub/b.txt", "b\n");
  dir.Write("a.txt", "a\n");
  TMainState state;
  EXPECT_EQ(state.Caption(), "Pelto");
  Inline run;
  run.Run([&](IRunner& r, TDone d) { state.OpenProject(dir.Path(), r, std::move(d)); });
  EXPECT_EQ(state.Caption(), "Pelto - [" + dir.Path() + "]");
  EXPECT_EQ(TMainState::RevertQuestion(state.Workspace().UnstagedRows()),
            "Are you shure to revert changes from:\r\n\r\na.txt\r\nsub/b.txt");
  EXPECT_EQ(state.RecentProjects().Items.front(), dir.Path());
}

// Part of a file: the status bar counts the lines; a file that goes only
// whole is refused naming it as people read it, and nothing changes.
TEST(MainState, LinesOfAFileAreCountedAndWholeOnlyFilesRefusedByTheirShownName) {
  TempDir dir;
  dir.Write("sub/a.txt", "a\nb\nc\n");
  TMainState state;
  Inline run;
  run.Run([&](IRunner& r, TDone d) { state.OpenProject(dir.Path(), r, std::move(d)); });
  state.Stage(state.Workspace().UnstagedRows());
  state.Commit(run.Runner, [](std::exception_ptr e, const TCommitOutcome&) { RaiseFailure(e); });
  dir.Write("sub/a.txt", "a\nB\nc\nd\n");
  dir.Write("sub/n.txt", "new\n");
  run.Run([&](IRunner& r, TDone d) { state.Rescan(r, std::move(d)); });
  const auto row = [&](const char* name) {
    for (TListItemData* r : state.Workspace().UnstagedRows())
      if (r->FileName == name) return r;
    throw EInternalError(name);
  };

  // The added last line alone (line 3 of the newer text).
  const TLinePick added{TLineCut::View, {{}, {3}}};
  EXPECT_EQ(TMainState::RevertLinesQuestion(*row("sub\\a.txt"), added),
            "Revert 1 line of sub/a.txt?\r\n\r\nThe working file loses these changes.");
  EXPECT_EQ(state.StageLines(*row("sub\\a.txt"), added), 1);
  EXPECT_EQ(state.LastDone(), "Staged 1 line of sub/a.txt");

  try {
    state.StageLines(*row("sub\\n.txt"), added);
    FAIL() << "a new file was staged in part";
  } catch (const ERefused& e) {
    EXPECT_STREQ(e.what(), "'sub/n.txt' is a new file: only the whole file can be staged");
  }
  EXPECT_THROW(TMainState::RevertLinesQuestion(*row("sub\\n.txt"), added), ERefused);
  EXPECT_EQ(state.LastDone(), "Staged 1 line of sub/a.txt");
  EXPECT_EQ(state.Workspace().StagedRows().size(), 1u);
}

}  // namespace
}  // namespace pelto
