#pragma once
// The main window: the widgets of the main window's state (TMainState,
// workspace/MainState.h), which holds the open working copy, the comment,
// the commit mode and every command; this file only wires them. Its two
// change lists, the inline difference view, the commit comment and mode,
// and the program's menus, keys, pop-up menus and buttons. Which commands
// are enabled is decided by EnabledActions alone.
//
// Start-up: the window loads the options, the file types and the recent
// projects from the settings location, and takes the place, size and
// splitter positions the user left it in (settings/WindowLayout.h); 125 ms
// after it is first shown it opens the folder the command line names with
// open=FOLDER. Closing remembers the layout.
//
// The status bar says what the last command did, how many rows each list
// holds, and the scan's warnings in one line with a Details button that
// lists them (never a message box for them).
//
// Long work (scans, commits, cache rebuilds) runs on the window's runner
// (TWindowRunner) and completes from the event loop; meanwhile the window
// takes no other command. Every way in from Qt runs under the window's
// guard (TGuard), which reports failures by their kind. The lists let go
// of their rows whenever the workspace says it replaces them.
//
// The window watches the working copy (MainWatch.cpp, TWatchState) and
// rescans by itself when it gets the focus back after a change, or when
// changes have settled while it is idle. A rescan keeps the comment, the
// lists' selection, current and first rows in sight, and the row the view
// shows with its scroll position, by the rows' names.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Guard.h"
#include "workspace/ListPlace.h"
#include "workspace/Listener.h"
#include "workspace/MainState.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class QSplitter;

namespace pelto::ui {

class IPrompts;
class TFileChangesListBox;
class TfrmDiffView;
class TWindowRunner;

class TfrmMain : public QMainWindow, private IWorkspaceListener {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = TMainState::kTitle;

  // `arguments`: the command line after the program's name. `prompts`:
  // the dialogs to use (the Qt ones when null; not owned).
  explicit TfrmMain(std::vector<std::string> arguments, IPrompts* prompts = nullptr);
  ~TfrmMain() override;

  // ---- the operations of the window ----
  // Each starts its work and returns; the window shows the outcome when
  // the work completes (Busy() until then).
  // Closes what is open, chooses `dir` in New Commit mode and scans it.
  void OpenProject(const std::string& dir);
  // Scans the chosen folder again (the "Rescan" button).
  void Rescan();
  void CloseRepository();
  void ShowWarning(const std::string& text);
  // The program got the focus back from another one (what the application's
  // state change calls; tests call it too).
  void FocusRegained();
  // Watches at most `limit` folders (0: the system's limit): what tests
  // use to see the window without notices. Takes effect at the next open.
  void SetWatchLimit(std::size_t limit) { watchLimit_ = limit; }

  // ---- the commands ----
  void Commit();
  void AddToCommit();
  void RemoveFromCommit();
  void RevertChanges();
  void AddToIgnore();
  void ShowChanges();
  void ShowFileHistory();
  void AfterStagingChange(TFileChangesListBox& list);
  // Stages, unstages or reverts (asking first) the lines selected in the
  // inline view, or the change its cursor is in; the file stays shown
  // where it was.
  void ApplyToLines(TAction action);

  // ---- what tests and the screenshots look at ----
  TMainState& State() { return state_; }
  TWorkspace& Workspace() { return state_.Workspace(); }
  // Long work runs.
  bool Busy() const;
  QAction& Action(TAction action) const { return *actions_[static_cast<size_t>(action)]; }
  TFileChangesListBox& SourceFiles() const { return *lbSourceFiles_; }
  TFileChangesListBox& CommitFiles() const { return *lbCommitFiles_; }
  TfrmDiffView& DiffView() const { return *diffView_; }
  QPlainTextEdit& CommentMemo() const { return *meCommitComment_; }
  QRadioButton& NewCommitButton() const { return *rbNewCommit_; }
  QRadioButton& ChangeLastCommitButton() const { return *rbChangeLastCommit_; }
  QPushButton& RescanButton() const { return *sbtnRescan_; }
  QPushButton& CommitButton() const { return *sbtnCommit_; }
  QMenu& RecentProjectsMenu() const { return *mmiRecentProjects_; }
  QMenu& SourceFilesMenu() const { return *pmSourceFiles_; }
  QMenu& CommitFilesMenu() const { return *pmCommitFiles_; }
  QMenu& DiffViewMenu() const { return *pmDiffView_; }
  QSplitter& MainSplitter() const { return *splitter1_; }
  QSplitter& ListsSplitter() const { return *splitterVert_; }
  QSplitter& ViewSplitter() const { return *splitterRight_; }
  // The status bar's texts: what was done, the lists' counts, the warnings.
  QLabel& LastDoneLabel() const { return *lbLastDone_; }
  QLabel& ListsLabel() const { return *lbLists_; }
  QLabel& WarningsLabel() const { return *lbWarnings_; }
  QLabel& ProblemsLabel() const { return *lbProblems_; }
  // "Changes are not watched: ..." while they are not; hidden otherwise.
  QLabel& WatchLabel() const { return *lbWatch_; }
  // The settle timer of the watched changes runs.
  bool SettleTimerActive() const { return tmrSettle_.isActive(); }
  QPushButton& WarningDetailsButton() const { return *btnWarningDetails_; }
  TWindowRunner& Runner() const { return *runner_; }
  const TOptions& Options() const { return state_.Options(); }
  const TRecentProjects& RecentProjects() const { return state_.RecentProjects(); }
  // The state the enabling rules see now.
  TActionContext ActionContext() const;
  // Applies the enabling rules to every action and control.
  void UpdateActions();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The workspace replaces its rows: the lists and the view let go of
  // them, then show the new ones.
  void RowsAboutToBeReplaced() override;
  void RowsReplaced() override;

  void CreateControls();
  void CreateActions();
  void CreateMenus();
  void SetTabOrder();
  void LoadSettings();
  void StartupTimerFired();

  // Connects `signal` of `sender` to `slot`, run under the window's guard.
  template <class Sender, class Signal, class Slot>
  void Wire(Sender* sender, Signal signal, Slot slot) {
    connect(sender, signal, this, guard_.Slot(std::move(slot)));
  }
  // Reports a failure by its kind: a warning for what a rule refused, an
  // error for the rest, a question to rescan for a stale view, nothing for
  // a cancellation.
  void ReportError(std::exception_ptr error);
  // The completion of long work: the window shows the state it left, then
  // its failure or the scan's warnings.
  TDone Completion();
  void ShowState();
  // The status bar (MainStatusBar.cpp).
  void CreateStatusBar();
  void ShowStatus();
  void ShowWarningDetails();
  // The remembered place and splitters (MainLayout.cpp).
  void RestoreLayout();
  void SaveLayout();
  void FillFileLists();
  void BuildRecentProjectsMenu();
  void OpenRecentProject(int index);
  void ModeClicked(TCommitMode mode);
  void ListClicked(TFileChangesListBox& list);
  void ListDoubleClicked(TFileChangesListBox& list);
  void Execute(TAction action);
  // The list the commands act on; null when none had the focus yet.
  TFileChangesListBox* FocusedList() const;
  // The list whose row the inline view shows; null when it shows none.
  TFileChangesListBox* ViewList() const;
  // Stage or unstage the selected rows of `source`.
  void MoveRows(TFileChangesListBox& source, bool stage);
  void UpdateCache();
  void EditOptions();
  void SetBusy(bool busy);
  // Watching the working copy (MainWatch.cpp).
  void CreateWatch();
  // After the lists changed: watches what the last scan listed.
  void FollowWatch();
  void WatchNoticesReady();
  void DoWatchStep(TWatchState::TStep step);
  // The Rescan command's scan, of the names given alone when there are
  // (the workspace makes a whole one when it must), else of everything.
  void RescanNames(const std::vector<std::string>* changedNames);
  // No long work, no modal box, no menu open.
  bool Idle() const;
  // Where the lists and the view stood, kept over a rescan.
  void KeepPlace();
  void RestorePlace();

  TMainState state_;
  std::unique_ptr<IPrompts> ownPrompts_;
  IPrompts* prompts_;
  TGuard guard_;

  bool closeWhenIdle_ = false;
  bool shownOnce_ = false;
  QTimer tmrMainFormShowed_;
  QMetaObject::Connection focusConnection_;
  QMetaObject::Connection appStateConnection_;

  // Watching the working copy.
  QTimer tmrSettle_;
  std::unique_ptr<QSocketNotifier> watchNotifier_;
  std::size_t watchLimit_ = 0;
  QLabel* lbWatch_ = nullptr;
  // A rescan under way keeps the place of the lists and the view.
  bool keepPlace_ = false;
  struct TKeptPlace {
    TListPlace Unstaged, Staged;
    int ViewList = 0;     // the list whose row the view shows: 0 none, 1 unstaged, 2 staged
    std::string ViewRow;  // that row's name
    QPoint ViewScroll;
    int ViewCursor = -1;
  };
  std::optional<TKeptPlace> kept_;

  std::array<QAction*, static_cast<size_t>(TAction::Count)> actions_{};
  QSplitter* splitter1_ = nullptr;
  QSplitter* splitterVert_ = nullptr;
  QSplitter* splitterRight_ = nullptr;
  QWidget* pnlLeft_ = nullptr;
  TFileChangesListBox* lbSourceFiles_ = nullptr;
  TFileChangesListBox* lbCommitFiles_ = nullptr;
  TfrmDiffView* diffView_ = nullptr;
  QPlainTextEdit* meCommitComment_ = nullptr;
  QRadioButton* rbNewCommit_ = nullptr;
  QRadioButton* rbChangeLastCommit_ = nullptr;
  QPushButton* sbtnRescan_ = nullptr;
  QPushButton* sbtnCommit_ = nullptr;
  QWidget* pnlRightBottom_ = nullptr;
  QMenu* mmiRecentProjects_ = nullptr;
  QMenu* pmSourceFiles_ = nullptr;
  QMenu* pmCommitFiles_ = nullptr;
  QMenu* pmDiffView_ = nullptr;
  QLabel* lbProblems_ = nullptr;
  QLabel* lbLastDone_ = nullptr;
  QLabel* lbLists_ = nullptr;
  QLabel* lbWarnings_ = nullptr;
  QPushButton* btnWarningDetails_ = nullptr;
  QWidget* warningDetails_ = nullptr;  // the list behind Details, while open
  // Declared last: it stops its worker before anything the work uses goes.
  std::unique_ptr<TWindowRunner> runner_;
};

}  // namespace pelto::ui
