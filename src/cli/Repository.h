#pragma once
// Opening the working copy for a verb, through the workspace layer as the
// main window does, and what every verb shares around it: the settings,
// the author of a commit, the progress line.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "cli/Names.h"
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

// The root of the working copy that holds ctx.Dir; raises ENotFound with
// the one line that says there is none and how to start one, for the verbs
// that read a repository.
std::string RequireRepository(const Context& ctx);
// "no Pelto repository in %s or any folder above it"
std::string NoRepositoryText(const std::string& dir);

// What loading found wrong with the repository, on standard error: one
// "warning:" line each, saying what it is and what to do.
void ReportProblems(Context& ctx, const TRepositoryProblems& problems);

// Opens the engine of `dir` alone (TWorkspace::OpenEngine) and reports its
// problems.
void OpenEngine(TWorkspace& workspace, Context& ctx, const std::string& dir, bool loadCache = true);

// The option of every verb that scans: --verbose lists each warning of the
// scan instead of their summary.
void DeclareScanOptions(ArgParser& args);
void TakeScanOptions(Context& ctx, const ArgParser& args);

// Opens ctx.Dir in `workspace` and scans it (New Commit mode, or Change
// Last Commit mode with `amend`). Progress goes to a terminal's standard
// error unless `quiet`; the repository's problems, and the scan's warnings
// as ReportScanWarnings says, go to standard error.
void OpenAndScan(TWorkspace& workspace, Context& ctx, bool amend, bool quiet = false);

// Scans the names alone (stored names) in the workspace's open engine, as
// OpenAndScan does the whole working copy.
void ScanNames(TWorkspace& workspace, Context& ctx, const std::vector<std::string>& names);

// The words of a verb that takes versions and names: before "--", up to
// `maxVersions` leading numbers are versions and the other words names,
// each of which must be a file or folder of the working copy or one that
// `known` knows (stored name); after "--" every word is a name. Raises
// EUsage for a word that is neither, saying that versions are numbers.
struct TVersionsAndNames {
  std::vector<std::int32_t> Versions;
  std::vector<std::string> Names;  // as typed
};
TVersionsAndNames VersionsAndNames(const ArgParser& args, std::size_t maxVersions,
                                   const TCommandNames& names,
                                   const std::function<bool(const std::string&)>& known);

// The warnings of the workspace's last scan on standard error: one line
// "warning: 96 symbolic links skipped (--verbose lists them)", or with
// ctx.Verbose (or a single warning) one line "warning: TEXT" each.
void ReportScanWarnings(const TWorkspace& workspace, Context& ctx);

// The terminal's progress line for long work, when standard error is one;
// a TProgress that shows nothing otherwise. The line appears once the work
// has taken a moment, names the stage ("Scanning", "Compressing", ...) with
// its counts, and is wiped when the object goes.
class ProgressLine {
 public:
  // `cancel`: the work stops when that token asks it to.
  explicit ProgressLine(Context& ctx, bool quiet = false, const TCancelToken* cancel = nullptr);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  TProgress& Progress() { return *progress_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<TProgress> progress_;
};

// While it lives, Ctrl-C (or SIGTERM, SIGHUP) asks the work to stop
// through the token instead of ending the program at once: for work that
// keeps, whole, what it did so far (an import).
class CancelOnInterrupt {
 public:
  CancelOnInterrupt();
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
  const TCancelToken& Token() const { return token_; }

 private:
  TCancelToken token_;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace pelto::cli
