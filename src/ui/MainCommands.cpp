// The commands of the main window that change the status: commit, stage
// and unstage, revert, ignore, and the comparison of a row. Each hands the
// window's state the selection and shows what it left; the lists follow
// the workspace's rows through its notices.

#include <QPlainTextEdit>
#include <algorithm>

#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/SecondaryWindows.h"
#include "ui/WindowRunner.h"
#include "workspace/LinePicks.h"
#include "workspace/Rows.h"

namespace pelto::ui {

void TfrmMain::Commit() {
  state_.SetComment(meCommitComment_->toPlainText().toStdString());
  state_.Commit(*runner_, [this](std::exception_ptr error, const TCommitOutcome& outcome) {
    ShowState();
    RaiseFailure(error);  // the comment and what was staged stay
    diffView_->Clear();
    std::string text;
    for (const std::string& w : outcome.Warnings) text += (text.empty() ? "" : "\n") + w;
    // Trouble after the commit was made (it stands) is worth a box.
    if (!text.empty()) ShowWarning(text);
  });
}

void TfrmMain::MoveRows(TFileChangesListBox& source, bool stage) {
  const int remembered = source.ItemIndex();
  const std::vector<TListItemData*> rows = source.SelectedRows();
  if (rows.empty()) return;
  // Saving what is staged reads every file staged and may take long: it
  // runs on the runner, whose progress and Cancel show when it does, and
  // the rows move once it is saved. A few rows take a few milliseconds, so
  // a click stays instant.
  TCountDone done = [this, &source, remembered](std::exception_ptr error, int moved) {
    RaiseFailure(error);  // nothing moved
    source.SetItemIndex(std::min(remembered, source.Count() - 1));
    if (moved > 0) AfterStagingChange(source);
  };
  if (stage)
    state_.Stage(rows, *runner_, std::move(done));
  else
    state_.Unstage(rows, *runner_, std::move(done));
}

void TfrmMain::AddToCommit() {
  MoveRows(*lbSourceFiles_, true);
}

void TfrmMain::RemoveFromCommit() {
  MoveRows(*lbCommitFiles_, false);
}

void TfrmMain::RevertChanges() {
  const std::vector<TListItemData*> rows = lbSourceFiles_->SelectedRows();
  if (!prompts_->AskYesNo("Warning", TMainState::RevertQuestion(rows))) return;
  if (state_.Revert(rows) > 0) AfterStagingChange(*lbSourceFiles_);
}

void TfrmMain::AddToIgnore() {
  const std::vector<TListItemData*> rows = lbSourceFiles_->SelectedRows();
  if (rows.empty()) return;
  // The rows simply leave the list until the next rescan.
  state_.Ignore(rows);
  ShowStatus();
}

void TfrmMain::AfterStagingChange(TFileChangesListBox& list) {
  ShowStatus();
  diffView_->ResetShownRow();
  for (TFileChangesListBox* each : {lbSourceFiles_, lbCommitFiles_}) {
    const int index = each->ItemIndex();
    if (index < 0) continue;
    if (each->Count() == 0)
      each->SetItemIndex(-1);
    else
      each->Select(index);
  }
  diffView_->ShowItem(list, &list == lbCommitFiles_);
  UpdateActions();
}

void TfrmMain::ApplyToLines(TAction action) {
  TFileChangesListBox* list = ViewList();
  TListItemData* row = list ? list->Model().Row(diffView_->ShownIndex()) : nullptr;
  if (!row) return;
  const bool thisChange = action == TAction::StageThisChange ||
                          action == TAction::UnstageThisChange ||
                          action == TAction::RevertThisChange;
  const TInlineView& view = diffView_->ShownView();
  const TLinePick pick = thisChange ? PickOfChange(view, diffView_->CursorRow())
                                    : PickOfRows(view, diffView_->SelectedRows());
  const int index = diffView_->ShownIndex();
  const QPoint scroll = diffView_->ScrollPosition();
  const int cursor = diffView_->CursorRow();
  const std::string name = StoredName(*row);

  // The workspace replaces the rows whatever its call returns or raises:
  // the file shows again in the same list where it was, or (gone from
  // there) the row that took its place.
  const auto showAgain = [&] {
    int again = -1;
    for (int i = 0; i < list->Count(); ++i)
      if (StoredName(*list->Model().Row(i)) == name) again = i;
    const bool same = again >= 0;
    if (!same) again = std::min(index, list->Count() - 1);
    list->SetItemIndex(again);
    list->Select(again);
    diffView_->ShowItem(*list, list == lbCommitFiles_);
    if (same) diffView_->RestorePosition(scroll, cursor);
    ShowStatus();
    UpdateActions();
  };
  const auto run = [&](auto&& call) {
    try {
      call();
    } catch (...) {
      showAgain();
      throw;
    }
    showAgain();
  };
  switch (action) {
    case TAction::StageSelectedLines:
    case TAction::StageThisChange:
      run([&] { state_.StageLines(*row, pick); });
      break;
    case TAction::UnstageSelectedLines:
    case TAction::UnstageThisChange:
      run([&] { state_.UnstageLines(*row, pick); });
      break;
    default: {
      if (!prompts_->AskYesNo("Warning", TMainState::RevertLinesQuestion(*row, pick))) return;
      // While the question was open the rows may have been replaced: the
      // view then shows no row, and nothing is reverted.
      if (ViewList() != list || Busy()) return;
      row = list->Model().Row(index);
      if (!row || StoredName(*row) != name) return;
      run([&] { state_.RevertLines(*row, pick); });
    }
  }
}

void TfrmMain::ShowChanges() {
  TFileChangesListBox* list = FocusedList();
  const TListItemData* row = list ? list->CurrentRow() : nullptr;
  if (!row) return;
  const TShowChangesResult shown = state_.ShowChanges(*row, list == lbCommitFiles_);
  if (shown.Kind == TShowChangesResult::TKind::SideBySide)
    ShowSideBySideWindow(this, *prompts_, *shown.Comparison);
}

void TfrmMain::ShowFileHistory() {
  TFileChangesListBox* list = FocusedList();
  const TListItemData* row = list ? list->CurrentRow() : nullptr;
  if (!row) return;
  // As the History command: a rewrite made there leaves this view stale.
  if (ShowHistoryWindow(this, *prompts_, state_.Workspace().ProjectDir(), state_.Options(),
                        CommittedName(*row)) &&
      !Busy())
    Rescan();
}

}  // namespace pelto::ui
