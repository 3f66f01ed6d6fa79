#pragma once
// The main window: the one open working copy (a TWorkspace), its two
// change lists, the inline difference view, the commit comment and mode,
// and every command of the program's menus, keys, pop-up menus and
// buttons. Which commands are enabled is decided by EnabledActions alone.
//
// Start-up: the window loads the options, the file types and the recent
// projects from the settings location; 125 ms after it is first shown it
// opens the folder the command line names with open=FOLDER.
//
// Long work (scans, commits, cache rebuilds) runs on a worker thread
// (TLongWork); the window takes no other command meanwhile.

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/uOptions.h"
#include "settings/uRecentProjects.h"
#include "workspace/Actions.h"
#include "workspace/Workspace.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QLabel;

namespace pelto::ui {

class IPrompts;
class TFileChangesListBox;
class TfrmDiffView;
class TLongWork;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Pelto";

  // `arguments`: the command line after the program's name. `prompts`:
  // the dialogs to use (the Qt ones when null; not owned).
  explicit TfrmMain(std::vector<std::string> arguments, IPrompts* prompts = nullptr);
  ~TfrmMain() override;

  // ---- the operations of the window ----
  // Closes what is open, chooses `dir` in New Commit mode and rescans;
  // true when a repository was loaded.
  bool OpenProject(const std::string& dir);
  // Scans the chosen folder again (the "Rescan" button); true when a
  // repository was loaded.
  bool Rescan();
  void CloseRepository();
  void ShowWarning(const std::string& text);

  // ---- the commands ----
  void Commit();
  void AddToCommit();
  void RemoveFromCommit();
  void RevertChanges();
  void AddToIgnore();
  void ShowChanges();
  void AfterStagingChange(TFileChangesListBox& list);

  // ---- what tests and the screenshots look at ----
  TWorkspace& Workspace() { return workspace_; }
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
  TLongWork& LongWork() const { return *longWork_; }
  const TOptions& Options() const { return options_; }
  const TRecentProjects& RecentProjects() const { return recentProjects_; }
  // The state the enabling rules see now.
  TActionContext ActionContext() const;
  // Applies the enabling rules to every action and control.
  void UpdateActions();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void CreateActions();
  void CreateMenus();
  void SetTabOrder();
  void LoadSettings();
  void StartupTimerFired();

  // Runs a command; what it raises reaches the user as one message box.
  // With `refresh`, a failed command is followed by showing the workspace
  // as it is afterwards (its rows may have been replaced).
  void Guarded(const std::function<void()>& command, bool refresh = false);
  void ReportError(const std::exception& error);
  // The lists refilled from the workspace (after a failed command, when
  // rows may have been replaced).
  void ShowWorkspace();
  void FillFileLists();
  void UpdateCaption();
  void BuildRecentProjectsMenu(bool hasCurrentProject);
  void SaveRecentProjects();
  void OpenRecentProject(int index);
  void ModeClicked(TCommitMode mode);
  void ListClicked(TFileChangesListBox& list);
  void ListDoubleClicked(TFileChangesListBox& list);
  void Execute(TAction action);
  // Stage or unstage the selected rows of `source`.
  void MoveRows(TFileChangesListBox& source, bool stage);
  std::optional<std::string> ChooseFolder(const char* caption);
  void UpdateCache();
  void EditOptions();
  void SetBusy(bool busy);

  TWorkspace workspace_;
  std::vector<std::string> arguments_;
  std::unique_ptr<IPrompts> ownPrompts_;
  IPrompts* prompts_;
  TOptions options_;
  TRecentProjects recentProjects_;

  TListFocus focus_ = TListFocus::None;
  bool closeWhenIdle_ = false;
  bool shownOnce_ = false;
  QTimer tmrMainFormShowed_;
  QMetaObject::Connection focusConnection_;

  std::array<QAction*, static_cast<size_t>(TAction::Count)> actions_{};
  QSplitter* splitter1_ = nullptr;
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
  TLongWork* longWork_ = nullptr;
};

}  // namespace pelto::ui
