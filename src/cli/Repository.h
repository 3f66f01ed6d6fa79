#pragma once
// Opening the working copy as the main window does: a fresh engine, loaded,
// and a loader over it, opened and scanned.

#include <memory>

#include "cli/Cli.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"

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

struct Repository {
  std::unique_ptr<TPelto_Engine> Engine;
  std::unique_ptr<TPeltoEngine_Loader> Loader;
};

// Creates and loads the engine for ctx.Dir.
std::unique_ptr<TPelto_Engine> OpenEngine(const Context& ctx);

// Opens the engine, then the loader (New Commit mode, or Change Last Commit
// mode with `amend`) and scans. Progress goes to a terminal's standard
// error unless `quiet`; enumeration warnings go to standard error.
Repository OpenAndScan(Context& ctx, bool amend, bool quiet = false);

}  // namespace pelto::cli
