#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "ui/TextDecode.h"

namespace pelto::ui {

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

QString MessageText(const std::string& text) {
  QString s = DecodeBytes(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

namespace {

QMessageBox::Icon IconOf(TMessageKind kind) {
  return kind == TMessageKind::Warning ? QMessageBox::Warning
         : kind == TMessageKind::Error ? QMessageBox::Critical
                                       : QMessageBox::Information;
}

}  // namespace

std::unique_ptr<QMessageBox> MessageBox(QWidget* parent, TMessageKind kind,
                                        const std::string& caption, const std::string& text) {
  return std::make_unique<QMessageBox>(IconOf(kind), DecodeBytes(caption), MessageText(text),
                                       QMessageBox::Ok, parent);
}

void TQtPrompts::Message(TMessageKind kind, const std::string& text) {
  Notice(kind, MessageCaption(kind), text);
}

void TQtPrompts::Notice(TMessageKind kind, const std::string& caption, const std::string& text) {
  MessageBox(parent_, kind, caption, text)->exec();
}

bool TQtPrompts::Ask(TMessageKind kind, const std::string& caption, const std::string& text) {
  return QuestionBox(parent_, caption, text, kind)->exec() == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> QuestionBox(QWidget* parent, const std::string& caption,
                                         const std::string& text, TMessageKind kind) {
  auto box = std::make_unique<QMessageBox>(IconOf(kind), DecodeBytes(caption), MessageText(text),
                                           QMessageBox::Yes | QMessageBox::No, parent);
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

bool TQtPrompts::AskYesNo(const std::string& caption, const std::string& text) {
  return QuestionBox(parent_, caption, text)->exec() == QMessageBox::Yes;
}

std::optional<std::string> TQtPrompts::ChooseFolder(const std::string& caption,
                                                    const std::string& start) {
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

bool TQtPrompts::OpenUrl(const std::string& url) {
  const QString text = QString::fromLocal8Bit(url);
  const QUrl target = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
  return QDesktopServices::openUrl(target);
}

}  // namespace pelto::ui
