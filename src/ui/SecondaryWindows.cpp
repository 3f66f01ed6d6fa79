#include "ui/SecondaryWindows.h"

#include <QMainWindow>
#include <QStatusBar>

#include "ui/HistoryWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/Prompts.h"
#include "ui/SideBySideWindow.h"
#include "ui/UpdateChecker.h"
#include "workspace/OptionsState.h"

namespace pelto::ui {

namespace {

void NotYet(IPrompts& prompts, const char* window) {
  prompts.Message(TMessageKind::Information,
                  std::string(window) + " is not available in this version of Pelto yet.");
}

}  // namespace

bool ShowHistoryWindow(QWidget* parent, IPrompts& prompts, const std::string& projectDir,
                       const TOptions& options, const std::string& followed) {
  THistoryState state(projectDir, followed);
  TfrmHistory window(parent, prompts, state, options);
  window.exec();
  return state.ChangedRepository();
}

void ShowFilesBrowser(QWidget*, IPrompts& prompts, TWorkspace&) {
  NotYet(prompts, "The files browser");
}

void ShowCommitFilesBrowser(QWidget*, IPrompts& prompts, THistorySession&, int) {
  NotYet(prompts, "The files browser");
}

bool ShowRenameWizard(QWidget*, IPrompts& prompts, TWorkspace&) {
  NotYet(prompts, "The rename wizard");
  return false;
}

bool ShowOptionsWindow(QWidget* parent, IPrompts& prompts, TOptions& options) {
  TOptionsState form(options);
  TfrmOptions window(parent, prompts, form);
  if (window.exec() != QDialog::Accepted) return false;
  form.Edited().AssignTo(options);
  return true;
}

void CheckForUpdate(QMainWindow* window, IPrompts& prompts, IRunner& runner) {
  auto* checker = window->findChild<TUpdateChecker*>(QString(), Qt::FindDirectChildrenOnly);
  if (!checker) {
    TUpdateChecker::TWiring wiring;
    wiring.Prompts = &prompts;
    QStatusBar* bar = window->statusBar();
    wiring.ShowStatus = [bar](const QString& line) {
      if (line.isEmpty())
        bar->clearMessage();
      else
        bar->showMessage(line);
    };
    wiring.Runner = &runner;
    checker = new TUpdateChecker(TUpdateChecker::ProgramSetup(), std::move(wiring), window);
  }
  checker->Start();
}

bool ShowSideBySideWindow(QWidget* parent, IPrompts& prompts, const TComparison& comparison) {
  TfrmFilesComparer window(parent, prompts, comparison);
  return window.exec() == QDialog::Accepted;
}

}  // namespace pelto::ui
