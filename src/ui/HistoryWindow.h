#pragma once
// The history window: the commits of the project, newest first, and the
// files of the commit picked, over a THistoryState (workspace/
// HistoryState.h) that decides everything; this file only wires widgets to
// it. What is enabled comes from EnabledHistoryActions.
//
// 100 ms after the window is first shown, its runner reads the history (a
// progress line and Cancel in its status bar when that takes a moment).
// Picking a commit, by mouse or keyboard, or switching "Show Linked Files"
// restarts a 250 ms timer, so that a burst of clicks reads the files once.
// Every way in from Qt runs under the window's guard. Escape closes.

#include <QDialog>
#include <QTimer>
#include <array>
#include <exception>
#include <memory>

#include "ui/Guard.h"
#include "workspace/HistoryState.h"

class QAction;
class QCheckBox;
class QListView;
class QMenu;
class QTreeView;

namespace pelto {
class TOptions;
}

namespace pelto::ui {

class IPrompts;
class TFilesHistoryModel;
class THistoryListModel;
class TWindowRunner;

class TfrmHistory : public QDialog {
  Q_OBJECT

 public:
  TfrmHistory(QWidget* parent, IPrompts& prompts, THistoryState& state, const TOptions& options);
  ~TfrmHistory() override;

  // Reads the history now rather than when the window's first-show timer
  // fires.
  void LoadNow();
  // Runs a command of the window (as its menu item does), under the
  // window's guard.
  void Execute(THistoryAction action);

  // ---- what tests and the screenshots look at ----
  THistoryState& State() const { return state_; }
  bool Busy() const;
  QTreeView& Comments() const { return *lbComments_; }
  QListView& Files() const { return *lbFiles_; }
  QCheckBox& ShowLinkedFiles() const { return *cbShowLinkedFiles_; }
  QAction& Action(THistoryAction action) const {
    return *actions_[static_cast<std::size_t>(action)];
  }
  QMenu& CommentsMenu() const { return *pmComments_; }
  QMenu& FilesMenu() const { return *pmFiles_; }
  // How often the files list was read (a burst of clicks reads it once).
  int Refreshes() const { return refreshes_; }
  // The file row the commands act on; -1 for none.
  int CurrentFileRow() const;
  void UpdateActions();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void CreateControls();
  void CreateActions();
  template <class Sender, class Signal, class Slot>
  void Wire(Sender* sender, Signal signal, Slot slot) {
    connect(sender, signal, this, guard_.Slot(std::move(slot)));
  }
  void ReportError(std::exception_ptr error);
  void Load();
  void Loaded(std::exception_ptr error);
  void Run(THistoryAction action);
  void CommitPicked(int row);
  void RefreshFiles();
  void ShowChanges();
  void ShowInformation();
  void SaveContent();
  void RevertChanges();
  void RemoveFile();
  void CopyComment();
  void EditComment();
  void BrowseFiles();

  IPrompts& prompts_;
  THistoryState& state_;
  const TOptions& options_;
  TGuard guard_;
  bool shownOnce_ = false;
  bool linkedChanged_ = false;
  int refreshes_ = 0;
  QTimer tmrLoad_;
  QTimer tmrRefresh_;

  std::array<QAction*, static_cast<std::size_t>(THistoryAction::Count)> actions_{};
  QTreeView* lbComments_ = nullptr;
  QListView* lbFiles_ = nullptr;
  QCheckBox* cbShowLinkedFiles_ = nullptr;
  QMenu* pmComments_ = nullptr;
  QMenu* pmFiles_ = nullptr;
  THistoryListModel* comments_ = nullptr;
  TFilesHistoryModel* files_ = nullptr;
  // Declared last: it stops its worker before anything the work uses goes.
  std::unique_ptr<TWindowRunner> runner_;
};

}  // namespace pelto::ui
