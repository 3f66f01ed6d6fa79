#pragma once
// The prompts of a test: messages and questions are recorded, answers and
// chosen folders come from queues the test fills; nothing waits for a
// person.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/Prompts.h"

namespace pelto::ui::test {

class ScriptedPrompts : public IPrompts {
 public:
  struct Shown {
    TMessageKind Kind;
    std::string Text;
    std::string Caption;
  };
  std::vector<Shown> Messages;
  std::vector<std::string> Questions;
  std::deque<bool> Answers;  // Yes or No, in order; a question without one is answered No
  std::vector<std::string> QuestionCaptions;
  std::deque<std::optional<std::string>> Folders;
  // Files chosen in file dialogs, in order (none: cancelled), and the
  // filters the dialogs were given.
  std::deque<std::optional<std::string>> Files;
  std::vector<std::string> FileFilters;
  std::vector<std::string> Opened;  // what was handed to the desktop

  void Message(TMessageKind kind, const std::string& text) override {
    Messages.push_back({kind, text, MessageCaption(kind)});
  }
  void Notice(TMessageKind kind, const std::string& caption, const std::string& text) override {
    Messages.push_back({kind, text, caption});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    Questions.push_back(text);
    QuestionCaptions.push_back(caption);
    if (Answers.empty()) return false;
    const bool yes = Answers.front();
    Answers.pop_front();
    return yes;
  }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    if (Folders.empty()) return std::nullopt;
    auto folder = Folders.front();
    Folders.pop_front();
    return folder;
  }
  std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                        const std::string& filter) override {
    FileFilters.push_back(filter);
    if (Files.empty()) return std::nullopt;
    auto file = Files.front();
    Files.pop_front();
    return file;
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
};

}  // namespace pelto::ui::test
