/*
 * Implements the prompts with Qt's modal dialogs and builds the message, question and text boxes
 * they show. It exposes those builders so other code can create the same boxes. Captions and texts
 * arrive as bytes and are shown through DecodeBytes. Paths pass through the local 8-bit encoding
 * both ways, and a dialog's empty result counts as a cancel. AskText builds its dialog with
 * TextDialog and reads the answer back by the child widgets' object names in TextDialogAnswer, so
 * the two must agree on those names.
 */
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/TextDecode.h"

namespace pelto::ui {

// Every enumerator returns in the switch; the empty caption is reached only by a value outside the
// enum.
const char* MessageCaption(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Warning:
      return "Warning";
    case TMessageKind::Error:
      return "Error";
    case TMessageKind::Information:
      return "Information";
  }
  return "";
}

// The order of the replacements matters. If lone CRs were replaced first, "a\r\nb" would become
// "a\n\nb", two breaks instead of one.
QString MessageText(const std::string& text) {
  QString s = DecodeBytes(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

namespace {

// Warning and Error get their own icons; every other kind shows the information icon.
QMessageBox::Icon IconOf(TMessageKind kind) {
  return kind == TMessageKind::Warning ? QMessageBox::Warning
         : kind == TMessageKind::Error ? QMessageBox::Critical
                                       : QMessageBox::Information;
}

}  // namespace

// The caller owns the box; it has only an OK button.
std::unique_ptr<QMessageBox> MessageBox(QWidget* parent, TMessageKind kind,
                                        const std::string& caption, const std::string& text) {
  return std::make_unique<QMessageBox>(IconOf(kind), DecodeBytes(caption), MessageText(text),
                                       QMessageBox::Ok, parent);
}

void TQtPrompts::Message(TMessageKind kind, const std::string& text) {
  Notice(kind, MessageCaption(kind), text);
}

void TQtPrompts::Notice(TMessageKind kind, const std::string& caption, const std::string& text) {
  // The temporary box runs modally and is destroyed at the end of the statement.
  MessageBox(parent_, kind, caption, text)->exec();
}

bool TQtPrompts::Ask(TMessageKind kind, const std::string& caption, const std::string& text) {
  // The kind changes only the icon; the result is true only for Yes.
  return QuestionBox(parent_, caption, text, kind)->exec() == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> QuestionBox(QWidget* parent, const std::string& caption,
                                         const std::string& text, TMessageKind kind) {
  auto box = std::make_unique<QMessageBox>(IconOf(kind), DecodeBytes(caption), MessageText(text),
                                           QMessageBox::Yes | QMessageBox::No, parent);
  // With No as both the default and the escape button, Enter, Escape or closing the box all answer
  // no.
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

bool TQtPrompts::AskYesNo(const std::string& caption, const std::string& text) {
  return QuestionBox(parent_, caption, text)->exec() == QMessageBox::Yes;
}

std::optional<std::string> TQtPrompts::ChooseFolder(const std::string& caption,
                                                    const std::string& start) {
  // Qt returns an empty string when the user cancels, which becomes none here.
  const QString dir = QFileDialog::getExistingDirectory(parent_, DecodeBytes(caption),
                                                        QString::fromLocal8Bit(start));
  if (dir.isEmpty()) return std::nullopt;
  return dir.toLocal8Bit().toStdString();
}

std::optional<std::string> TQtPrompts::ChooseFile(const std::string& caption,
                                                  const std::string& start,
                                                  const std::string& filter) {
  const QString file = QFileDialog::getOpenFileName(
      parent_, DecodeBytes(caption), QString::fromLocal8Bit(start), DecodeBytes(filter));
  if (file.isEmpty()) return std::nullopt;
  return file.toLocal8Bit().toStdString();
}

std::optional<std::string> TQtPrompts::ChooseSaveFile(const std::string& caption,
                                                      const std::string& start) {
  const QString file =
      QFileDialog::getSaveFileName(parent_, DecodeBytes(caption), QString::fromLocal8Bit(start));
  if (file.isEmpty()) return std::nullopt;
  return file.toLocal8Bit().toStdString();
}

// The text box and check box get the object names that TextDialogAnswer looks them up by. The
// check box exists only when `option` is not empty.
std::unique_ptr<QDialog> TextDialog(QWidget* parent, const std::string& caption,
                                    const std::string& label, const std::string& option) {
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setWindowTitle(DecodeBytes(caption));
  auto* layout = new QVBoxLayout(dialog.get());
  auto* text = new QPlainTextEdit(dialog.get());
  text->setObjectName(QStringLiteral("meText"));
  text->setTabChangesFocus(true);
  text->setAccessibleName(DecodeBytes(label));
  auto* title = new QLabel(DecodeBytes(label), dialog.get());
  title->setBuddy(text);
  layout->addWidget(title);
  layout->addWidget(text, 1);
  if (!option.empty()) {
    auto* box = new QCheckBox(DecodeBytes(option), dialog.get());
    box->setObjectName(QStringLiteral("cbOption"));
    layout->addWidget(box);
  }
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
  layout->addWidget(buttons);
  dialog->resize(420, 220);
  // The text box gets the keyboard focus when the dialog is shown.
  text->setFocus();
  return dialog;
}

// A child that is missing leaves its default: an empty text or an unticked option. The text is
// returned as UTF-8 bytes.
TTextAnswer TextDialogAnswer(const QDialog& dialog) {
  TTextAnswer answer;
  if (const auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("meText")))
    answer.Text = text->toPlainText().toStdString();
  if (const auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("cbOption")))
    answer.Option = box->isChecked();
  return answer;
}

std::optional<TTextAnswer> TQtPrompts::AskText(const std::string& caption, const std::string& label,
                                               const std::string& option) {
  const auto dialog = TextDialog(parent_, caption, label, option);
  // Cancel, Escape or closing the window all give none.
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return TextDialogAnswer(*dialog);
}

bool TQtPrompts::OpenUrl(const std::string& url) {
  const QString text = QString::fromLocal8Bit(url);
  // A text starting with '/' is taken as a local path and turned into a file URL; anything else is
  // parsed as a URL with its own scheme.
  const QUrl target = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
  return QDesktopServices::openUrl(target);
}

}  // namespace pelto::ui
