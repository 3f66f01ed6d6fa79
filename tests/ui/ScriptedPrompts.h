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
  };
  std::vector<Shown> Messages;
  std::vector<std::string> Questions;
  std::deque<bool> Answers;  // Yes or No, in order; a question without one is answered No
  std::deque<std::optional<std::string>> Folders;
  std::vector<std::string> Opened;  // what was handed to the desktop

  void Message(TMessageKind kind, const std::string& text) override {
    Messages.push_back({kind, text});
  }
  bool AskYesNo(const std::string&, const std::string& text) override {
    Questions.push_back(text);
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
                                        const std::string&) override {
    return std::nullopt;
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
