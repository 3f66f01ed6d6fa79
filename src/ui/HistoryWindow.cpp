/*
 * Runs the history dialog: a commit list above the file list of the current commit, with a
 * linked-files check box in the status bar. THistoryState holds the data and decides which actions
 * are enabled, and the two models get copies of its rows after each load, refresh or edit. Loading
 * starts on a timer after the first show, and picking a commit refreshes the files after a second
 * timer. Actions go through Execute, which runs them under the guard, and the guard reports errors
 * by kind.
 */
#include "ui/HistoryWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "ui/EditCommentDialog.h"
#include "ui/ErrorReport.h"
#include "ui/FilesHistoryListBox.h"
#include "ui/HistoryListBox.h"
#include "ui/Prompts.h"
#include "ui/Resources.h"
#include "ui/SecondaryWindows.h"
#include "ui/TextDecode.h"
#include "ui/WindowRunner.h"
#include "workspace/HistorySession.h"

namespace pelto::ui {

namespace {

// Loading starts this long after the first show, from tmrLoad_, rather than inside showEvent.
constexpr int kLoadDelayMs = 100;
// The timer is single-shot and restarts on each start(), so picking several commits quickly
// refreshes the files once, 250 ms after the last pick.
constexpr int kRefreshDelayMs = 250;

}  // namespace

// The guard reports through ReportError, so whatever a guarded call throws reaches the user
// according to its kind.
TfrmHistory::TfrmHistory(QWidget* parent, IPrompts& prompts, THistoryState& state,
                         const TOptions& options)
    : QDialog(parent),
      prompts_(prompts),
      state_(state),
      options_(options),
      guard_([this](std::exception_ptr error) { ReportError(error); }) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(DecodeBytes(state_.Caption()));
  setSizeGripEnabled(true);
  resize(677, 564);
  CreateControls();
  CreateActions();
  tmrLoad_.setSingleShot(true);
  tmrLoad_.setInterval(kLoadDelayMs);
  Wire(&tmrLoad_, &QTimer::timeout, [this] { Load(); });
  tmrRefresh_.setSingleShot(true);
  tmrRefresh_.setInterval(kRefreshDelayMs);
  Wire(&tmrRefresh_, &QTimer::timeout, [this] { RefreshFiles(); });
  // UpdateActions needs runner_, the check box and every action, so it must come after both Create
  // calls.
  UpdateActions();
}

TfrmHistory::~TfrmHistory() = default;

void TfrmHistory::CreateControls() {
  comments_ = new THistoryListModel(this);
  lbComments_ = new QTreeView(this);
  lbComments_->setObjectName(QStringLiteral("lbComments"));
  lbComments_->setModel(comments_);
  lbComments_->setItemDelegate(new THistoryListDelegate(lbComments_));
  lbComments_->setRootIsDecorated(false);
  lbComments_->setItemsExpandable(false);
  lbComments_->setIndentation(0);
  // Rows differ in height with the comment's line count, so uniform heights must stay off.
  lbComments_->setUniformRowHeights(false);
  lbComments_->setAllColumnsShowFocus(true);
  lbComments_->setSelectionMode(QAbstractItemView::SingleSelection);
  lbComments_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lbComments_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbComments_->setFrameShape(QFrame::NoFrame);
  lbComments_->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = lbComments_->header();
  header->setStretchLastSection(true);
  header->setSectionsMovable(false);
  header->resizeSection(THistoryListModel::cRevision, 60);
  header->resizeSection(THistoryListModel::cDate, 140);
  header->resizeSection(THistoryListModel::cUser, 80);

  files_ = new TFilesHistoryModel(this);
  lbFiles_ = new QListView(this);
  lbFiles_->setObjectName(QStringLiteral("lbFiles"));
  lbFiles_->setModel(files_);
  // The delegate keeps a reference to the image list, so that list must outlive the file list
  // view.
  lbFiles_->setItemDelegate(new TFilesHistoryDelegate(Resources().Files(), lbFiles_));
  lbFiles_->setUniformItemSizes(true);
  lbFiles_->setSelectionMode(QAbstractItemView::SingleSelection);
  lbFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbFiles_->setFrameShape(QFrame::NoFrame);
  lbFiles_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(lbComments_);
  splitter->addWidget(lbFiles_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({345, 200});

  cbShowLinkedFiles_ = new QCheckBox(QStringLiteral("Show Linked Files"), this);
  cbShowLinkedFiles_->setObjectName(QStringLiteral("cbShowLinkedFiles"));
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status->addWidget(cbShowLinkedFiles_);
  // The runner writes to the status bar and uses this window's guard; each change in its busy
  // state updates which actions are enabled.
  runner_ = std::make_unique<TWindowRunner>(*status, guard_);
  connect(runner_.get(), &TWindowRunner::BusyChanged, this,
          guard_.Slot([this](bool) { UpdateActions(); }));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(status);

  Wire(lbComments_->selectionModel(), &QItemSelectionModel::currentRowChanged,
       [this](const QModelIndex& now, const QModelIndex&) { CommitPicked(now.row()); });
  Wire(lbFiles_->selectionModel(), &QItemSelectionModel::currentRowChanged,
       [this](const QModelIndex&, const QModelIndex&) { UpdateActions(); });
  // The flag tells the next RefreshFiles that the linked setting changed, and the timer merges
  // this change with any change of commit.
  Wire(cbShowLinkedFiles_, &QCheckBox::toggled, [this](bool on) {
    state_.SetShowLinked(on);
    linkedChanged_ = true;
    tmrRefresh_.start();
  });
  // This is not wrapped in the guard here because Execute already runs the action under it.
  connect(lbFiles_, &QListView::doubleClicked, this,
          [this](const QModelIndex&) { Execute(THistoryAction::ShowChanges); });
  Wire(lbComments_, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
    UpdateActions();
    pmComments_->popup(lbComments_->viewport()->mapToGlobal(at));
  });
  Wire(lbFiles_, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
    UpdateActions();
    pmFiles_->popup(lbFiles_->viewport()->mapToGlobal(at));
  });
}

void TfrmHistory::CreateActions() {
  // Each entry gives an action its object name and text; the action is stored in actions_ at its
  // enum value, which is how UpdateActions finds it.
  const struct {
    THistoryAction Action;
    const char* Name;
    const char* Text;
  } table[] = {
      {THistoryAction::BrowseFiles, "pmiBrowseFiles", "Browse Files ..."},
      {THistoryAction::CopyComment, "pmiCopyComment", "Copy Comment to Clipboard"},
      {THistoryAction::EditComment, "pmiEditComment", "Edit Comment..."},
      {THistoryAction::ShowChanges, "pmiShowChanges", "Show Changes"},
      {THistoryAction::ShowInformation, "pmiShowInformation", "Show Information"},
      {THistoryAction::SaveContent, "pmiSaveContent", "Save content to file..."},
      {THistoryAction::RevertChanges, "pmiRevertChanges", "Revert Changes"},
      {THistoryAction::RemoveFile, "pmiRemoveFile", "Remove File From Index"},
      {THistoryAction::ShowLinkedFiles, "acShowLinkedFiles", "Show Linked Files"},
  };
  for (const auto& a : table) {
    auto* action = new QAction(QString::fromLatin1(a.Text), this);
    action->setObjectName(QString::fromLatin1(a.Name));
    const THistoryAction which = a.Action;
    connect(action, &QAction::triggered, this, [this, which] { Execute(which); });
    actions_[static_cast<std::size_t>(a.Action)] = action;
  }
  // ShowLinkedFiles is put in neither menu; its enabled state drives the check box instead.
  pmComments_ = new QMenu(this);
  pmComments_->addAction(&Action(THistoryAction::BrowseFiles));
  pmComments_->addSeparator();
  pmComments_->addAction(&Action(THistoryAction::CopyComment));
  pmComments_->addAction(&Action(THistoryAction::EditComment));
  pmFiles_ = new QMenu(this);
  pmFiles_->addAction(&Action(THistoryAction::ShowChanges));
  pmFiles_->addAction(&Action(THistoryAction::ShowInformation));
  pmFiles_->addAction(&Action(THistoryAction::SaveContent));
  pmFiles_->addSeparator();
  pmFiles_->addAction(&Action(THistoryAction::RevertChanges));
  pmFiles_->addAction(&Action(THistoryAction::RemoveFile));
}

bool TfrmHistory::Busy() const {
  // The window counts as busy while the runner works, while a load waits on tmrLoad_, and before
  // the first show of a state that is not loaded yet.
  return runner_->Busy() || tmrLoad_.isActive() || (!state_.Loaded() && !shownOnce_);
}

int TfrmHistory::CurrentFileRow() const {
  const QModelIndex at = lbFiles_->currentIndex();
  // A current row that is not selected counts as none and gives -1.
  return at.isValid() && lbFiles_->selectionModel()->isSelected(at) ? at.row() : -1;
}

void TfrmHistory::UpdateActions() {
  // The state is told it is busy while the runner works or nothing is loaded yet, so it can turn
  // actions off until the history has been read.
  const TEnabledHistoryActions on =
      EnabledHistoryActions(state_.Context(runner_->Busy() || !state_.Loaded(), CurrentFileRow()));
  for (std::size_t i = 0; i < actions_.size(); ++i)
    actions_[i]->setEnabled(on[static_cast<THistoryAction>(i)]);
  cbShowLinkedFiles_->setEnabled(on[THistoryAction::ShowLinkedFiles]);
}

void TfrmHistory::ReportError(std::exception_ptr error) {
  ReportByKind(prompts_, error);
}

void TfrmHistory::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show starts loading; later shows after a hide do not.
  if (shownOnce_) return;
  shownOnce_ = true;
  tmrLoad_.start();
}

void TfrmHistory::reject() {
  // Escape or closing while the history is read: the work stops first.
  if (runner_->Busy()) runner_->Abandon();
  QDialog::reject();
}

void TfrmHistory::LoadNow() {
  // Marking the window as shown keeps a later first show from starting a second load, and the
  // pending timer is stopped for the same reason.
  shownOnce_ = true;
  tmrLoad_.stop();
  guard_.Run([this] { Load(); });
}

void TfrmHistory::Load() {
  // The state runs the load through runner_ and calls Loaded when it ends; the actions are updated
  // at once so they reflect the busy runner.
  state_.Load(*runner_, [this](std::exception_ptr error) { Loaded(error); });
  UpdateActions();
}

void TfrmHistory::Loaded(std::exception_ptr error) {
  // On failure this rethrows and leaves both lists as they were.
  if (error) std::rethrow_exception(error);
  comments_->Fill(state_.Commits());
  // The old commit's files are cleared before the restored commit's files are filled in.
  files_->Fill({});
  if (state_.CurrentCommit() >= 0) {
    // Signals are blocked so that restoring the current commit does not reach CommitPicked and
    // start the refresh timer; the files are refreshed directly below instead.
    const QSignalBlocker quiet(lbComments_->selectionModel());
    lbComments_->setCurrentIndex(comments_->index(state_.CurrentCommit(), 0));
  }
  RefreshFiles();
}

void TfrmHistory::CommitPicked(int row) {
  state_.SetCurrentCommit(row);
  tmrRefresh_.start();
  UpdateActions();
}

void TfrmHistory::RefreshFiles() {
  tmrRefresh_.stop();
  // The flag is read and cleared at once, so one linked change is passed to exactly one refresh.
  const bool linked = linkedChanged_;
  linkedChanged_ = false;
  // When nothing is loaded yet, or the state's refresh returns false, the file list is kept as it
  // is.
  if (!state_.Loaded() || !state_.RefreshFiles(linked)) return;
  ++refreshes_;
  files_->Fill(state_.Files());
  // The row the state follows is made current and scrolled into view; -1 leaves the new list
  // without a current row.
  if (const int followed = state_.FollowedRow(); followed >= 0) {
    lbFiles_->setCurrentIndex(files_->index(followed));
    lbFiles_->scrollTo(files_->index(followed));
  }
  UpdateActions();
}

void TfrmHistory::Execute(THistoryAction action) {
  guard_.Run([this, action] { Run(action); });
  // This runs even when the action threw, so the enabled states match whatever the action left
  // behind.
  UpdateActions();
}

void TfrmHistory::Run(THistoryAction action) {
  UpdateActions();
  // Enabled states are recomputed first, so an action reached by a double-click is refused while
  // it is off, just as its disabled menu item would be.
  if (!Action(action).isEnabled()) return;
  switch (action) {
    case THistoryAction::BrowseFiles:
      BrowseFiles();
      break;
    case THistoryAction::CopyComment:
      CopyComment();
      break;
    case THistoryAction::EditComment:
      EditComment();
      break;
    case THistoryAction::ShowChanges:
      ShowChanges();
      break;
    case THistoryAction::ShowInformation:
      ShowInformation();
      break;
    case THistoryAction::SaveContent:
      SaveContent();
      break;
    case THistoryAction::RevertChanges:
      RevertChanges();
      break;
    case THistoryAction::RemoveFile:
      RemoveFile();
      break;
    case THistoryAction::ShowLinkedFiles:
      // Toggling the box fires its toggled handler, which sets the state and starts the refresh
      // timer.
      cbShowLinkedFiles_->toggle();
      break;
    case THistoryAction::Count:
      break;
  }
}

void TfrmHistory::ShowChanges() {
  const TShowChangesResult shown = state_.ShowChanges(CurrentFileRow(), options_);
  // Only a side-by-side result opens a window here; other kinds of result open nothing.
  if (shown.Kind == TShowChangesResult::TKind::SideBySide)
    ShowSideBySideWindow(this, prompts_, *shown.Comparison);
}

void TfrmHistory::ShowInformation() {
  const int row = CurrentFileRow();
  prompts_.Notice(TMessageKind::Information, state_.InformationCaption(row),
                  state_.Information(row));
}

void TfrmHistory::SaveContent() {
  const int row = CurrentFileRow();
  // The suggested path is the session root with a separator ensured, followed by the state's name
  // for the row; a cancelled dialog returns nothing, and nothing is saved.
  const std::optional<std::string> path = prompts_.ChooseSaveFile(
      "Save content to file",
      platform::WithTrailingSeparator(state_.Session().RootDir()) + state_.SaveName(row));
  if (path) state_.SaveContent(row, *path);
}

void TfrmHistory::RevertChanges() {
  const int row = CurrentFileRow();
  // The model follows the state's answer: a changed record gets its new row copied in, a removed
  // one leaves the list, and Nothing leaves the list alone.
  switch (state_.Revert(row)) {
    case TRecordEdit::Changed:
      files_->ChangeRow(row, state_.Files()[static_cast<std::size_t>(row)]);
      break;
    case TRecordEdit::Removed:
      files_->RemoveRow(row);
      break;
    case TRecordEdit::Nothing:
      break;
  }
}

void TfrmHistory::RemoveFile() {
  const int row = CurrentFileRow();
  state_.RemoveFile(row);
  // The state is changed first, so the model row is removed only if that call did not throw.
  files_->RemoveRow(row);
}

void TfrmHistory::CopyComment() {
  QApplication::clipboard()->setText(DecodeBytes(state_.CommentOf(state_.CurrentCommit())));
}

void TfrmHistory::EditComment() {
  const int row = state_.CurrentCommit();
  TfrmEditComment dialog(this, state_.CommentFields(row));
  // Any result other than Accepted leaves the comment as it was.
  if (dialog.exec() != QDialog::Accepted) return;
  state_.EditComment(row, dialog.Fields());
  // The edited row is copied back, and ChangeRow makes the view measure its height again.
  comments_->ChangeRow(row, state_.Commits()[static_cast<std::size_t>(row)]);
}

void TfrmHistory::BrowseFiles() {
  // The browser is given the current commit's version number, not its row.
  ShowCommitFilesBrowser(
      this, prompts_, state_.Session(),
      state_.Commits()[static_cast<std::size_t>(state_.CurrentCommit())].Version);
}

}  // namespace pelto::ui
