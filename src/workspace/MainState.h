#pragma once
// The main window without its widgets: the open working copy, the settings
// it works with (options, recent projects), the commit comment and mode,
// the list the commands act on, and every command of the window as one
// operation. The window (src/ui/MainWindow) shows this state and hands it
// what the user does; it decides nothing itself. What is enabled is the
// window's action table (Actions.h) over Context().
//
// Long operations take the window's runner and complete through `done` on
// the window's thread; the others run at once and raise. The rows are the
// workspace's (see Listener.h for when a view must let go of them).

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../settings/uOptions.h"
#include "../settings/uRecentProjects.h"
#include "Actions.h"
#include "Runner.h"
#include "WatchState.h"
#include "Workspace.h"

namespace pelto {

class TMainState {
 public:
  static constexpr const char* kTitle = "Pelto";

  // `arguments`: the program's command line after its name.
  explicit TMainState(std::vector<std::string> arguments = {});

  TWorkspace& Workspace() { return workspace_; }
  const TWorkspace& Workspace() const { return workspace_; }
  // When the window rescans by itself (WatchState.h).
  TWatchState& Watch() { return watch_; }

  // ---- settings ----------------------------------------------------------------

  // Reads the options, the file types and the recent projects from the
  // settings location. What cannot be read keeps its defaults; the errors
  // are handed back to be reported.
  std::vector<std::exception_ptr> LoadSettings();
  const TOptions& Options() const { return options_; }
  // Takes `options` and saves them when they differ from those held.
  void ChangeOptions(const TOptions& options);
  const TRecentProjects& RecentProjects() const { return recent_; }
  // The "Recent Projects" submenu, the open project checked.
  TRecentProjectsMenu RecentProjectsMenu() const;

  // ---- what the window shows -------------------------------------------------

  // The folder the command line names with open=, made absolute; none
  // without one (an empty value names none).
  std::optional<std::string> StartupFolder() const;
  // Where the folder pickers start: the project's folder, else the current
  // directory.
  std::string StartFolder() const;
  // "Pelto", and " - [folder]" while a repository is loaded.
  std::string Caption() const;
  // The commit comment. It survives every rescan; a successful commit
  // empties it. Entering Change Last Commit puts the last commit's comment
  // there, and leaving that mode takes it out again when it was not edited.
  const std::string& Comment() const { return comment_; }
  void SetComment(std::string comment) { comment_ = std::move(comment); }
  // The list the commands act on: the one that last had the focus.
  TListFocus Focus() const { return focus_; }
  void SetFocus(TListFocus focus) { focus_ = focus; }
  // What the enabling rules see, with `selectedRows` selected in the list
  // the commands act on.
  TActionContext Context(int selectedRows) const;

  // ---- the status bar ------------------------------------------------------------

  // What the last command did ("Committed version 12: 3 files", "Reverted
  // 2 files"); empty until a command did something in the open folder.
  const std::string& LastDone() const { return lastDone_; }
  // How many rows each list holds ("3 unstaged, 1 staged"), and for a
  // folder without a repository that the first commit creates one; empty
  // when nothing is loaded.
  std::string ListsSummary() const;
  // What an empty list shows in place of rows: "No changes" once a folder
  // is scanned, nothing before.
  std::string EmptyListText() const;
  // The scan's warnings in one line ("96 symbolic links skipped"); empty
  // when there are none. Their messages, one each, are
  // Workspace().Warnings().
  std::string WarningSummary() const { return workspace_.WarningSummary(); }
  // What loading found wrong with the repository and what to do about it,
  // one sentence pair per problem; empty for a sound repository. Shown
  // until the next load finds it mended.
  std::string ProblemNotice() const;

  // ---- opening and scanning ----------------------------------------------------

  // Opens `dir` in New Commit mode; a repository loaded joins the recent
  // projects.
  void OpenProject(const std::string& dir, IRunner& runner, TDone done);
  // Opens the recent project at `index`; one whose folder is gone leaves
  // the list.
  void OpenRecentProject(int index, IRunner& runner, TDone done);
  void Rescan(IRunner& runner, TDone done);
  // Scans again after changes to `changedNames` alone (what the watcher
  // named; see TWorkspace::Rescan for when a whole scan is made instead).
  void Rescan(std::span<const std::string> changedNames, IRunner& runner, TDone done);
  void SetMode(TCommitMode mode, IRunner& runner, TDone done);
  // Forgets what is open.
  void Close();

  // ---- the commands ----------------------------------------------------------------

  // Commits the staged files with the comment, as a new commit (by the
  // options' author) or as the change of the last commit (keeping its
  // author); rescans after it. The comment is emptied only when it succeeded.
  void Commit(IRunner& runner, TCommitDone done);
  // Rebuilds the status cache and rescans.
  void UpdateCache(IRunner& runner, TDone done);
  // Stage or unstage rows on the window's runner: the snapshot is built and
  // saved on its worker and the rows move just before `done` runs (see
  // TWorkspace::Stage); `done` hears how many moved.
  void Stage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done);
  void Unstage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done);
  int Stage(std::span<TListItemData* const> rows);
  int Unstage(std::span<TListItemData* const> rows);
  // "Are you shure to revert changes from:" and the rows' names, one a line.
  static std::string RevertQuestion(std::span<TListItemData* const> rows);
  int Revert(std::span<TListItemData* const> rows);
  int Ignore(std::span<TListItemData* const> rows);
  // ---- part of the file the inline view shows ----
  // `pick` of `row` of the unstaged list (staging, reverting) or of the
  // staged one (unstaging). A row that goes only whole (a binary file, a
  // new file, a deletion, part of a rename) is refused with ERefused saying
  // why, and nothing changes. The status bar then says "Staged 3 lines of
  // a.txt". Each returns what the workspace's call returns.
  int StageLines(TListItemData& row, const TLinePick& pick);
  int UnstageLines(TListItemData& row, const TLinePick& pick);
  // "Revert 3 lines of a.txt?" and what it costs; raises as RevertLines
  // does for a row that goes only whole, so that nothing is asked then.
  static std::string RevertLinesQuestion(const TListItemData& row, const TLinePick& pick);
  int RevertLines(TListItemData& row, const TLinePick& pick);
  // "Show Changes" of a row of the unstaged or (with `staged`) the staged
  // list, in the comparer the options choose.
  TShowChangesResult ShowChanges(const TListItemData& row, bool staged);

 private:
  // After a scan: a repository loaded joins the recent projects. Returns
  // what failed, the scan's failure first.
  std::exception_ptr Scanned(std::exception_ptr error);

  std::vector<std::string> arguments_;
  TWorkspace workspace_;
  TWatchState watch_;  // after workspace_: its watcher asks the workspace what is ignored
  TOptions options_;
  TRecentProjects recent_;
  // Records what a command did for the status bar; `count` of `verb` ("Staged").
  int Done(const char* verb, int count);
  // The same for `pick` of the file `name` (shown form).
  int LinesDone(const char* verb, const std::string& name, const TLinePick& pick, int count);

  std::string comment_;
  std::string lastDone_;
  std::string filledComment_;  // the last commit's comment as Change Last Commit put it there
  TListFocus focus_ = TListFocus::None;
};

}  // namespace pelto
