#pragma once
// The prompts of a test: messages and questions are shown in the very boxes
// the program shows, and answered at once from queues the test fills; chosen
// folders come from a queue too. Nothing waits for a person.
//
// While a box is up, its event loop runs as a real one does: queued work is
// delivered and the windows under it paint themselves again (a list that
// still holds rows the workspace has freed reads them then). `WhileShown`
// runs there too, for checks of what a window holds at that moment.

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Prompts.h"

namespace pelto::ui::test {

// How a box looked while it was shown.
struct BoxLook {
  QString Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  QMessageBox::StandardButton Default = QMessageBox::NoButton;
};

// What a box's own event loop lets happen under it: queued events are
// delivered and every other window paints itself whole.
inline void RunEventsAsABoxDoes(const QWidget* box = nullptr) {
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != box && w->isVisible()) (void)w->grab();
}

class ScriptedPrompts : public IPrompts {
 public:
  struct Shown {
    TMessageKind Kind;
    std::string Text;
    std::string Caption;
    BoxLook Look;
  };
  std::vector<Shown> Messages;
  std::vector<std::string> Questions;
  std::vector<BoxLook> QuestionLooks;
  std::deque<bool> Answers;  // Yes or No, in order; a question without one is answered No
  std::vector<std::string> QuestionCaptions;
  std::deque<std::optional<std::string>> Folders;
  // Files chosen in file dialogs, in order (none: cancelled), and the
  // filters the dialogs were given.
  std::deque<std::optional<std::string>> Files;
  std::vector<std::string> FileFilters;
  // Texts written in text dialogs, in order (none: cancelled), and the
  // captions of those dialogs.
  std::deque<std::optional<TTextAnswer>> Texts;
  std::vector<std::string> TextCaptions;
  std::vector<std::string> Opened;  // what was handed to the desktop
  std::function<void()> WhileShown;

  void Message(TMessageKind kind, const std::string& text) override {
    Notice(kind, MessageCaption(kind), text);
  }
  void Notice(TMessageKind kind, const std::string& caption, const std::string& text) override {
    auto box = MessageBox(QApplication::activeWindow(), kind, caption, text);
    Messages.push_back({kind, text, caption, Run(*box, QMessageBox::Ok)});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    return Ask(TMessageKind::Warning, caption, text);
  }
  bool Ask(TMessageKind kind, const std::string& caption, const std::string& text) override {
    Questions.push_back(text);
    QuestionCaptions.push_back(caption);
    bool yes = false;
    if (!Answers.empty()) {
      yes = Answers.front();
      Answers.pop_front();
    }
    auto box = QuestionBox(QApplication::activeWindow(), caption, text, kind);
    QuestionLooks.push_back(Run(*box, yes ? QMessageBox::Yes : QMessageBox::No));
    return yes;
  }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    RunEventsAsABoxDoes();
    if (Folders.empty()) return std::nullopt;
    auto folder = Folders.front();
    Folders.pop_front();
    return folder;
  }
  std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                        const std::string& filter) override {
    RunEventsAsABoxDoes();
    FileFilters.push_back(filter);
    if (Files.empty()) return std::nullopt;
    auto file = Files.front();
    Files.pop_front();
    return file;
  }
  // Save dialogs take their answers from `Files` too.
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
    return ChooseFile({}, {}, {});
  }
  // Shows the real dialog, writes the answer into it and presses OK, or
  // Cancel without one.
  std::optional<TTextAnswer> AskText(const std::string& caption, const std::string& label,
                                     const std::string& option) override {
    TextCaptions.push_back(caption);
    std::optional<TTextAnswer> answer;
    if (!Texts.empty()) {
      answer = Texts.front();
      Texts.pop_front();
    }
    auto dialog = TextDialog(QApplication::activeWindow(), caption, label, option);
    QTimer::singleShot(0, dialog.get(), [&] {
      RunEventsAsABoxDoes(dialog.get());
      if (WhileShown) WhileShown();
      if (!answer) return dialog->reject();
      if (auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("meText")))
        text->setPlainText(QString::fromStdString(answer->Text));
      if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("cbOption")))
        box->setChecked(answer->Option);
      dialog->accept();
    });
    QWidget* active = QApplication::activeWindow();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (active) {
      active->activateWindow();
      (void)QTest::qWaitForWindowActive(active);
    }
    if (!accepted) return std::nullopt;
    return TextDialogAnswer(*dialog);
  }
  bool OpenUrl(const std::string& url) override {
    Opened.push_back(url);
    return true;
  }

  // The texts of the messages shown since the last call, then forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    for (const Shown& m : Messages) texts.push_back(m.Text);
    Messages.clear();
    return texts;
  }

 private:
  // Shows `box` modally, as the program does, and presses `answer` once its
  // event loop runs.
  BoxLook Run(QMessageBox& box, QMessageBox::StandardButton answer) {
    BoxLook look;
    QTimer::singleShot(0, &box, [&] {
      look.Caption = box.windowTitle();
      look.Icon = box.icon();
      look.Buttons = box.standardButtons();
      look.Default =
          box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
      RunEventsAsABoxDoes(&box);
      if (WhileShown) WhileShown();
      if (QAbstractButton* b = box.button(answer))
        b->click();
      else
        box.reject();
    });
    QWidget* active = QApplication::activeWindow();
    box.exec();
    // The window manager gives the focus back to the window under the box.
    if (active) {
      active->activateWindow();
      (void)QTest::qWaitForWindowActive(active);
    }
    return look;
  }
};

}  // namespace pelto::ui::test
