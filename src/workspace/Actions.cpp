#include "workspace/Actions.h"

#include "workspace/Workspace.h"

namespace pelto {

TEnabledActions EnabledActions(const TActionContext& c) {
  TEnabledActions on;
  // While long work runs the window takes no other command; quitting asks
  // the work to stop first.
  if (c.Busy) {
    on.Set(TAction::Quit, true);
    return on;
  }
  for (TAction always : {TAction::CreateNew, TAction::OpenExisting, TAction::RecentProjects,
                         TAction::Quit, TAction::Options, TAction::UpdateCache,
                         TAction::CheckUpdate, TAction::About, TAction::Rescan})
    on.Set(always, true);

  // Without a repository Commit still answers (it says what is missing).
  on.Set(TAction::Commit, !c.RefusesCommits);
  on.Set(TAction::ExplorerWorkingCopy, c.Loaded);
  on.Set(TAction::BrowseFiles, c.Loaded);
  on.Set(TAction::History, c.EngineOpen);
  on.Set(TAction::RenameWizard, c.Loaded && c.HasBase);
  on.Set(TAction::ChangeLastCommitMode, c.EngineOpen && c.HasVersions && !c.RefusesCommits);

  const bool selected = c.SelectedRows > 0;
  const bool unstaged = selected && c.Focus == TListFocus::Unstaged;
  const bool staged = selected && c.Focus == TListFocus::Staged;
  on.Set(TAction::ShowChanges, unstaged || staged);
  // The file's history is read from the repository: it needs one open.
  on.Set(TAction::ShowHistory, (unstaged || staged) && c.EngineOpen);
  on.Set(TAction::AddToIgnore, unstaged);
  on.Set(TAction::AddToCommit, unstaged);
  // A revert writes committed contents: refused as commits are.
  on.Set(TAction::RevertChanges, unstaged && !c.RefusesCommits);
  on.Set(TAction::RemoveFromCommit, staged);

  // Part of the file the view shows: the lines selected, the change under
  // the cursor. A row that goes only whole keeps them on, to say why.
  const bool viewUnstaged = c.Loaded && c.ViewShows == TListFocus::Unstaged;
  const bool viewStaged = c.Loaded && c.ViewShows == TListFocus::Staged;
  const bool selectedLines = c.ViewLinesSelected || c.ViewWholeOnly;
  const bool thisChange = c.ViewCursorInChange || c.ViewWholeOnly;
  on.Set(TAction::StageSelectedLines, viewUnstaged && selectedLines);
  on.Set(TAction::StageThisChange, viewUnstaged && thisChange);
  on.Set(TAction::UnstageSelectedLines, viewStaged && selectedLines);
  on.Set(TAction::UnstageThisChange, viewStaged && thisChange);
  on.Set(TAction::RevertSelectedLines, viewUnstaged && selectedLines && !c.RefusesCommits);
  on.Set(TAction::RevertThisChange, viewUnstaged && thisChange && !c.RefusesCommits);
  return on;
}

std::optional<TAction> DoubleClickAction(const TActionContext& c) {
  if (c.SelectedRows != 1) return std::nullopt;
  const TAction a = c.Focus == TListFocus::Unstaged ? TAction::AddToCommit
                    : c.Focus == TListFocus::Staged ? TAction::RemoveFromCommit
                                                    : TAction::Count;
  if (a == TAction::Count || !EnabledActions(c)[a]) return std::nullopt;
  return a;
}

TActionContext ActionContextOf(const TWorkspace& w, TListFocus focus, int selectedRows) {
  TActionContext c;
  c.EngineOpen = w.HasEngine();
  c.Loaded = w.IsLoaded();
  c.HasBase = w.HasBase();
  c.HasVersions = w.CanChangeLastCommit();
  c.Focus = focus;
  c.SelectedRows = selectedRows;
  c.Busy = w.Busy();
  c.RefusesCommits = w.RefusesCommits();
  return c;
}

}  // namespace pelto
