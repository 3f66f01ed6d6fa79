// What the main window enables, as a table: each state of the window and
// the actions it enables; every other action must be disabled.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "workspace/Actions.h"

namespace pelto {
namespace {

using A = TAction;

const char* Name(TAction a) {
  static const char* const kNames[] = {"CreateNew",
                                       "OpenExisting",
                                       "RecentProjects",
                                       "ExplorerWorkingCopy",
                                       "BrowseFiles",
                                       "History",
                                       "Quit",
                                       "Options",
                                       "ShowChanges",
                                       "AddToIgnore",
                                       "AddToCommit",
                                       "RevertChanges",
                                       "RemoveFromCommit",
                                       "RenameWizard",
                                       "UpdateCache",
                                       "CheckUpdate",
                                       "About",
                                       "Rescan",
                                       "Commit",
                                       "ChangeLastCommitMode"};
  return kNames[static_cast<size_t>(a)];
}

const std::set<TAction> kAlways = {A::CreateNew, A::OpenExisting, A::RecentProjects, A::Quit,
                                   A::Options,   A::UpdateCache,  A::CheckUpdate,    A::About,
                                   A::Rescan,    A::Commit};

std::set<TAction> With(std::initializer_list<TAction> more) {
  std::set<TAction> s = kAlways;
  s.insert(more.begin(), more.end());
  return s;
}

struct Case {
  const char* Title;
  TActionContext Context;
  std::set<TAction> Enabled;
};

TActionContext Ctx(bool engine, bool loaded, bool base, bool versions, TListFocus focus,
                   int selected, bool busy = false) {
  TActionContext c;
  c.EngineOpen = engine;
  c.Loaded = loaded;
  c.HasBase = base;
  c.HasVersions = versions;
  c.Focus = focus;
  c.SelectedRows = selected;
  c.Busy = busy;
  return c;
}

const TListFocus kNone = TListFocus::None, kUnstaged = TListFocus::Unstaged,
                 kStaged = TListFocus::Staged;

const std::vector<Case> kCases = {
    {"nothing open", Ctx(false, false, false, false, kNone, 0), With({})},
    {"nothing open, a list focused with rows selected",
     Ctx(false, false, false, false, kUnstaged, 2),
     With({A::ShowChanges, A::AddToIgnore, A::AddToCommit, A::RevertChanges})},
    {"engine open without a scan", Ctx(true, false, false, false, kNone, 0), With({A::History})},
    {"loaded, no version yet", Ctx(true, true, false, false, kNone, 0),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History})},
    {"loaded with versions and a base", Ctx(true, true, true, true, kNone, 0),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode})},
    {"changing the first commit: versions but no base", Ctx(true, true, false, true, kNone, 0),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::ChangeLastCommitMode})},
    {"unstaged list focused, nothing selected", Ctx(true, true, true, true, kUnstaged, 0),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode})},
    {"unstaged list focused, one row", Ctx(true, true, true, true, kUnstaged, 1),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode, A::ShowChanges, A::AddToIgnore, A::AddToCommit,
           A::RevertChanges})},
    {"staged list focused, three rows", Ctx(true, true, true, true, kStaged, 3),
     With({A::ExplorerWorkingCopy, A::BrowseFiles, A::History, A::RenameWizard,
           A::ChangeLastCommitMode, A::ShowChanges, A::RemoveFromCommit})},
    {"long work running", Ctx(true, true, true, true, kUnstaged, 1, true), {A::Quit}},
};

TEST(EnabledActionsTest, Table) {
  for (const Case& c : kCases) {
    const TEnabledActions on = EnabledActions(c.Context);
    for (size_t i = 0; i < static_cast<size_t>(A::Count); ++i) {
      const auto a = static_cast<TAction>(i);
      EXPECT_EQ(on[a], c.Enabled.count(a) == 1) << c.Title << ": " << Name(a);
    }
  }
}

TEST(EnabledActionsTest, DoubleClickNeedsExactlyOneRow) {
  struct Click {
    TListFocus Focus;
    int Selected;
    bool Busy;
    std::optional<TAction> Runs;
  };
  const Click clicks[] = {
      {kUnstaged, 1, false, A::AddToCommit}, {kStaged, 1, false, A::RemoveFromCommit},
      {kUnstaged, 2, false, std::nullopt},   {kStaged, 0, false, std::nullopt},
      {kNone, 1, false, std::nullopt},       {kUnstaged, 1, true, std::nullopt},
  };
  for (const Click& c : clicks) {
    const auto runs = DoubleClickAction(Ctx(true, true, true, true, c.Focus, c.Selected, c.Busy));
    EXPECT_EQ(runs, c.Runs) << static_cast<int>(c.Focus) << " " << c.Selected << " " << c.Busy;
  }
}

}  // namespace
}  // namespace pelto
