#include "cli/Repository.h"

#include <chrono>
#include <ostream>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "settings/uOptions.h"
#include "store/uMyFileTypes.h"

namespace pelto::cli {

void LoadProgramSettings() {
  // The user's own list where there is one, else the list shipped beside
  // the program, else the built-in defaults.
  const std::string own = FileTypesFilePath();
  const std::string shipped = platform::ExecutableDirectory() + "FileTypes.list";
  FileTypes().LoadFromFile(platform::FileExists(own) ? own : shipped);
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

std::unique_ptr<TPelto_Engine> OpenEngine(const Context& ctx) {
  auto engine = std::make_unique<TPelto_Engine>(ctx.Dir);
  engine->Load();
  return engine;
}

namespace {

// "\rScanning: N files, M MB" on a terminal, at most ten times a second.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err), start_(Clock::now()), last_(start_) {}
  ~ProgressLine() {
    if (shown_) err_ << "\r\033[K" << std::flush;
  }
  void Update(std::uint64_t files, std::uint64_t bytes) {
    const auto now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(100) ||
        now - start_ < std::chrono::milliseconds(300))
      return;
    last_ = now;
    shown_ = true;
    err_ << Format("\rScanning: %llu files, %.1f MB", static_cast<unsigned long long>(files),
                   static_cast<double>(bytes) / (1024.0 * 1024.0))
         << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  Clock::time_point start_, last_;
  bool shown_ = false;
};

}  // namespace

Repository OpenAndScan(Context& ctx, bool amend, bool quiet) {
  Repository repo;
  repo.Engine = OpenEngine(ctx);
  repo.Loader = std::make_unique<TPeltoEngine_Loader>(*repo.Engine);
  repo.Loader->Open(nullptr, amend);
  std::unique_ptr<ProgressLine> progress;
  if (!quiet && ctx.StderrIsTerminal) {
    progress = std::make_unique<ProgressLine>(ctx.Err);
    repo.Loader->OnProgress = [&](std::uint64_t f, std::uint64_t b) { progress->Update(f, b); };
  }
  repo.Loader->Scan();
  repo.Loader->OnProgress = nullptr;
  progress.reset();
  for (const std::string& w : repo.Loader->Warnings) ctx.Err << "warning: " << w << "\n";
  return repo;
}

}  // namespace pelto::cli
