// The commands of the main window that change the status: commit, stage
// and unstage, revert, ignore, and the outside comparison of a row.

#include <QPlainTextEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/Errors.h"
#include "ui/DiffView.h"
#include "ui/FileChangesListBox.h"
#include "ui/LongWork.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"

namespace pelto::ui {

void TfrmMain::Commit() {
  if (!workspace_.IsLoaded()) {
    ShowWarning("Repository is not loaded.");
    return;
  }
  TCommitRequest request;
  request.Comment = meCommitComment_->toPlainText().toUtf8().toStdString();
  request.UserName = options_.UserName;
  request.EMail = options_.EMail;
  const TCommitOutcome outcome = longWork_->Run<TCommitOutcome>(
      QStringLiteral("Committing"),
      [this, &request](TProgress& progress) { return workspace_.CommitStaged(request, progress); });
  diffView_->Clear();
  meCommitComment_->clear();
  // Checked without its click, which would rescan once more.
  rbNewCommit_->setChecked(true);
  if (!outcome.Warnings.empty()) {
    std::string text;
    for (const std::string& w : outcome.Warnings) text += (text.empty() ? "" : "\n") + w;
    ShowWarning(text);
  }
  Rescan();
}

void TfrmMain::MoveRows(TFileChangesListBox& source, bool stage) {
  const int remembered = source.ItemIndex();
  const std::vector<TListItemData*> rows = source.SelectedRows();
  const int moved = stage ? workspace_.Stage(rows) : workspace_.Unstage(rows);
  if (moved > 0) FillFileLists();
  source.SetItemIndex(std::min(remembered, source.Count() - 1));
  if (moved > 0) AfterStagingChange(source);
}

void TfrmMain::AddToCommit() {
  MoveRows(*lbSourceFiles_, true);
}

void TfrmMain::RemoveFromCommit() {
  MoveRows(*lbCommitFiles_, false);
}

void TfrmMain::RevertChanges() {
  const std::vector<TListItemData*> rows = lbSourceFiles_->SelectedRows();
  std::string names;
  for (const TListItemData* row : rows) names += (names.empty() ? "" : "\r\n") + row->FileName;
  const std::string question =
      Format("Are you shure to revert changes from:\r\n\r\n%s", names.c_str());
  if (!prompts_->AskYesNo("Warning", question)) return;
  const int reverted = workspace_.Revert(rows);
  if (reverted > 0) {
    FillFileLists();
    AfterStagingChange(*lbSourceFiles_);
  }
}

void TfrmMain::AddToIgnore() {
  const std::vector<int> indexes = lbSourceFiles_->SelectedIndexes();
  const std::vector<TListItemData*> rows = lbSourceFiles_->SelectedRows();
  if (rows.empty()) return;
  workspace_.Ignore(rows);
  // The rows simply leave the list until the next rescan.
  lbSourceFiles_->RemoveRows(indexes);
  diffView_->ResetShownRow();
}

void TfrmMain::AfterStagingChange(TFileChangesListBox& list) {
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
}

void TfrmMain::ShowChanges() {
  TFileChangesListBox* list = focus_ == TListFocus::Unstaged ? lbSourceFiles_
                              : focus_ == TListFocus::Staged ? lbCommitFiles_
                                                             : nullptr;
  const TListItemData* row = list ? list->CurrentRow() : nullptr;
  if (!row) return;
  workspace_.ShowChanges(*row, list == lbCommitFiles_, options_);
}

}  // namespace pelto::ui
