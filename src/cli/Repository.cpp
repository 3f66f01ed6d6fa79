/*
 * Gathers the steps the command-line verbs share around a working copy: finding its root, filling
 * in a commit's author from the saved options, opening and scanning through TWorkspace, and
 * writing the repository's problems and the scan's warnings to ctx.Err. OpenAndScan and ScanNames
 * hold a ProgressLine only for the call into the workspace, so its destructor wipes the progress
 * line before any warning is printed. ProgressLine's State limits how often the line is redrawn
 * and is reached from the TProgress callback through a raw pointer. CancelOnInterrupt runs a
 * watcher thread that cancels its token on a termination request until its destructor stops and
 * joins it.
 */
#include "cli/Repository.h"

#include <chrono>
#include <ostream>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Signals.h"
#include "settings/SettingsPaths.h"
#include "settings/uOptions.h"

namespace pelto::cli {

// Only the file types are loaded here; the header asks for one call per run.
void LoadProgramSettings() {
  LoadFileTypes();
}

Author CommitAuthor(const std::string& name, const std::string& eMail) {
  Author a{name, eMail};
  // The options are read only when a field is missing, so a call that gives both touches no
  // settings. A field that is empty in the options too stays empty.
  if (a.Name.empty() || a.EMail.empty()) {
    const TOptions options = LoadOptions();
    if (a.Name.empty()) a.Name = options.UserName;
    if (a.EMail.empty()) a.EMail = options.EMail;
  }
  return a;
}

std::string NoRepositoryText(const std::string& dir) {
  return Format("no Pelto repository in %s or any folder above it", dir.c_str());
}

std::string RequireRepository(const Context& ctx) {
  std::string root = FindWorkingCopy(ctx.Dir);
  // FindWorkingCopy signals "none found" with an empty root. The message shows the absolute path,
  // so a relative ctx.Dir such as "." still names the folder the search started from.
  if (root.empty())
    throw ENotFound(NoRepositoryText(platform::AbsolutePath(ctx.Dir)) +
                    " ('pelto-cli init' starts one)");
  return root;
}

// "\r<Stage>: N/M files (P%), X MB" on a terminal, at most ten times a second.
struct ProgressLine::State {
  using Clock = std::chrono::steady_clock;
  // start and last both begin at construction time, so the 300 ms delay in Update counts from the
  // moment the ProgressLine was made.
  explicit State(std::ostream& e) : err(e), start(Clock::now()), last(start) {}
  std::ostream& err;
  Clock::time_point start, last;
  // Set by the first line actually drawn; the destructor wipes the line only when this is true, so
  // quick work leaves standard error untouched.
  bool shown = false;
  // The stage last drawn. A change of stage skips the 100 ms limit, but not the 300 ms start
  // delay.
  std::string stage;

  void Update(const TProgressCounts& c) {
    const auto now = Clock::now();
    const bool newStage = stage != c.Stage;
    // Nothing is drawn in the first 300 ms, whatever the stage. After that, a redraw needs 100 ms
    // since the last one drawn, or a new stage. Example: calls at 50 and 250 ms draw nothing, one
    // at 320 ms draws, and one at 380 ms is skipped for the same stage but drawn for a new one.
    if ((!newStage && now - last < std::chrono::milliseconds(100)) ||
        now - start < std::chrono::milliseconds(300))
      return;
    // last moves only when a line is drawn, so skipped calls do not push the next redraw further
    // back.
    last = now;
    shown = true;
    stage = c.Stage;
    // The leading carriage return puts each line over the previous one instead of below it.
    std::string line = Format("\r%s: %llu", c.Stage, static_cast<unsigned long long>(c.FilesDone));
    // A zero total would divide by zero, so the bare count is printed instead. The percentage
    // truncates: 37 of 150 files gives 3700 / 150 = 24%.
    if (c.FilesTotal > 0)
      line += Format("/%llu files (%d%%)", static_cast<unsigned long long>(c.FilesTotal),
                     static_cast<int>(c.FilesDone * 100 / c.FilesTotal));
    else
      line += " files";
    // A megabyte here is 1024 * 1024 bytes: 5,767,168 bytes prints "5.5 MB".
    if (c.BytesDone > 0)
      line += Format(", %.1f MB", static_cast<double>(c.BytesDone) / (1024.0 * 1024.0));
    // The escape sequence erases to the end of the line, removing what is left of a longer
    // previous line.
    err << line << "\033[K" << std::flush;
  }
};

ProgressLine::ProgressLine(Context& ctx, bool quiet, const TCancelToken* cancel) {
  // Without a display there is no State, and TProgress gets no callback. The cancel token is still
  // passed on, so the work can be stopped without the line being shown.
  if (quiet || !ctx.StderrIsTerminal) {
    progress_ = std::make_unique<TProgress>(nullptr, cancel);
    return;
  }
  state_ = std::make_unique<State>(ctx.Err);
  // The lambda keeps a raw pointer to State. progress_ is declared after state_, so it is
  // destroyed first, and the callback never outlives the State it points to.
  progress_ = std::make_unique<TProgress>(
      [state = state_.get()](const TProgressCounts& c) { state->Update(c); }, cancel);
}

ProgressLine::~ProgressLine() {
  if (state_ && state_->shown) state_->err << "\r\033[K" << std::flush;
}

void ReportProblems(Context& ctx, const TRepositoryProblems& problems) {
  for (const TRepositoryProblem& p : problems)
    ctx.Err << "warning: " << p.What << ": " << p.Remedy << "\n";
}

void OpenEngine(TWorkspace& workspace, Context& ctx, const std::string& dir, bool loadCache) {
  workspace.OpenEngine(dir, loadCache);
  ReportProblems(ctx, workspace.Problems());
}

CancelOnInterrupt::CancelOnInterrupt() {
  // TerminationRequests is called before the watcher thread starts polling.
  platform::TerminationRequests();
  watcher_ = std::thread([this] {
    // Each wait is bounded by the argument 100, so the loop sees done_ soon after the destructor
    // sets it. A request seen during a wait cancels token_, and later requests cancel it again.
    while (!done_.load())
      if (platform::WaitForTermination(100)) token_.Cancel();
  });
}

CancelOnInterrupt::~CancelOnInterrupt() {
  // done_ must be set before the join; otherwise the loop never ends and the join blocks for good.
  done_.store(true);
  watcher_.join();
}

TVersionsAndNames VersionsAndNames(const ArgParser& args, std::size_t maxVersions,
                                   const TCommandNames& names,
                                   const std::function<bool(const std::string&)>& known) {
  // Words are taken in order, so the leading run of numbers becomes versions and everything after
  // the first name is a name.
  TVersionsAndNames out;
  const std::vector<std::string>& words = args.Positional();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // AfterDashes is the index of the first word after "--". Words from there on skip both the
    // version test and the existence check.
    const bool beforeDashes = i < args.AfterDashes();
    // Only all-digit words count as versions; "-3" or "v2" are treated as names.
    const bool number = !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
    // Example with maxVersions 2 and the words "3 7 9 src": 3 and 7 become versions, and 9 exceeds
    // the limit, so it is a name that must exist like src. A number after a name is a name too.
    if (beforeDashes && number && out.Names.empty() && out.Versions.size() < maxVersions) {
      out.Versions.push_back(ParseVersionArg(w));
      continue;
    }
    if (beforeDashes) {
      const std::string stored = names.Stored(w);
      // A name passes when its stored form is on disk under the root or known() accepts it, which
      // lets a file that is gone from disk still be named.
      if (!platform::PathExists(platform::HostPath(names.RootDir(), stored)) && !known(stored))
        throw EUsage(
            Format("'%s' is neither a version nor a file or folder: versions are "
                   "numbers ('pelto-cli log --oneline' lists them), and a name that is "
                   "not there goes after '--'",
                   w.c_str()));
    }
    // Names are kept as typed, not in the stored form used for the check.
    out.Names.push_back(w);
  }
  return out;
}

void DeclareScanOptions(ArgParser& args) {
  args.Flag("--verbose");
}

void TakeScanOptions(Context& ctx, const ArgParser& args) {
  // Only sets Verbose, never clears it, so a Verbose set before this call stays on.
  if (args.Has("--verbose")) ctx.Verbose = true;
}

void OpenAndScan(TWorkspace& workspace, Context& ctx, bool amend, bool quiet) {
  {
    // The inner block ends the ProgressLine, wiping its line, before problems and warnings are
    // written below it.
    ProgressLine progress(ctx, quiet);
    // amend selects Change Last Commit mode; otherwise the scan compares for a new commit.
    workspace.OpenProject(ctx.Dir, progress.Progress(),
                          amend ? TCommitMode::ChangeLastCommit : TCommitMode::NewCommit);
  }
  // Problems are read after OpenProject, so they include what opening this project found.
  ReportProblems(ctx, workspace.Problems());
  ReportScanWarnings(workspace, ctx);
}

void ScanNames(TWorkspace& workspace, Context& ctx, const std::vector<std::string>& names) {
  {
    // Same order as OpenAndScan: the progress line goes before anything is reported. No quiet flag
    // is passed, so a terminal always shows it.
    ProgressLine progress(ctx);
    workspace.ScanOnly(names, progress.Progress());
  }
  ReportProblems(ctx, workspace.Problems());
  ReportScanWarnings(workspace, ctx);
}

void ReportScanWarnings(const TWorkspace& workspace, Context& ctx) {
  const auto warnings = workspace.ScanWarnings();
  if (warnings.empty()) return;
  // A single warning is printed in full even without --verbose, since a summary would say no less.
  // With two or more warnings and no --verbose, the one WarningSummary line replaces them.
  if (ctx.Verbose || warnings.size() == 1) {
    for (const TScanWarning& w : warnings) ctx.Err << "warning: " << w.Text << "\n";
    return;
  }
  ctx.Err << "warning: " << workspace.WarningSummary() << " (--verbose lists them)\n";
}

}  // namespace pelto::cli
