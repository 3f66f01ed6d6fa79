#pragma once
// The edit comment dialog: a commit's author name, e-mail, date and time
// (local, to two seconds) and comment. "Cancel" is both the default button
// (Enter outside the comment) and the one Escape presses; "OK" is neither.
// It only edits the fields it was given; the history window saves them.

#include <QDialog>

#include "workspace/HistoryState.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace pelto::ui {

class TfrmEditComment : public QDialog {
  Q_OBJECT

 public:
  TfrmEditComment(QWidget* parent, const TCommentFields& fields);

  // The fields as edited (untrimmed: the history state trims them).
  TCommentFields Fields() const;

  QLineEdit& UserName() const { return *edUserName_; }
  QLineEdit& EMail() const { return *edEMail_; }
  QDateEdit& Date() const { return *dtDate_; }
  QTimeEdit& Time() const { return *dtTime_; }
  QPlainTextEdit& Text() const { return *meText_; }
  QPushButton& Ok() const { return *btnOK_; }
  QPushButton& Cancel() const { return *btnCancel_; }

 private:
  QLineEdit* edUserName_;
  QLineEdit* edEMail_;
  QDateEdit* dtDate_;
  QTimeEdit* dtTime_;
  QPlainTextEdit* meText_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
};

}  // namespace pelto::ui
