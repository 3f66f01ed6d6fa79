#pragma once
// The windows the main window opens besides its own dialogs: the history
// window, the files browser, the rename wizard, the options window, the
// update check and the side-by-side comparison window. Each is one function
// here; a window that this version does not have yet says so plainly in a
// message box and changes nothing.

#include <string>

class QMainWindow;
class QWidget;

namespace pelto {
class IRunner;
class TOptions;
class THistorySession;
class TWorkspace;
class THistorySession;
struct TComparison;
}  // namespace pelto

namespace pelto::ui {

class IPrompts;

// The history window of the working copy at `projectDir`, modal; with
// `followed` (a stored name), the history of that file alone. True when it
// changed the repository (the main window's view is then out of date).
bool ShowHistoryWindow(QWidget* parent, IPrompts& prompts, const std::string& projectDir,
                       const TOptions& options, const std::string& followed = {});
// The files of the version the workspace compares with, modal; its Show
// History opens the history window of the file. True when such a window
// changed the repository.
bool ShowFilesBrowser(QWidget* parent, IPrompts& prompts, TWorkspace& workspace,
                      const TOptions& options);
// The files of committed version `version` of the history window's
// session, modal (its Browse Files). Raises ENotFound "Version %d not
// found".
void ShowCommitFilesBrowser(QWidget* parent, IPrompts& prompts, THistorySession& session,
                            int version);
// The rename wizard over the open workspace: the files browser picks a
// committed file or folder of the version the workspace compares with, the
// rename dialog takes its new name, and the rename is made and recorded;
// what fails is told in an error box. True when it changed the working
// copy (the main window then rescans).
bool ShowRenameWizard(QWidget* parent, IPrompts& prompts, TWorkspace& workspace);
// The shelves window over the open workspace, modal (ShelvesWindow.h).
// Returns what it last did, for the main window's status bar ("Applied
// shelf 2: 3 files"); empty when it did nothing.
std::string ShowShelvesWindow(QWidget* parent, IPrompts& prompts, TWorkspace& workspace);
// The options window editing `options`; true when it closed with OK.
bool ShowOptionsWindow(QWidget* parent, IPrompts& prompts, TOptions& options);
// Looks for a newer version of the program, in the background: the window
// keeps one check (a click while it runs does nothing), reports in its
// status bar and installs through its runner.
void CheckForUpdate(QMainWindow* window, IPrompts& prompts, IRunner& runner);
// The side-by-side window for a comparison the workspace has prepared
// ("Show Changes" with the Internal comparer), modal; true when it closed
// with OK.
bool ShowSideBySideWindow(QWidget* parent, IPrompts& prompts, const TComparison& comparison);

}  // namespace pelto::ui
