/*
 * Builds the modal rename dialog: a label, a line edit holding the shown name, and OK and Cancel
 * buttons wired to accept and reject. The constructor turns the caller's byte selection into a
 * character selection in the edit. Text() reads the name back as UTF-8, trimmed at both ends.
 */
#include "ui/RenameDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/TextDecode.h"

namespace pelto::ui {

TfrmRename::TfrmRename(QWidget* parent, const std::string& shown, std::size_t start,
                       std::size_t length)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmRename"));
  setWindowTitle(QStringLiteral("Rename"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(new QLabel(QStringLiteral("Type new file name:"), this));
  edFilename_ = new QLineEdit(DecodeBytes(shown), this);
  edFilename_->setObjectName(QStringLiteral("edFilename"));
  edFilename_->setMinimumWidth(420);
  layout->addWidget(edFilename_);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("sbtnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("sbtnCancel"));
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog takes its layout's size and cannot be resized; the edit's minimum width of 420 sets
  // its width.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The selection counts characters; the name's bytes are UTF-8.
  start = std::min(start, shown.size());
  // Both are clamped to the name's bytes first, so substr below never throws: start 9 on a 7-byte
  // name becomes 7, and length becomes 0.
  length = std::min(length, shown.size() - start);
  // With the bytes decoded as UTF-8, a leading é (2 bytes) before start 2 gives from = 1.
  const int from = static_cast<int>(DecodeBytes(shown.substr(0, start)).size());
  const int count = static_cast<int>(DecodeBytes(shown.substr(start, length)).size());
  edFilename_->setFocus();
  edFilename_->setSelection(from, count);
}

std::string TfrmRename::Text() const {
  const QByteArray bytes = edFilename_->text().toUtf8();
  std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace pelto::ui
