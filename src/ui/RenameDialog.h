#pragma once
// The rename dialog: the name of the committed file or folder the user
// picked, with its bare name selected (all of a folder's), to be typed
// over. It only edits the text; the rename is TRenameState's
// (workspace/RenameState.h).

#include <QDialog>
#include <string>

class QLineEdit;

namespace pelto::ui {

class TfrmRename : public QDialog {
  Q_OBJECT

 public:
  // `shown`: the name as people read it; `start` and `length`: the bytes of
  // it selected.
  TfrmRename(QWidget* parent, const std::string& shown, std::size_t start, std::size_t length);

  QLineEdit& Edit() const { return *edFilename_; }
  // The text typed, with blanks and control characters at both ends
  // dropped, as UTF-8.
  std::string Text() const;

 private:
  QLineEdit* edFilename_ = nullptr;
};

}  // namespace pelto::ui
