/*
 * Dialog for editing a comment's user name, e-mail, local date and time, and text, filled from a
 * TCommentFields and read back by Fields. Cancel is the default button, so Enter in a one-line
 * field cancels rather than accepts.
 */
#include "ui/EditCommentDialog.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "ui/TextDecode.h"

namespace pelto::ui {

TfrmEditComment::TfrmEditComment(QWidget* parent, const TCommentFields& fields) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEditComment"));
  setWindowTitle(QStringLiteral("Edit Comment"));
  edUserName_ = new QLineEdit(DecodeBytes(fields.UserName), this);
  edEMail_ = new QLineEdit(DecodeBytes(fields.EMail), this);
  const DateTime& t = fields.Local;
  // A value the pickers cannot show leaves them as they were.
  dtDate_ = new QDateEdit(this);
  dtDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dtDate_->setCalendarPopup(true);
  // An impossible date such as day 31 of month 2 fails isValid and is skipped.
  if (const QDate d(t.Year, t.Month, t.Day); d.isValid()) dtDate_->setDate(d);
  dtTime_ = new QTimeEdit(this);
  dtTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  if (const QTime tm(t.Hour, t.Minute, t.Second); tm.isValid()) dtTime_->setTime(tm);
  meText_ = new QPlainTextEdit(this);
  // Lines stay unwrapped, so the comment's lines are edited as they are.
  meText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  meText_->setPlainText(DecodeBytes(fields.Comment));
  btnOK_ = new QPushButton(QStringLiteral("OK"), this);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnOK_->setAutoDefault(false);
  btnCancel_->setDefault(true);
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("User Name:"), edUserName_);
  form->addRow(QStringLiteral("E-Mail:"), edEMail_);
  form->addRow(QStringLiteral("Date:"), dtDate_);
  form->addRow(QStringLiteral("Time:"), dtTime_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(meText_, 1);
  layout->addLayout(buttons);
  resize(420, 320);
}

TCommentFields TfrmEditComment::Fields() const {
  TCommentFields f;
  f.UserName = edUserName_->text().toStdString();
  f.EMail = edEMail_->text().toStdString();
  f.Comment = meText_->toPlainText().toStdString();
  const QDate d = dtDate_->date();
  const QTime tm = dtTime_->time();
  // Read back to the second; the last field is always 0, and the date and time are taken as the
  // pickers show them even if the originals were not valid.
  f.Local = {d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), 0};
  return f;
}

}  // namespace pelto::ui
