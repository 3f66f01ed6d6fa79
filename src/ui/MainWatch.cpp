// The main window keeps up with the working copy: a notifier on the
// watcher's descriptor, a settle timer, the program's return to the
// foreground, and the place of the lists and the view kept over a rescan.
// What to do when is TWatchState's (workspace/WatchState.h).

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QStatusBar>
#include <algorithm>

#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/TextDecode.h"
#include "workspace/Rows.h"

namespace pelto::ui {

void TfrmMain::CreateWatch() {
  lbWatch_ = new QLabel(statusBar());
  lbWatch_->setObjectName("lbWatch");
  lbWatch_->setVisible(false);
  statusBar()->addWidget(lbWatch_, 3);
  tmrSettle_.setSingleShot(true);
  tmrSettle_.setInterval(TWatchState::kSettleMs);
  Wire(&tmrSettle_, &QTimer::timeout, [this] { DoWatchStep(state_.Watch().Settled(Idle())); });
  appStateConnection_ = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                guard_.Slot([this](Qt::ApplicationState appState) {
                                  if (appState == Qt::ApplicationActive) FocusRegained();
                                }));
}

bool TfrmMain::Idle() const {
  return !Busy() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void TfrmMain::FocusRegained() {
  DoWatchStep(state_.Watch().FocusRegained(Idle()));
}

void TfrmMain::FollowWatch() {
  TWatchState& watch = state_.Watch();
  watch.Follow(state_.Workspace(), watchLimit_);
  const int fd = watch.Fd();
  if (!watchNotifier_ || watchNotifier_->socket() != fd) {
    // Never deleted from its own signal: let go of it once events are back.
    if (watchNotifier_) {
      watchNotifier_->setEnabled(false);
      watchNotifier_.release()->deleteLater();
    }
    if (fd >= 0) {
      watchNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      Wire(watchNotifier_.get(), &QSocketNotifier::activated, [this] { WatchNoticesReady(); });
    }
  }
  const QString notice = DecodeBytes(watch.Notice());
  lbWatch_->setText(notice);
  lbWatch_->setToolTip(notice);
  lbWatch_->setVisible(!notice.isEmpty());
  if (!watch.Pending()) tmrSettle_.stop();
}

void TfrmMain::WatchNoticesReady() {
  const TWatchState::TStep step = state_.Watch().NoticesReady();
  // A watcher that failed closed its descriptor: the notifier goes, the
  // status bar says why.
  if (state_.Watch().Fd() < 0) FollowWatch();
  DoWatchStep(step);
}

void TfrmMain::DoWatchStep(TWatchState::TStep step) {
  switch (step) {
    case TWatchState::TStep::Nothing:
      break;
    case TWatchState::TStep::Settle:
      tmrSettle_.start();
      break;
    case TWatchState::TStep::Rescan: {
      tmrSettle_.stop();
      if (Busy()) break;
      // What the notices named is looked at again, the rest taken from the
      // last scan; lost notices make it a whole rescan.
      const TWatchState::TScope scope = state_.Watch().TakeScope();
      RescanNames(scope.Everything ? nullptr : &scope.Names);
      break;
    }
  }
}

// ---- the place kept over a rescan ----------------------------------------------------

namespace {

TListPlace PlaceOf(const TFileChangesListBox& list) {
  TListPlace place;
  for (TListItemData* row : list.SelectedRows()) place.Selected.push_back(StoredName(*row));
  if (const TListItemData* current = list.CurrentRow()) place.Current = StoredName(*current);
  const QModelIndex top = list.indexAt(QPoint(0, 0));
  if (top.isValid()) {
    place.TopIndex = top.row();
    if (const TListItemData* row = list.Model().Row(top.row())) place.Top = StoredName(*row);
  }
  return place;
}

void Restore(TFileChangesListBox& list, const TListPlace& place) {
  const std::vector<TListItemData*> rows = list.Model().Rows();
  for (int index : IndexesOfNames(rows, place.Selected)) list.Select(index);
  list.SetItemIndex(IndexOfName(rows, place.Current));
  int top = IndexOfName(rows, place.Top);
  if (top < 0) top = std::min(place.TopIndex, list.Count() - 1);
  if (top >= 0) list.scrollTo(list.Model().index(top), QAbstractItemView::PositionAtTop);
}

}  // namespace

void TfrmMain::KeepPlace() {
  TKeptPlace kept;
  kept.Unstaged = PlaceOf(*lbSourceFiles_);
  kept.Staged = PlaceOf(*lbCommitFiles_);
  if (const TFileChangesListBox* list = ViewList()) {
    if (const TListItemData* row = list->Model().Row(diffView_->ShownIndex())) {
      kept.ViewList = list == lbSourceFiles_ ? 1 : 2;
      kept.ViewRow = StoredName(*row);
      kept.ViewScroll = diffView_->ScrollPosition();
      kept.ViewCursor = diffView_->CursorRow();
    }
  }
  kept_ = std::move(kept);
}

void TfrmMain::RestorePlace() {
  if (!kept_) return;
  const TKeptPlace kept = std::move(*kept_);
  kept_.reset();
  Restore(*lbSourceFiles_, kept.Unstaged);
  Restore(*lbCommitFiles_, kept.Staged);
  TFileChangesListBox* list = kept.ViewList == 1   ? lbSourceFiles_
                              : kept.ViewList == 2 ? lbCommitFiles_
                                                   : nullptr;
  if (!list) return;
  const std::vector<TListItemData*> rows = list->Model().Rows();
  const int index = IndexOfName(rows, kept.ViewRow);
  if (index < 0) return;
  // The same row (by name) shows again where it was scrolled to, as the
  // file is now.
  diffView_->ResetShownRow();
  diffView_->ShowRow(list, index, list->Count(), rows[static_cast<size_t>(index)]);
  diffView_->RestorePosition(kept.ViewScroll, kept.ViewCursor);
}

}  // namespace pelto::ui
