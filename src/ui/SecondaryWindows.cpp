#include "ui/SecondaryWindows.h"

#include "ui/Prompts.h"

namespace pelto::ui {

namespace {

void NotYet(IPrompts& prompts, const char* window) {
  prompts.Message(TMessageKind::Information,
                  std::string(window) + " is not available in this version of Pelto yet.");
}

}  // namespace

void ShowHistoryWindow(QWidget*, IPrompts& prompts, const std::string&) {
  NotYet(prompts, "The history window");
}

void ShowFilesBrowser(QWidget*, IPrompts& prompts, TWorkspace&) {
  NotYet(prompts, "The files browser");
}

bool ShowRenameWizard(QWidget*, IPrompts& prompts, TWorkspace&) {
  NotYet(prompts, "The rename wizard");
  return false;
}

bool ShowOptionsWindow(QWidget*, IPrompts& prompts, TOptions&) {
  NotYet(prompts, "The options window");
  return false;
}

void CheckForUpdate(QWidget*, IPrompts& prompts) {
  NotYet(prompts, "The update check");
}

bool ShowSideBySideWindow(QWidget*, IPrompts& prompts, const TComparison&) {
  NotYet(prompts, "The side-by-side comparison window");
  return false;
}

}  // namespace pelto::ui
