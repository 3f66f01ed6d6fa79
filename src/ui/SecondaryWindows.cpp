/*
 * Opens the secondary windows modally, each over state built on the stack for that one call, and
 * turns their outcome into the return value. The files browser nests history windows through a
 * callback. The rename wizard chains the files browser and the rename dialog. The update check
 * keeps its checker object as a child of the main window.
 */
#include "ui/SecondaryWindows.h"

#include <QMainWindow>
#include <QStatusBar>

#include "ui/BrowserWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/Prompts.h"
#include "ui/RenameDialog.h"
#include "ui/SideBySideWindow.h"
#include "ui/UpdateChecker.h"
#include "workspace/BrowserState.h"
#include "workspace/OptionsState.h"
#include "workspace/RenameState.h"
#include "workspace/Workspace.h"

namespace pelto::ui {

bool ShowHistoryWindow(QWidget* parent, IPrompts& prompts, const std::string& projectDir,
                       const TOptions& options, const std::string& followed) {
  THistoryState state(projectDir, followed);
  TfrmHistory window(parent, prompts, state, options);
  window.exec();
  return state.ChangedRepository();
}

bool ShowFilesBrowser(QWidget* parent, IPrompts& prompts, TWorkspace& workspace,
                      const TOptions& options) {
  TBrowserState state = TBrowserState::OfBase(workspace);
  // Set by every history window the browser opens, so one that changed the repository makes the
  // whole call return true.
  bool changed = false;
  const std::string dir = workspace.ProjectDir();
  TfrmFilesBrowser window(parent, prompts, state, false,
                          [&](QWidget* over, const std::string& storedName) {
                            changed |= ShowHistoryWindow(over, prompts, dir, options, storedName);
                          });
  window.exec();
  return changed;
}

void ShowCommitFilesBrowser(QWidget* parent, IPrompts& prompts, THistorySession& session,
                            int version) {
  TBrowserState state = TBrowserState::OfVersion(session, version);
  TfrmFilesBrowser window(parent, prompts, state, false);
  window.exec();
}

bool ShowRenameWizard(QWidget* parent, IPrompts& prompts, TWorkspace& workspace) {
  try {
    std::string file, folder;
    {
      TBrowserState picking = TBrowserState::OfBase(workspace);
      TfrmFilesBrowser browser(parent, prompts, picking, true);
      if (browser.exec() != QDialog::Accepted) return false;
      file = browser.SelectedFile();
      folder = browser.SelectedFolder();
    }
    if (file.empty() && folder.empty()) return false;
    // The last argument is true when only a folder was picked.
    TRenameState rename(workspace, file.empty() ? folder : file, file.empty());
    const TPreselection selected = rename.Preselection();
    TfrmRename dialog(parent, rename.ShownName(), selected.Start, selected.Length);
    if (dialog.exec() != QDialog::Accepted) return false;
    return rename.Apply(dialog.Text());
  } catch (const std::exception& e) {
    prompts.Message(TMessageKind::Error, e.what());
    return false;
  }
}

bool ShowOptionsWindow(QWidget* parent, IPrompts& prompts, TOptions& options) {
  TOptionsState form(options);
  TfrmOptions window(parent, prompts, form);
  if (window.exec() != QDialog::Accepted) return false;
  // The options are written only on OK; Cancel leaves them as they were.
  form.Edited().AssignTo(options);
  return true;
}

void CheckForUpdate(QMainWindow* window, IPrompts& prompts, IRunner& runner) {
  // An existing checker is reused, so this function adds at most one checker, created with the
  // window as its parent.
  auto* checker = window->findChild<TUpdateChecker*>(QString(), Qt::FindDirectChildrenOnly);
  if (!checker) {
    TUpdateChecker::TWiring wiring;
    wiring.Prompts = &prompts;
    QStatusBar* bar = window->statusBar();
    wiring.ShowStatus = [bar](const QString& line) {
      // An empty line clears the status bar.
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
