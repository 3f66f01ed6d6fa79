#pragma once
// Opening the working copy for a verb, through the workspace layer as the
// main window does.

#include <string>

#include "cli/Cli.h"
#include "workspace/Workspace.h"

namespace pelto::cli {

// The settings every verb needs (the file types); once per run.
void LoadProgramSettings();

struct Author {
  std::string Name;
  std::string EMail;
};
// The author of a commit: the given name and e-mail, else the options'.
// Empty fields take the engine's defaults.
Author CommitAuthor(const std::string& name, const std::string& eMail);

// Opens ctx.Dir in `workspace` and scans it (New Commit mode, or Change
// Last Commit mode with `amend`). Progress goes to a terminal's standard
// error unless `quiet`; enumeration warnings go to standard error.
void OpenAndScan(TWorkspace& workspace, Context& ctx, bool amend, bool quiet = false);

// The terminal's progress line for long work, when standard error is one;
// a TProgress that shows nothing otherwise.
class ProgressLine {
 public:
  explicit ProgressLine(Context& ctx, bool quiet = false);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  TProgress& Progress() { return *progress_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<TProgress> progress_;
};

}  // namespace pelto::cli
