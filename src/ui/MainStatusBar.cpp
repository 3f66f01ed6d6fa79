// The main window's status bar: what the last command did, how many rows
// each list holds, and the scan's warnings in one line whose Details
// button opens the whole list. The texts are the window state's.

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include "ui/FileChangesListBox.h"
#include "ui/MainWindow.h"
#include "ui/TextDecode.h"

namespace pelto::ui {

// Last-done text stretches on the left; list counts, warnings and the Details button sit at the
// right. The closing ShowStatus dereferences lbSourceFiles_ and lbCommitFiles_, so those lists
// must exist before this is called.
void TfrmMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  lbLastDone_ = new QLabel(bar);
  lbLastDone_->setObjectName("lbLastDone");
  bar->addWidget(lbLastDone_, 1);
  lbLists_ = new QLabel(bar);
  lbLists_->setObjectName("lbLists");
  lbLists_->setContentsMargins(12, 0, 12, 0);
  bar->addPermanentWidget(lbLists_);
  lbWarnings_ = new QLabel(bar);
  lbWarnings_->setObjectName("lbWarnings");
  lbWarnings_->setContentsMargins(12, 0, 0, 0);
  bar->addPermanentWidget(lbWarnings_);
  btnWarningDetails_ = new QPushButton(QStringLiteral("Details..."), bar);
  btnWarningDetails_->setObjectName("btnWarningDetails");
  btnWarningDetails_->setAccessibleName(QStringLiteral("Scan warnings"));
  btnWarningDetails_->setFlat(true);
  bar->addPermanentWidget(btnWarningDetails_);
  Wire(btnWarningDetails_, &QPushButton::clicked, [this] { ShowWarningDetails(); });
  ShowStatus();
}

// Rereads every text from the state, so calling it after any change brings the bar up to date.
void TfrmMain::ShowStatus() {
  lbLastDone_->setText(DecodeBytes(state_.LastDone()));
  lbLists_->setText(DecodeBytes(state_.ListsSummary()));
  const QString warnings = DecodeBytes(state_.WarningSummary());
  lbWarnings_->setText(warnings);
  // The warnings line and its Details button are hidden together when there are no warnings.
  lbWarnings_->setVisible(!warnings.isEmpty());
  btnWarningDetails_->setVisible(!warnings.isEmpty());
  const QString empty = DecodeBytes(state_.EmptyListText());
  lbSourceFiles_->SetEmptyText(empty);
  lbCommitFiles_->SetEmptyText(empty);
}

void TfrmMain::ShowWarningDetails() {
  QStringList lines;
  for (const std::string& w : state_.Workspace().Warnings()) lines << DecodeBytes(w);
  // One list at a time, showing the latest scan's warnings.
  delete warningDetails_;
  auto* dialog = new QDialog(this);
  warningDetails_ = dialog;
  dialog->setObjectName("dlgScanWarnings");
  // Closing frees the dialog; the destroyed handler then clears warningDetails_ so a later delete
  // never reaches a freed dialog.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Scan warnings"));
  connect(dialog, &QObject::destroyed, this, [this, dialog] {
    // The check keeps a dialog destroyed late from clearing the pointer to a newer one.
    if (warningDetails_ == dialog) warningDetails_ = nullptr;
  });
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListView(dialog);
  list->setObjectName("lvScanWarnings");
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformItemSizes(true);
  list->setModel(new QStringListModel(lines, list));
  layout->addWidget(list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // Close emits rejected; closing then deletes the dialog.
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
  dialog->resize(640, 360);
  // Shown without blocking, so the main window stays usable.
  dialog->show();
}

}  // namespace pelto::ui
