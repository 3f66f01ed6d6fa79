#include "cli/Repository.h"

#include <chrono>
#include <ostream>

#include "settings/SettingsPaths.h"
#include "settings/uOptions.h"
#include "store/uMyFileTypes.h"

namespace pelto::cli {

void LoadProgramSettings() {
  // Without a list anywhere, the built-in defaults stay.
  FileTypes().LoadFromFile(FileTypesFileToRead());
}

Author CommitAuthor(const std::string& name, const std::string& eMail) {
  Author a{name, eMail};
  if (a.Name.empty() || a.EMail.empty()) {
    const TOptions options = LoadOptions();
    if (a.Name.empty()) a.Name = options.UserName;
    if (a.EMail.empty()) a.EMail = options.EMail;
  }
  return a;
}

// "\r<Stage>: N files, M MB" on a terminal, at most ten times a second.
struct ProgressLine::State {
  using Clock = std::chrono::steady_clock;
  explicit State(std::ostream& e) : err(e), start(Clock::now()), last(start) {}
  std::ostream& err;
  Clock::time_point start, last;
  bool shown = false;

  void Update(const TProgressCounts& c) {
    const auto now = Clock::now();
    if (now - last < std::chrono::milliseconds(100) || now - start < std::chrono::milliseconds(300))
      return;
    last = now;
    shown = true;
    err << Format("\r%s: %llu files, %.1f MB", c.Stage,
                  static_cast<unsigned long long>(c.FilesDone),
                  static_cast<double>(c.BytesDone) / (1024.0 * 1024.0))
        << std::flush;
  }
};

ProgressLine::ProgressLine(Context& ctx, bool quiet) {
  if (quiet || !ctx.StderrIsTerminal) {
    progress_ = std::make_unique<TProgress>();
    return;
  }
  state_ = std::make_unique<State>(ctx.Err);
  progress_ = std::make_unique<TProgress>(
      [state = state_.get()](const TProgressCounts& c) { state->Update(c); });
}

ProgressLine::~ProgressLine() {
  if (state_ && state_->shown) state_->err << "\r\033[K" << std::flush;
}

void OpenAndScan(TWorkspace& workspace, Context& ctx, bool amend, bool quiet) {
  {
    ProgressLine progress(ctx, quiet);
    workspace.OpenProject(ctx.Dir, progress.Progress(),
                          amend ? TCommitMode::ChangeLastCommit : TCommitMode::NewCommit);
  }
  for (const std::string& w : workspace.Warnings()) ctx.Err << "warning: " << w << "\n";
}

void ScanNames(TWorkspace& workspace, Context& ctx, const std::vector<std::string>& names) {
  {
    ProgressLine progress(ctx);
    workspace.ScanOnly(names, progress.Progress());
  }
  for (const std::string& w : workspace.Warnings()) ctx.Err << "warning: " << w << "\n";
}

}  // namespace pelto::cli
