#pragma once
// What the main window lets the user do, decided in one place: a pure
// function of the workspace's state and of the focused list's selection,
// which every menu item, key, pop-up item, button and double-click goes
// through.

#include <array>
#include <cstddef>
#include <optional>

namespace pelto {

class TWorkspace;

enum class TAction : std::size_t {
  // Repository menu
  CreateNew,
  OpenExisting,
  RecentProjects,
  ExplorerWorkingCopy,
  BrowseFiles,
  History,
  Quit,
  // Edit menu
  Options,
  // Commands menu and the lists' pop-up menus
  ShowChanges,
  ShowHistory,  // the history window of the current row's file alone
  AddToIgnore,
  AddToCommit,
  RevertChanges,
  RemoveFromCommit,
  RenameWizard,
  UpdateCache,
  // The inline view's pop-up menu: part of the file it shows
  StageSelectedLines,
  StageThisChange,
  UnstageSelectedLines,
  UnstageThisChange,
  RevertSelectedLines,
  RevertThisChange,
  // Help menu
  CheckUpdate,
  About,
  // Buttons and the commit mode
  Rescan,
  Commit,
  ChangeLastCommitMode,
  Count
};

enum class TListFocus { None, Unstaged, Staged };

// Everything the enabled state depends on.
struct TActionContext {
  bool EngineOpen = false;   // a repository is open (the history needs no more)
  bool Loaded = false;       // a scan is shown
  bool HasBase = false;      // the loader compares with a committed version
  bool HasVersions = false;  // the repository holds a version
  TListFocus Focus = TListFocus::None;
  int SelectedRows = 0;  // selected rows of the focused list
  bool Busy = false;     // long work runs: nothing else may start
  // The repository was opened as damaged: commits and changes of the last
  // commit are refused until it is repaired; looking still works.
  bool RefusesCommits = false;
  // The inline view: the list whose row it shows (None: no row), whether
  // that row can only be handled whole (then its commands stay on to say
  // so), whether its selection holds changed lines and whether its cursor
  // is on one.
  TListFocus ViewShows = TListFocus::None;
  bool ViewWholeOnly = false;
  bool ViewLinesSelected = false;
  bool ViewCursorInChange = false;
};

class TEnabledActions {
 public:
  bool operator[](TAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(TAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(TAction::Count)> enabled_{};
};

TEnabledActions EnabledActions(const TActionContext& context);

// The action a double-click (or Enter) on the focused list runs: Add To Commit on the
// unstaged list, Remove From Commit on the staged one, each only with
// exactly one row selected and when enabled.
std::optional<TAction> DoubleClickAction(const TActionContext& context);

// The context of a workspace with the given focus and selection (busy while
// the workspace runs long work).
TActionContext ActionContextOf(const TWorkspace& workspace, TListFocus focus, int selectedRows);

}  // namespace pelto
