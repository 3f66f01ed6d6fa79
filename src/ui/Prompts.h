#pragma once
// Everything the windows ask of the user or hand to the desktop goes
// through one interface: message boxes, the Yes/No question, the folder
// picker, the file dialog and the desktop's opener of folders and
// addresses. The program uses the Qt dialogs (TQtPrompts); tests give the
// windows a scripted stand-in, so no test ever waits for a dialog.

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

namespace pelto::ui {

enum class TMessageKind { Warning, Error, Information };

// What the user wrote in a text dialog, and whether the dialog's option
// was ticked.
struct TTextAnswer {
  std::string Text;
  bool Option = false;
};

// "Warning", "Error", "Information".
const char* MessageCaption(TMessageKind kind);

class IPrompts {
 public:
  virtual ~IPrompts() = default;

  // A message box with the kind's caption and icon and an OK button.
  virtual void Message(TMessageKind kind, const std::string& text) = 0;
  // A question with the warning icon, the buttons Yes and No and No as the
  // default; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // The same boxes with a caption of their own: the kind gives the icon.
  // By default they are the boxes above.
  virtual void Notice(TMessageKind kind, const std::string& caption, const std::string& text) {
    (void)caption;
    Message(kind, text);
  }
  virtual bool Ask(TMessageKind kind, const std::string& caption, const std::string& text) {
    (void)kind;
    return AskYesNo(caption, text);
  }
  // A folder picker starting in `start`; none when the user cancels.
  virtual std::optional<std::string> ChooseFolder(const std::string& caption,
                                                  const std::string& start) = 0;
  // A dialog choosing an existing file; `filter` as Qt's file dialogs take
  // it ("Programs (*)"); none when the user cancels.
  virtual std::optional<std::string> ChooseFile(const std::string& caption,
                                                const std::string& start,
                                                const std::string& filter) = 0;
  // A dialog naming a file to write, starting at `start` (a folder, or a
  // proposed file in one); the desktop asks before an existing file is
  // replaced. None when the user cancels; by default the user cancels.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& caption,
                                                    const std::string& start) {
    (void)caption;
    (void)start;
    return std::nullopt;
  }
  // A dialog asking for a text of one or more lines under `label`, with OK
  // and Cancel, and a check box `option` (left unticked) when that is not
  // empty. None when the user cancels; by default the user cancels.
  virtual std::optional<TTextAnswer> AskText(const std::string& caption, const std::string& label,
                                             const std::string& option) {
    (void)caption;
    (void)label;
    (void)option;
    return std::nullopt;
  }
  // Hands a folder, a web address or a mail address to the desktop, which
  // opens it in the program the user chose for it. False when it could not.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// The Qt dialogs, owned by the window `parent`.
class TQtPrompts : public IPrompts {
 public:
  explicit TQtPrompts(QWidget* parent) : parent_(parent) {}

  void Message(TMessageKind kind, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void Notice(TMessageKind kind, const std::string& caption, const std::string& text) override;
  bool Ask(TMessageKind kind, const std::string& caption, const std::string& text) override;
  std::optional<std::string> ChooseFolder(const std::string& caption,
                                          const std::string& start) override;
  std::optional<std::string> ChooseFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
  std::optional<std::string> ChooseSaveFile(const std::string& caption,
                                            const std::string& start) override;
  std::optional<TTextAnswer> AskText(const std::string& caption, const std::string& label,
                                     const std::string& option) override;
  bool OpenUrl(const std::string& url) override;

 private:
  QPointer<QWidget> parent_;
};

// The boxes the Qt prompts show: Notice's (and Message's, with the kind's
// caption) and Ask's (and AskYesNo's), for the scripted prompts of the
// tests and for pictures of them, too.
std::unique_ptr<QMessageBox> MessageBox(QWidget* parent, TMessageKind kind,
                                        const std::string& caption, const std::string& text);
std::unique_ptr<QMessageBox> QuestionBox(QWidget* parent, const std::string& caption,
                                         const std::string& text,
                                         TMessageKind kind = TMessageKind::Warning);

// The dialog AskText shows: its text box is named "meText", its check box
// "cbOption", its buttons are a QDialogButtonBox's OK and Cancel.
std::unique_ptr<QDialog> TextDialog(QWidget* parent, const std::string& caption,
                                    const std::string& label, const std::string& option);
// What the dialog holds.
TTextAnswer TextDialogAnswer(const QDialog& dialog);

// A message's line breaks (CR LF, LF CR, CR) as one line feed each, as a
// message box shows them.
QString MessageText(const std::string& text);

}  // namespace pelto::ui
