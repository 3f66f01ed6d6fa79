// What the main window enables, as a table: each row a state of the window
// and the actions that must be on in it (every other action must be off).

#include <gtest/gtest.h>

#include <set>

#include "workspace/Actions.h"

namespace pelto {
namespace {

using A = TAction;
using F = TListFocus;

// On in most rows of the table. The busy rows list only Quit, so while long work runs these are
// off as well.
const std::set<A> kAlways = {A::CreateNew, A::OpenExisting, A::RecentProjects, A::Quit,
                             A::Options,   A::UpdateCache,  A::CheckUpdate,    A::About,
                             A::Rescan,    A::Commit};

// The parameter is a copy, so the caller's set stays as it was.
std::set<A> With(std::set<A> extra) {
  extra.insert(kAlways.begin(), kAlways.end());
  return extra;
}

// State labels the row in failure output. On is the exact set of enabled actions: anything left
// out must be disabled.
struct Row {
  const char* State;
  TActionContext Context;
  std::set<A> On;
};

// Takes actions back out after With has added kAlways; the damaged-repository rows remove Commit
// this way.
std::set<A> Without(std::set<A> on, std::set<A> off) {
  for (A a : off) on.erase(a);
  return on;
}

// One row selected in each list of a committed repository.
const std::set<A> kUnstagedOne = {A::ExplorerWorkingCopy, A::BrowseFiles,          A::History,
                                  A::RenameWizard,        A::ChangeLastCommitMode, A::ShowChanges,
                                  A::ShowHistory,         A::AddToIgnore,          A::AddToCommit,
                                  A::RevertChanges};
// Like kUnstagedOne, but RemoveFromCommit replaces AddToIgnore, AddToCommit and RevertChanges.
const std::set<A> kStagedOne = {A::ExplorerWorkingCopy, A::BrowseFiles,          A::History,
                                A::RenameWizard,        A::ChangeLastCommitMode, A::ShowChanges,
                                A::ShowHistory,         A::RemoveFromCommit};

// Merges the two sets and then adds kAlways; With(kUnstagedOne, {}) is kUnstagedOne plus the
// actions that are always on.
std::set<A> With(std::set<A> base, std::set<A> extra) {
  base.insert(extra.begin(), extra.end());
  return With(base);
}

// EngineOpen, Loaded, HasBase, HasVersions, Focus, SelectedRows, Busy, RefusesCommits
const Row kTable[] = {
    {"no repository", {false, false, false, false, F::None, 0, false}, With({})},
    {"an empty repository, nothing selected",
     {true, true, false, false, F::None, 0, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History})},
    {"committed, nothing focused",
     {true, true, true, true, F::None, 0, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode})},
    {"unstaged list focused, nothing selected",
     {true, true, true, true, F::Unstaged, 0, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode})},
    {"unstaged list, two rows",
     {true, true, true, true, F::Unstaged, 2, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode, A::ShowChanges, A::ShowHistory, A::AddToIgnore, A::AddToCommit,
           A::RevertChanges})},
    {"staged list, one row",
     {true, true, true, true, F::Staged, 1, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode, A::ShowChanges, A::ShowHistory, A::RemoveFromCommit})},
    {"changing the last commit of a first version: the base is gone",
     {true, true, false, true, F::Unstaged, 1, false},
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::ChangeLastCommitMode,
           A::ShowChanges, A::ShowHistory, A::AddToIgnore, A::AddToCommit, A::RevertChanges})},
    {"a failed rescan left the engine out: no history to read",
     {false, false, false, false, F::Unstaged, 3, false},
     With({A::ShowChanges, A::AddToIgnore, A::AddToCommit, A::RevertChanges})},
    {"long work runs", {true, true, true, true, F::Unstaged, 2, true}, {A::Quit}},
    {"a damaged repository: looking and staging work; committing and reverting do not",
     {true, true, true, true, F::Unstaged, 1, false, true},
     Without(With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
                   A::ShowChanges, A::ShowHistory, A::AddToIgnore, A::AddToCommit}),
             {A::Commit})},
    // ..., then the inline view: ViewShows, ViewWholeOnly, ViewLinesSelected, ViewCursorInChange
    {"the view of an unstaged row, changed lines selected, the cursor on context",
     {true, true, true, true, F::Unstaged, 1, false, false, F::Unstaged, false, true, false},
     With(kUnstagedOne, {A::StageSelectedLines, A::RevertSelectedLines})},
    {"the view of an unstaged row, the cursor in a change, context selected",
     {true, true, true, true, F::Unstaged, 1, false, false, F::Unstaged, false, false, true},
     With(kUnstagedOne, {A::StageThisChange, A::RevertThisChange})},
    {"the view of an unstaged row, nothing changed picked",
     {true, true, true, true, F::Unstaged, 1, false, false, F::Unstaged, false, false, false},
     With(kUnstagedOne, {})},
    {"the view of a staged row",
     {true, true, true, true, F::Staged, 1, false, false, F::Staged, false, true, true},
     With(kStagedOne, {A::UnstageSelectedLines, A::UnstageThisChange})},
    {"the view of a binary file: the commands stay on to say that it goes whole",
     {true, true, true, true, F::Unstaged, 1, false, false, F::Unstaged, true, false, false},
     With(kUnstagedOne, {A::StageSelectedLines, A::StageThisChange, A::RevertSelectedLines,
                         A::RevertThisChange})},
    {"a damaged repository: lines are staged, not reverted",
     {true, true, true, true, F::Unstaged, 1, false, true, F::Unstaged, false, true, true},
     Without(With(kUnstagedOne, {A::StageSelectedLines, A::StageThisChange}),
             {A::Commit, A::RevertChanges, A::ChangeLastCommitMode})},
    {"the view with nothing loaded",
     {false, false, false, false, F::None, 0, false, false, F::Unstaged, false, true, true},
     With({})},
    {"long work runs with lines picked",
     {true, true, true, true, F::Unstaged, 1, true, false, F::Unstaged, false, true, true},
     {A::Quit}},
};

// Every action from 0 up to Count is checked in every row, so an action left out of a row's On
// fails if it is enabled. Rows that give fewer fields leave the rest value-initialized: false, 0,
// or the enumerator whose value is 0.
TEST(Actions, EnabledExactlyAsTheTableSays) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(row.State);
    const TEnabledActions on = EnabledActions(row.Context);
    // Walks the actions as the numbers 0 to Count - 1, which holds only while TAction's values run
    // on without gaps.
    for (std::size_t i = 0; i < static_cast<std::size_t>(A::Count); ++i) {
      const A a = static_cast<A>(i);
      EXPECT_EQ(on[a], row.On.count(a) > 0) << "action " << i;
    }
  }
}

// A double click runs an action only when a list has focus, exactly one row is selected and no
// long work runs. It then adds an unstaged row to the commit or removes a staged row from it;
// every other case runs nothing.
TEST(Actions, ADoubleClickRunsOneActionOnExactlyOneRow) {
  const struct {
    F Focus;
    int Selected;
    bool Busy;
    std::optional<A> Runs;
  } cases[] = {
      {F::Unstaged, 1, false, A::AddToCommit}, {F::Staged, 1, false, A::RemoveFromCommit},
      {F::Unstaged, 2, false, std::nullopt},   {F::Staged, 0, false, std::nullopt},
      {F::None, 1, false, std::nullopt},       {F::Unstaged, 1, true, std::nullopt},
  };
  for (const auto& c : cases) {
    // An open, loaded repository with a base and versions; the fields not given take their default
    // values.
    TActionContext context{true, true, true, true, c.Focus, c.Selected, c.Busy};
    // On failure the focus is printed as its number, beside the selection count and the busy flag.
    EXPECT_EQ(DoubleClickAction(context), c.Runs)
        << static_cast<int>(c.Focus) << " " << c.Selected << " " << c.Busy;
  }
}

}  // namespace
}  // namespace pelto
