#include "workspace/Workspace.h"

#include <algorithm>
#include <future>
#include <map>

#include "compare/uCompareUtils.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoRenameWizard.h"
#include "engine/uShowChanges.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "settings/SettingsPaths.h"
#include "settings/uOptions.h"
#include "store/Names.h"
#include "store/uMyFileObjects.h"
#include "store/uMyFileTypes.h"
#include "workspace/Comparing.h"
#include "workspace/Listener.h"
#include "workspace/Lookback.h"

namespace pelto {

TScanRequest::TScanRequest() = default;
TScanRequest::~TScanRequest() = default;
TScanRequest::TScanRequest(TScanRequest&&) noexcept = default;
TScanRequest& TScanRequest::operator=(TScanRequest&&) noexcept = default;
TScanResult::TScanResult() = default;
TScanResult::~TScanResult() = default;
TScanResult::TScanResult(TScanResult&&) noexcept = default;
TScanResult& TScanResult::operator=(TScanResult&&) noexcept = default;

namespace {

// How many versions the status cache may lag behind a new commit.
constexpr std::int32_t kCacheLag = 8;

[[noreturn]] void NotLoaded() {
  throw ERefused("Repository is not loaded.");
}

// A scan that fails after a commit (or a cache rebuild) leaves the work
// done; what the user asked to stop is no failure to tell.
}  // namespace

// The comparison `prepare` describes, in the comparer chosen: started when
// it is an outside program, handed back for the front end's own view.
TShowChangesResult ShowComparison(TExternalComparer* comparer,
                                  const std::function<std::optional<TComparison>()>& prepare) {
  TShowChangesResult result;
  if (!comparer) return result;
  std::optional<TComparison> comparison = prepare();
  if (!comparison) return result;
  if (comparer->Internal()) {
    result.Kind = TShowChangesResult::TKind::SideBySide;
    result.Comparison = std::make_shared<const TComparison>(std::move(*comparison));
    return result;
  }
  LaunchComparison(*comparer, *comparison);
  result.Kind = TShowChangesResult::TKind::Started;
  return result;
}

namespace {

void WarnScanFailed(const EPeltoError& e, const char* after, std::vector<std::string>* warnings) {
  if (ErrorKind(e) == TErrorKind::Cancelled || !warnings) return;
  warnings->push_back(Format("%s, but the scan after it failed: %s", after, e.what()));
}

void CheckProjectDir(const std::string& dir) {
  if (!platform::DirectoryExists(dir))
    throw ENotFound(Format("Project directory not exists.\n\r(%s)", dir.c_str()));
}

// Runs a move of rows on this thread: the count it moved, or its failure
// raised.
int MovedInline(TProgress& progress, const std::function<void(IRunner&, TCountDone)>& move) {
  TInlineRunner runner(progress);
  int moved = 0;
  move(runner, [&](std::exception_ptr error, int count) {
    RaiseFailure(error);
    moved = count;
  });
  return moved;
}

}  // namespace

namespace {

// Makes `loader` for `engine` and scans with it. When the scan failed
// because another program cut Cache.dat short while it was read, the cache
// counts as absent and the scan runs once more with a new loader.
void ScanWithoutTornCache(TPelto_Engine& engine, std::unique_ptr<TPeltoEngine_Loader>& loader,
                          const std::function<void(TPeltoEngine_Loader&)>& scan) {
  loader = std::make_unique<TPeltoEngine_Loader>(engine);
  try {
    scan(*loader);
  } catch (const EStaleError&) {
    if (!engine.SetAsideTornCache()) throw;
    loader = std::make_unique<TPeltoEngine_Loader>(engine);
    scan(*loader);
  }
}

}  // namespace

TScanResult ScanProject(TScanRequest request, TProgress& progress) {
  CheckProjectDir(request.ProjectDir);
  progress.CheckCancelled();
  // The working copy is listed while the repository is read: the two do
  // not depend on each other, and on a clean tree the listing is most of
  // the scan. (A rescan after a torn cache lists again.)
  std::packaged_task<TWorkTreeListing()> list(
      [dir = request.ProjectDir] { return TPeltoEngine_Loader::ListAhead(dir); });
  std::future<TWorkTreeListing> listing = list.get_future();
  platform::WorkerThread lister([&list] { list(); });
  TScanResult result;
  result.Mode = request.Mode;
  result.Engine = std::make_unique<TPelto_Engine>(request.ProjectDir);
  result.Engine->Load();
  progress.CheckCancelled();
  // Without a version there is no last commit to change.
  if (!result.Engine->Store->Last()) result.Mode = TCommitMode::NewCommit;
  ScanWithoutTornCache(*result.Engine, result.Loader, [&](TPeltoEngine_Loader& loader) {
    loader.Open(request.Preserved.get(), result.Mode == TCommitMode::ChangeLastCommit);
    if (listing.valid()) {
      // What the listed files are compared with is read while the listing
      // ends, rather than after it.
      loader.ReadAhead();
      loader.Scan(progress, listing.get());
    } else {
      loader.Scan(progress);
    }
  });
  return result;
}

void LoadFileTypes() {
  FileTypes().LoadFromFile(FileTypesFileToRead());
}

std::string FindWorkingCopy(std::string_view dir) {
  const TPelto_Engine probe(dir);  // finds the root; reads nothing
  return platform::DirectoryExists(probe.RepositoryDir()) ? probe.RootDir : std::string();
}

bool InitRepository(std::string_view dir) {
  const std::string here = platform::WithTrailingSeparator(platform::AbsolutePath(dir));
  if (const std::string root = FindWorkingCopy(here); !root.empty()) {
    if (root == here) return false;
    throw ERefused(
        Format("'%s' is inside the working copy '%s' already", here.c_str(), root.c_str()));
  }
  platform::CreateDirectories(TPelto_Engine(here).RepositoryDir());
  return true;
}

TRepairReport RepairRepository(std::string_view dir) {
  return RepairHistory(dir);
}

// Tells the listeners around a change of the rows: before it, and after it
// whether it succeeded or not. Nested changes tell once, outermost.
class TWorkspace::TRowsChange {
 public:
  explicit TRowsChange(TWorkspace& w) : w_(w) {
    if (w_.rowsChanging_++ == 0)
      for (IWorkspaceListener* l : std::vector(w_.listeners_)) l->RowsAboutToBeReplaced();
  }
  // Runs `f` as the change; the listeners hear its end before what `f`
  // raised goes on.
  template <class F>
  auto operator()(F&& f) -> decltype(f()) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<decltype(f())>) {
      try {
        f();
      } catch (...) {
        error = std::current_exception();
      }
      End();
      if (error) std::rethrow_exception(error);
    } else {
      std::optional<decltype(f())> result;
      try {
        result.emplace(f());
      } catch (...) {
        error = std::current_exception();
      }
      End();
      if (error) std::rethrow_exception(error);
      return std::move(*result);
    }
  }

 private:
  void End() {
    if (--w_.rowsChanging_ == 0)
      for (IWorkspaceListener* l : std::vector(w_.listeners_)) l->RowsReplaced();
  }
  TWorkspace& w_;
};

// A scan's request and result, shared by the work of an operation and its
// finish, with what the operation did before the scan.
struct TWorkspace::TScanJob {
  TScanRequest Request;
  TScanResult Result;
  bool Scan = true;        // a scan follows the work (false: nothing was loaded)
  bool Scanned = false;    // ... and succeeded
  bool WorkDone = false;   // the work before the scan completed
  TCommitOutcome Outcome;  // a commit's
};

TWorkspace::TWorkspace() = default;

TWorkspace::~TWorkspace() {
  listeners_.clear();
  loader_.reset();
  engine_.reset();
}

void TWorkspace::AddListener(IWorkspaceListener& listener) {
  listeners_.push_back(&listener);
}

void TWorkspace::RemoveListener(IWorkspaceListener& listener) {
  std::erase(listeners_, &listener);
}

bool TWorkspace::ChangingLastCommit() const {
  return loader_ && loader_->ChangingLastCommit;
}

bool TWorkspace::CanChangeLastCommit() const {
  return engine_ && engine_->Store->Last() != nullptr;
}

std::int32_t TWorkspace::NewestVersion() const {
  const TMyContaner* last = engine_ ? engine_->Store->Last() : nullptr;
  return last ? last->Version : 0;
}

bool TWorkspace::HasRepository() const {
  return engine_ && platform::DirectoryExists(engine_->RepositoryDir());
}

bool TWorkspace::HasBase() const {
  return loader_ && loader_->Base != nullptr;
}

std::vector<TListItemData*> TWorkspace::UnstagedRows() const {
  return loader_ ? UnstagedDisplayOrder(loader_->Unstaged) : std::vector<TListItemData*>{};
}

std::size_t TWorkspace::UnstagedCount() const {
  return loader_ ? static_cast<std::size_t>(loader_->Unstaged.Count()) : 0;
}

std::size_t TWorkspace::StagedCount() const {
  return loader_ ? static_cast<std::size_t>(loader_->Staged.Count()) : 0;
}

std::vector<TListItemData*> TWorkspace::StagedRows() const {
  std::vector<TListItemData*> rows;
  if (loader_)
    for (TListItemData& r : loader_->Staged) rows.push_back(&r);
  return rows;
}

std::span<const TScanWarning> TWorkspace::ScanWarnings() const {
  if (!loader_) return {};
  return loader_->Warnings;
}

std::string TWorkspace::WarningSummary() const {
  return SummarizeScanWarnings(ScanWarnings());
}

std::vector<std::string> TWorkspace::Warnings() const {
  std::vector<std::string> texts;
  for (const TScanWarning& w : ScanWarnings()) texts.push_back(w.Text);
  return texts;
}

std::vector<std::string> TWorkspace::ScannedFolders() const {
  std::vector<std::string> folders;
  if (!loader_ || !loader_->WorkTree) return folders;
  // Depth first, the root first; names in the stored form.
  std::vector<std::pair<const TFolderObject*, std::string>> stack{{loader_->WorkTree.get(), ""}};
  while (!stack.empty()) {
    auto [folder, name] = std::move(stack.back());
    stack.pop_back();
    for (const TFolderObject& sub : folder->Folders)
      stack.emplace_back(&sub, name.empty() ? sub.Name : name + '\\' + sub.Name);
    folders.push_back(std::move(name));
  }
  return folders;
}

bool TWorkspace::IgnoredName(std::string_view bareName) const {
  if (SameText(bareName, ".Pelto")) return true;
  return loader_ && loader_->IgnorePatterns.Matches(bareName);
}

const TRepositoryProblems& TWorkspace::Problems() const {
  static const TRepositoryProblems none;
  return engine_ ? engine_->Problems : none;
}

bool TWorkspace::RefusesCommits() const {
  for (const TRepositoryProblem& p : Problems())
    if (p.RefusesCommits) return true;
  return false;
}

std::string TWorkspace::LastCommitComment() const {
  if (!loader_ || !loader_->ChangingLastCommit || !loader_->StagedSnapshot) return {};
  return loader_->StagedSnapshot->Comment;
}

void TWorkspace::RequireLoaded() const {
  RequireIdle();
  if (!loader_) NotLoaded();
}

void TWorkspace::RequireEngine() const {
  RequireIdle();
  if (!engine_) NotLoaded();
}

void TWorkspace::RequireIdle() const {
  if (busy_) throw ERefused(kRunnerBusy);
}

void TWorkspace::RunOperation(IRunner& runner, std::string what, IRunner::TWork work,
                              std::function<void(std::exception_ptr)> finish, TDone done) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  busy_ = true;
  runner.Run(std::move(what), std::move(work),
             [this, finish = std::move(finish), done = std::move(done)](std::exception_ptr error) {
               std::exception_ptr failed;
               try {
                 busy_ = false;
                 finish(error);
               } catch (...) {
                 failed = std::current_exception();
               }
               busy_ = false;
               done(failed);
             });
}

// ---- opening and scanning --------------------------------------------------------

void TWorkspace::OpenProject(std::string_view dir, IRunner& runner, TDone done, TCommitMode mode) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  TRowsChange (*this)([&] { Close(); });
  projectDir_ = std::string(dir);
  mode_ = mode;
  Rescan(runner, std::move(done));
}

void TWorkspace::OpenProject(std::string_view dir, TProgress& progress, TCommitMode mode) {
  TInlineRunner runner(progress);
  OpenProject(dir, runner, RaiseFailure, mode);
}

void TWorkspace::Rescan(IRunner& runner, TDone done) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  auto job = std::make_shared<TScanJob>();
  try {
    job->Request = PrepareRescan();
  } catch (...) {
    TRowsChange (*this)([&] { ScanFailed(); });
    done(std::current_exception());
    return;
  }
  // What is loaded stays listed meanwhile: the scan builds its own engine.
  RunOperation(
      runner, "Scanning",
      [job](TProgress& progress) { job->Result = ScanProject(std::move(job->Request), progress); },
      [this, job](std::exception_ptr error) {
        TRowsChange (*this)([&] {
          if (error)
            ScanFailed();
          else
            Apply(std::move(job->Result));
        });
        RaiseFailure(error);
      },
      std::move(done));
}

void TWorkspace::Rescan(TProgress& progress) {
  TInlineRunner runner(progress);
  Rescan(runner, RaiseFailure);
}

std::optional<std::vector<std::string>> TWorkspace::IncrementalScope(
    std::span<const std::string> changedNames) const {
  if (!loader_ || !loader_->Whole() ||
      loader_->ChangingLastCommit != (mode_ == TCommitMode::ChangeLastCommit) ||
      changedNames.size() > kMaxChangedNames || !loader_->Current())
    return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& changed : changedNames) {
    std::string name = changed;
    std::replace(name.begin(), name.end(), '/', '\\');
    while (!name.empty() && name.back() == '\\') name.pop_back();
    while (!name.empty() && name.front() == '\\') name.erase(0, 1);
    if (name.empty() || name == "." || !platform::IsSafeRelativeName(name)) return std::nullopt;
    // The repository's own files are no rows; what changes there the
    // stamps tell.
    const std::string_view top = std::string_view(name).substr(0, name.find('\\'));
    if (SameText(top, ".Pelto")) continue;
    names.push_back(std::move(name));
  }
  return names;
}

void TWorkspace::Rescan(std::span<const std::string> changedNames, IRunner& runner, TDone done) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  std::optional<std::vector<std::string>> names;
  try {
    names = IncrementalScope(changedNames);
  } catch (const EPeltoError&) {
    // The stamps could not be taken: a whole scan tells what is wrong.
  }
  if (!names) {
    Rescan(runner, std::move(done));
    return;
  }
  if (names->empty()) {
    done(nullptr);
    return;
  }
  struct TJob {
    std::vector<std::string> Names;
    std::unique_ptr<TMyContaner> Preserved;
    bool ChangingLastCommit = false;
    std::unique_ptr<TPeltoEngine_Loader> Loader;
  };
  auto job = std::make_shared<TJob>();
  job->Names = std::move(*names);
  job->ChangingLastCommit = loader_->ChangingLastCommit;
  if (job->ChangingLastCommit) job->Preserved = loader_->StagedSnapshot->Duplicate();
  // The new loader shares the engine, whose rows it leaves alone: what is
  // loaded stays listed meanwhile, and the rows of the names that did not
  // change move over once it is done.
  RunOperation(
      runner, "Scanning",
      [job, engine = engine_.get()](TProgress& progress) {
        ScanWithoutTornCache(*engine, job->Loader, [&](TPeltoEngine_Loader& loader) {
          loader.Open(job->Preserved.get(), job->ChangingLastCommit);
          loader.Scan(progress, job->Names);
        });
      },
      [this, job](std::exception_ptr error) {
        TRowsChange (*this)([&] {
          if (error) {
            ScanFailed();
          } else {
            job->Loader->TakeOver(*loader_);
            loader_ = std::move(job->Loader);
          }
        });
        RaiseFailure(error);
      },
      std::move(done));
}

void TWorkspace::Rescan(std::span<const std::string> changedNames, TProgress& progress) {
  TInlineRunner runner(progress);
  Rescan(changedNames, runner, RaiseFailure);
}

void TWorkspace::ScanFailed() {
  Close();
  // A folder that is gone is forgotten, as the window forgets it.
  if (!projectDir_.empty() && !platform::DirectoryExists(projectDir_)) projectDir_.clear();
}

void TWorkspace::SetMode(TCommitMode mode, IRunner& runner, TDone done) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  mode_ = mode;
  Rescan(runner, std::move(done));
}

void TWorkspace::SetMode(TCommitMode mode, TProgress& progress) {
  TInlineRunner runner(progress);
  SetMode(mode, runner, RaiseFailure);
}

void TWorkspace::Close() {
  RequireIdle();
  TRowsChange (*this)([&] {
    loader_.reset();
    engine_.reset();
  });
}

void TWorkspace::OpenEngine(std::string_view dir, bool loadCache) {
  Close();
  projectDir_ = std::string(dir);
  auto engine = std::make_unique<TPelto_Engine>(dir);
  engine->Load(loadCache);
  engine_ = std::move(engine);
  projectDir_ = engine_->RootDir;
}

void TWorkspace::ScanOnly(std::span<const std::string> names, TProgress& progress) {
  RequireEngine();
  TRowsChange (*this)([&] {
    loader_.reset();
    mode_ = TCommitMode::NewCommit;
    std::unique_ptr<TPeltoEngine_Loader> loader;
    ScanWithoutTornCache(*engine_, loader, [&](TPeltoEngine_Loader& l) {
      l.Open(nullptr, false);
      l.Scan(progress, names);
    });
    loader_ = std::move(loader);
  });
}

TScanRequest TWorkspace::PrepareRescan() const {
  if (projectDir_.empty()) NotLoaded();
  TScanRequest request;
  request.ProjectDir = projectDir_;
  request.Mode = mode_;
  // What was staged while the last commit is changed lives in memory only.
  if (loader_ && loader_->ChangingLastCommit && mode_ == TCommitMode::ChangeLastCommit)
    request.Preserved = loader_->StagedSnapshot->Duplicate();
  return request;
}

void TWorkspace::Apply(TScanResult result) {
  Close();
  mode_ = result.Mode;
  engine_ = std::move(result.Engine);
  loader_ = std::move(result.Loader);
  projectDir_ = engine_->RootDir;
}

// ---- staging ----------------------------------------------------------------------

namespace {

std::vector<TListItemData*> Selection(std::span<TListItemData* const> rows) {
  return {rows.begin(), rows.end()};
}

}  // namespace

// The staged snapshot reaches Index.dat when it is the engine's index; while
// the last commit is changed it lives in memory only.
static TPeltoEngine_Loader::TSaveSnapshot IndexSaver(TPelto_Engine& engine,
                                                     const TPeltoEngine_Loader& loader,
                                                     TProgress& progress) {
  if (loader.StagedSnapshot != engine.Index.get()) return {};
  return [&engine, &progress](TMyContaner& next) { engine.SaveIndexFrom(next, progress); };
}

void TWorkspace::MoveRows(bool unstage, std::span<TListItemData* const> rows, IRunner& runner,
                          TCountDone done) {
  try {
    RequireLoaded();
  } catch (...) {
    done(std::current_exception(), 0);
    return;
  }
  struct TJob {
    std::vector<TListItemData*> Selection;
    TPeltoEngine_Loader::TStagingPlan Plan;
    int Count = 0;
  };
  auto job = std::make_shared<TJob>();
  job->Selection = Selection(rows);
  // The work reads the rows and writes Index.dat through the engine; the
  // rows stay as they are, listed, until the finish moves them.
  TPeltoEngine_Loader& loader = *loader_;
  TPelto_Engine& engine = *engine_;
  RunOperation(
      runner, unstage ? "Unstaging" : "Staging",
      [job, unstage, &loader, &engine](TProgress& progress) {
        const auto save = IndexSaver(engine, loader, progress);
        job->Plan = unstage
                        ? loader.PrepareRemoveFromCommit(std::move(job->Selection), save, progress)
                        : loader.PrepareAddToCommit(std::move(job->Selection), save, progress);
      },
      [this, job](std::exception_ptr error) {
        RaiseFailure(error);  // nothing moved, nothing was written
        if (job->Plan.Count() == 0) return;
        job->Count =
            TRowsChange(*this)([&] { return loader_->FinishStaging(std::move(job->Plan)); });
      },
      [job, done = std::move(done)](std::exception_ptr error) {
        done(error, error ? 0 : job->Count);
      });
}

void TWorkspace::Stage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done) {
  MoveRows(false, rows, runner, std::move(done));
}

void TWorkspace::Unstage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done) {
  MoveRows(true, rows, runner, std::move(done));
}

int TWorkspace::Stage(std::span<TListItemData* const> rows, TProgress& progress) {
  RequireLoaded();
  return MovedInline(
      progress, [&](IRunner& runner, TCountDone done) { Stage(rows, runner, std::move(done)); });
}

int TWorkspace::Unstage(std::span<TListItemData* const> rows, TProgress& progress) {
  RequireLoaded();
  return MovedInline(
      progress, [&](IRunner& runner, TCountDone done) { Unstage(rows, runner, std::move(done)); });
}

int TWorkspace::Revert(std::span<TListItemData* const> rows) {
  RequireLoaded();
  // Rows reverted before a failure are gone, whatever happens to the rest.
  return TRowsChange(*this)([&] { return loader_->Revert(Selection(rows)); });
}

const char* TWorkspace::WholeOnly(const TListItemData& row, bool stagedList) {
  return TPeltoEngine_Loader::WholeOnly(row, stagedList);
}

int TWorkspace::StageLines(TListItemData& row, const TLinePick& pick, TProgress& progress) {
  RequireLoaded();
  return TRowsChange(*this)([&] {
    return loader_->AddLinesToCommit(row, pick, IndexSaver(*engine_, *loader_, progress));
  });
}

int TWorkspace::UnstageLines(TListItemData& row, const TLinePick& pick, TProgress& progress) {
  RequireLoaded();
  return TRowsChange(*this)([&] {
    return loader_->RemoveLinesFromCommit(row, pick, IndexSaver(*engine_, *loader_, progress));
  });
}

int TWorkspace::RevertLines(TListItemData& row, const TLinePick& pick) {
  RequireLoaded();
  return TRowsChange(*this)([&] { return loader_->RevertLines(row, pick); });
}

int TWorkspace::Ignore(std::span<TListItemData* const> rows) {
  RequireLoaded();
  std::vector<std::string> names;
  for (const TListItemData* row : rows) names.push_back(row->FileName);
  engine_->SaveIgnoreListWith(names);
  return TRowsChange(*this)([&] {
    int count = 0;
    // The rows leave the list, kept aside until the next scan.
    for (TListItemData* row : rows)
      if (const int p = loader_->Unstaged.IndexOf(row); p >= 0) {
        loader_->Ignored.Add(loader_->Unstaged.Extract(p));
        ++count;
      }
    return count;
  });
}

void TWorkspace::IgnoreNames(std::span<const std::string> names) {
  RequireEngine();
  engine_->SaveIgnoreListWith(names);
}

std::vector<std::string> TWorkspace::Remove(std::span<const std::string> names, bool keepFiles,
                                            bool force) {
  RequireEngine();
  TPelto_Engine& engine = *engine_;
  const TMyContaner* base = engine.Store->Last();
  if (!base) throw ERefused("Only committed files can be removed: nothing is committed yet");
  // The committed files named, each once, as the version spells them.
  std::vector<std::string> files;
  for (const std::string& name : names) {
    const std::size_t before = files.size();
    const std::string prefix = name.empty() ? std::string() : UpperCase(name) + "\\";
    for (int i = 0; i < base->Files.Count(); ++i) {
      const TRecordView v = base->Files.ViewAt(i);
      if (v.Deleted || (!SameText(v.Name, name) && !UpperCase(v.Name).starts_with(prefix)))
        continue;
      if (std::ranges::none_of(files, [&](const std::string& f) { return SameText(f, v.Name); }))
        files.emplace_back(v.Name);
    }
    if (files.size() == before)
      throw ENotFound(Format("'%s' is not a file of the last commit", SlashedName(name).c_str()));
  }
  for (const std::string& f : files) {
    const TMyRenameItem* pending = engine.Renames.FindByOld(f);
    const TMyFile* staged = engine.Index->Files.Find(f);
    if (pending || (staged && staged->Renamed))
      throw ERefused(
          Format("'%s' is renamed and the rename is not committed; commit or revert "
                 "the rename first",
                 SlashedName(f).c_str()));
    if (force || keepFiles) continue;
    // Its changes would be lost with it.
    const TMyFile* committed = base->Files.Find(f);
    const std::string path = engine.WorkingPath(f);
    const bool stagedChange = staged && !staged->Deleted;
    const bool workingChange =
        platform::FileExists(path) &&
        CalcSha256(platform::ReadWorkingFile(path)) != engine.ResolvedDigest(*committed);
    if (stagedChange || workingChange)
      throw ERefused(Format("'%s' has changes that are not committed; they would be lost with it",
                            SlashedName(f).c_str()));
  }

  // The staged snapshot with a deletion for each, written before anything
  // else changes; then the files go.
  std::unique_ptr<TMyContaner> next = engine.Index->Duplicate();
  for (const std::string& f : files) {
    next->Files.Remove(f);
    TMyFile& r = next->Files.FindOrAdd(f);
    r.Deleted = true;
    r.Unfilled = false;
  }
  const bool scanned = loader_ != nullptr;
  engine.SaveIndexFrom(*next);
  loader_.reset();  // its staged snapshot is the index replaced here
  engine.Index = std::move(next);
  if (!keepFiles)
    for (const std::string& f : files) {
      const std::string path = engine.WorkingPath(f);
      platform::RemoveFile(path);
      platform::RemoveEmptyFolders(platform::ParentDirectory(path), engine.RootDir);
    }
  if (scanned) Rescan();
  return files;
}

TWorkspace::THiddenFiles TWorkspace::HiddenByIgnoring(std::string_view name) const {
  RequireEngine();
  THiddenFiles hidden;
  const TMyContaner* base = engine_->Store->Last();
  if (!base) return hidden;
  // What the scan reads from the line this name becomes.
  const TFileIgnoreObject pattern(UpperCase(name));
  for (int i = 0; i < base->Files.Count(); ++i) {
    const TRecordView v = base->Files.ViewAt(i);
    if (v.Deleted) continue;
    if (SameText(v.Name, name)) {
      hidden.AsPath.emplace_back(v.Name);
      continue;
    }
    bool matches = false;
    for (std::size_t start = 0; !matches && start <= v.Name.size();) {
      const std::size_t end = std::min(v.Name.find('\\', start), v.Name.size());
      matches = pattern.Matches(v.Name.substr(start, end - start));
      start = end + 1;
    }
    if (matches) hidden.AsPattern.emplace_back(v.Name);
  }
  return hidden;
}

std::vector<std::string> TWorkspace::UnignoreNames(std::span<const std::string> names) {
  RequireEngine();
  const std::vector<std::string> entries = engine_->IgnoreList.Entries();
  for (std::string name : names)
    if (std::ranges::none_of(entries, [&](const std::string& e) { return SameText(e, name); })) {
      throw ENotFound(Format("'%s' is not in the ignore list", SlashedName(name).c_str()));
    }
  return engine_->SaveIgnoreListWithout(names);
}

// ---- committing -------------------------------------------------------------------

void TWorkspace::Commit(const TCommitRequest& request, IRunner& runner, TCommitDone done) {
  auto job = std::make_shared<TScanJob>();
  // The scan after the commit, when one was loaded, in New Commit mode:
  // what was staged is committed.
  job->Scan = IsLoaded();
  job->Request.ProjectDir = projectDir_;
  RunOperation(
      runner, "Committing",
      [this, job, request](TProgress& progress) {
        job->Outcome = CommitWork(request, progress);
        if (!job->Scan) return;
        try {
          job->Result = ScanProject(std::move(job->Request), progress);
          job->Scanned = true;
        } catch (const EPeltoError& e) {
          WarnScanFailed(e, "The commit is made", &job->Outcome.Warnings);
        }
      },
      [this, job](std::exception_ptr error) {
        RaiseFailure(error);  // nothing was committed
        mode_ = TCommitMode::NewCommit;
        if (job->Scan)
          TRowsChange (*this)([&] {
            if (job->Scanned)
              Apply(std::move(job->Result));
            else
              ScanFailed();
          });
      },
      [job, done = std::move(done)](std::exception_ptr error) { done(error, job->Outcome); });
}

TCommitOutcome TWorkspace::Commit(const TCommitRequest& request, TProgress& progress) {
  TInlineRunner runner(progress);
  TCommitOutcome result;
  Commit(request, runner, [&](std::exception_ptr error, const TCommitOutcome& outcome) {
    RaiseFailure(error);
    result = outcome;
  });
  return result;
}

TCommitOutcome TWorkspace::CommitStaged(const TCommitRequest& request, TProgress& progress) {
  RequireIdle();
  TCommitOutcome outcome = CommitWork(request, progress);
  mode_ = TCommitMode::NewCommit;
  return outcome;
}

TCommitOutcome TWorkspace::CommitWork(const TCommitRequest& request, TProgress& progress) {
  if (!engine_) NotLoaded();
  const std::string comment(TrimControls(request.Comment));
  TCommitOutcome outcome;
  TPelto_Engine& engine = *engine_;
  bool rebuild = true;
  if (loader_ && loader_->ChangingLastCommit && engine.Store->Last()) {
    if (loader_->StagedSnapshot->Files.Empty()) throw ERefused("No files for commit.");
    TMyContaner* last = engine.Store->Last();
    // A cache of an older version holds nothing the change rewrites.
    try {
      rebuild = engine.Cache->Version() >= last->Version;
    } catch (const EPeltoError&) {
      rebuild = true;
    }
    // The changed commit keeps its author where the request gives none.
    const auto info = engine.ChangeLastCommit(comment, request.UserName, *last,
                                              *loader_->StagedSnapshot, request.EMail, progress);
    outcome.Version = info.Version;
    outcome.Changed = true;
    if (!info.Warning.empty()) outcome.Warnings.push_back(info.Warning);
    // The changed version, as memory holds it once written.
    outcome.UserName = engine.Store->Last()->UserName;
    outcome.EMail = engine.Store->Last()->EMail;
  } else {
    if (engine.Index->Files.Empty()) throw ERefused("No files for commit.");
    // A new commit is by the author given, else by the options' one.
    std::string userName = request.UserName;
    std::string eMail = request.EMail;
    if (request.Options) {
      if (userName.empty()) userName = request.Options->UserName;
      if (eMail.empty()) eMail = request.Options->EMail;
    }
    outcome.DefaultAuthor = userName.empty() || eMail.empty();
    // The cache need not copy the newest version: the scan takes what it
    // lacks from the record tables of the versions since. It is rebuilt
    // (which writes every content of a version) only when it lags so far
    // that those would be many.
    if (const TMyContaner* last = engine.Store->Last()) {
      try {
        rebuild = engine.Cache->Version() <= last->Version - kCacheLag;
      } catch (const EPeltoError&) {
        rebuild = true;  // damaged: the rebuild repairs it
      }
    }
    const auto info = engine.Commit(comment, userName, request.Date, eMail, progress);
    outcome.Version = info.Version;
    if (!info.Warning.empty()) outcome.Warnings.push_back(info.Warning);
    outcome.UserName = userName.empty() ? TPelto_Engine::kDefaultUserName : userName;
    outcome.EMail = eMail.empty() ? TPelto_Engine::kDefaultEMail : eMail;
  }
  // The commit is made once its version is written: a cache that could not
  // be rebuilt after it is worth a warning, not a failure.
  if (rebuild) {
    try {
      engine.RebuildCache(progress);
    } catch (const EPeltoError& e) {
      outcome.Warnings.push_back(
          Format("The status cache was not rebuilt (%s); it is built again when the project is "
                 "next opened",
                 e.what()));
    }
  }
  return outcome;
}

void TWorkspace::RebuildCache(IRunner& runner, TDone done) {
  if (busy_) {
    done(std::make_exception_ptr(ERefused(kRunnerBusy)));
    return;
  }
  if (!engine_) {
    done(nullptr);
    return;
  }
  auto job = std::make_shared<TScanJob>();
  job->Scan = IsLoaded();
  if (job->Scan) job->Request = PrepareRescan();
  RunOperation(
      runner, "Rebuilding the cache",
      [this, job](TProgress& progress) {
        engine_->RebuildCache(progress);
        job->WorkDone = true;
        if (job->Scan) job->Result = ScanProject(std::move(job->Request), progress);
      },
      [this, job](std::exception_ptr error) {
        // A rebuild that failed changed nothing; a scan that failed after
        // it leaves nothing loaded, as a failed rescan does.
        if (job->Scan && job->WorkDone)
          TRowsChange (*this)([&] {
            if (error)
              ScanFailed();
            else
              Apply(std::move(job->Result));
          });
        RaiseFailure(error);
      },
      std::move(done));
}

void TWorkspace::RebuildCache(TProgress& progress) {
  TInlineRunner runner(progress);
  RebuildCache(runner, RaiseFailure);
}

void TWorkspace::RebuildCacheOnly(TProgress& progress) {
  RequireEngine();
  engine_->RebuildCache(progress);
}

// ---- renaming committed files ------------------------------------------------------

namespace {

const TMyContaner& RenameBase(const TPelto_Engine& engine, const TPeltoEngine_Loader* loader) {
  const TMyContaner* base = loader ? loader->Base : engine.Store->Last();
  if (!base) throw ERefused("Only committed files can be renamed: nothing is committed yet");
  return *base;
}

}  // namespace

bool TWorkspace::RenameFile(std::string_view oldName, std::string_view newName, bool alreadyMoved) {
  RequireEngine();
  const bool moved = RenameCommittedFile(*engine_, RenameBase(*engine_, loader_.get()), oldName,
                                         newName, alreadyMoved);
  if (moved && loader_) Rescan();
  return moved;
}

bool TWorkspace::RenameFolder(std::string_view oldFolder, std::string_view newFolder,
                              bool alreadyMoved) {
  RequireEngine();
  const bool moved = RenameCommittedFolder(*engine_, RenameBase(*engine_, loader_.get()), oldFolder,
                                           newFolder, alreadyMoved);
  if (moved && loader_) Rescan();
  return moved;
}

std::string TWorkspace::Move(std::string_view oldName, std::string_view newName,
                             bool alreadyMoved) {
  RequireEngine();
  const TMyContaner& base = RenameBase(*engine_, loader_.get());
  const TMyFile* file = base.Files.Find(oldName);
  const bool isFile = file && !file->Deleted;
  bool folder = !isFile && platform::DirectoryExists(engine_->WorkingPath(oldName));
  const std::string prefix = UpperCase(oldName) + "\\";
  if (!isFile && !folder)
    for (const TMyFile& r : base.Files)
      if (!r.Deleted && r.UpperName().starts_with(prefix)) {
        folder = true;
        break;
      }
  if (!isFile && !folder)
    throw ENotFound(
        Format("'%s' is neither a committed file nor a folder", std::string(oldName).c_str()));

  // Into an existing folder, under its own name (when there is something
  // to move: a rename that already happened is refused as it stands).
  std::string target(newName);
  const bool present =
      platform::PathExists(engine_->WorkingPath(isFile ? file->FileName() : oldName));
  const std::string bare(platform::BaseName(isFile ? file->FileName() : std::string(oldName)));
  const std::string inside = target.empty() ? bare : target + "\\" + bare;
  // A move made by hand into a folder left the file under its own name there.
  const bool folderTarget =
      !target.empty() && platform::DirectoryExists(engine_->WorkingPath(target));
  const bool into =
      alreadyMoved ? isFile && folderTarget && platform::FileExists(engine_->WorkingPath(inside))
                   : present && folderTarget;
  if (target.empty() || into) target = inside;
  if (isFile)
    RenameFile(file->FileName(), target, alreadyMoved);
  else
    RenameFolder(oldName, target, alreadyMoved);
  return target;
}

// ---- shelves ------------------------------------------------------------------------

namespace {

void RequireNewCommitMode(const TPeltoEngine_Loader& loader) {
  if (loader.ChangingLastCommit)
    throw ERefused("Shelving puts aside the changes of a new commit: choose New Commit first");
}

}  // namespace

TShelveOutcome TWorkspace::Shelve(const std::string& comment, bool includeNew,
                                  TProgress& progress) {
  RequireLoaded();
  RequireNewCommitMode(*loader_);
  TShelveOutcome outcome =
      pelto::Shelve(*engine_, *loader_, std::string(TrimControls(comment)), includeNew, progress);
  // Its lists show what went into the shelf.
  TRowsChange (*this)([&] { loader_.reset(); });
  return outcome;
}

struct TWorkspace::TShelfJob {
  TScanRequest Request;
  TScanResult Result;
  TShelfDone Done;
  std::exception_ptr Failure;  // of the shelf's own work
  bool Scan = false;           // the working copy may have changed: rescan
  bool Scanned = false;
};

bool TWorkspace::CanShelve() const {
  return loader_ && !loader_->ChangingLastCommit && CanChangeLastCommit() && !RefusesCommits();
}

void TWorkspace::RunShelfOperation(IRunner& runner, std::string what,
                                   std::shared_ptr<TShelfJob> job,
                                   std::function<bool(TProgress&)> work, TShelfCompletion done) {
  try {
    RequireEngine();
    job->Request = PrepareRescan();
  } catch (...) {
    done(std::current_exception(), job->Done);
    return;
  }
  RunOperation(
      runner, std::move(what),
      [job, work = std::move(work)](TProgress& progress) {
        try {
          job->Scan = work(progress);
        } catch (const EPeltoError& e) {
          job->Failure = std::current_exception();
          // Refused or cancelled before anything was written: the lists
          // still show what disk holds.
          const TErrorKind kind = ErrorKind(e);
          job->Scan = kind != TErrorKind::Refused && kind != TErrorKind::Cancelled &&
                      kind != TErrorKind::NotFound;
        } catch (...) {
          job->Failure = std::current_exception();
          job->Scan = true;
        }
        if (!job->Scan) return;
        try {
          job->Result = ScanProject(std::move(job->Request), progress);
          job->Scanned = true;
        } catch (const EPeltoError& e) {
          if (!job->Failure) WarnScanFailed(e, "It is done", &job->Done.Warnings);
        }
      },
      [this, job](std::exception_ptr error) {
        if (job->Scan)
          TRowsChange (*this)([&] {
            if (job->Scanned)
              Apply(std::move(job->Result));
            else
              ScanFailed();
          });
        RaiseFailure(job->Failure);
        RaiseFailure(error);
      },
      [job, done = std::move(done)](std::exception_ptr error) { done(error, job->Done); });
}

void TWorkspace::Shelve(const std::string& comment, bool includeNew, IRunner& runner,
                        TShelfCompletion done) {
  try {
    RequireLoaded();
    RequireNewCommitMode(*loader_);
  } catch (...) {
    done(std::current_exception(), {});
    return;
  }
  auto job = std::make_shared<TShelfJob>();
  // The work has the engine and the loader to itself: the workspace is
  // busy until the finish has replaced them.
  RunShelfOperation(
      runner, "Shelving", job,
      [this, job, comment = std::string(TrimControls(comment)), includeNew](TProgress& progress) {
        TShelveOutcome outcome = pelto::Shelve(*engine_, *loader_, comment, includeNew, progress);
        job->Done.Id = outcome.Id;
        job->Done.Warnings = std::move(outcome.Warnings);
        job->Done.Files = static_cast<int>(ReadShelfInfo(*engine_, outcome.Id).Files.size());
        return true;
      },
      std::move(done));
}

void TWorkspace::ApplyShelf(int id, bool force, IRunner& runner, TShelfCompletion done) {
  auto job = std::make_shared<TShelfJob>();
  job->Done.Id = id;
  RunShelfOperation(
      runner, "Applying the shelf", job,
      [this, job, id, force](TProgress&) {
        job->Done.Files = static_cast<int>(ReadShelfInfo(*engine_, id).Files.size());
        try {
          job->Done.Warnings = pelto::ApplyShelf(*engine_, id, force, false);
        } catch (EShelfFilesChanged& e) {
          job->Done.ChangedSince = std::move(e.Files);
          return false;  // nothing changed
        }
        return true;
      },
      std::move(done));
}

std::vector<TShelfInfo> TWorkspace::Shelves() {
  RequireEngine();
  return ListShelves(*engine_);
}

TShelfInfo TWorkspace::Shelf(int id) {
  RequireEngine();
  return ReadShelfInfo(*engine_, id);
}

std::vector<TShelfChange> TWorkspace::ShelfChanges(int id) {
  RequireEngine();
  return pelto::ShelfChanges(*engine_, id);
}

std::vector<std::string> TWorkspace::ApplyShelf(int id, bool force, bool drop) {
  RequireEngine();
  std::vector<std::string> warnings = pelto::ApplyShelf(*engine_, id, force, drop);
  TRowsChange (*this)([&] { loader_.reset(); });  // its lists are stale
  return warnings;
}

void TWorkspace::DropShelf(int id) {
  RequireEngine();
  pelto::DropShelf(*engine_, id);
}

// ---- comparing ----------------------------------------------------------------------

TShowChangesResult TWorkspace::ShowChanges(const TListItemData& row, bool stagedList,
                                           const TOptions& options) {
  RequireLoaded();
  return ShowComparison(GetComparer(&options),
                        [&] { return PrepareComparison(*engine_, row, stagedList); });
}

TRowVersions TWorkspace::Versions(const TListItemData& row, bool stagedList) {
  RequireLoaded();
  const TListItemData& r = row.Status == lsRenamedOld && row.RenameLink ? *row.RenameLink : row;
  TRowVersions v;
  v.OldName = v.NewName = r.FileName;
  switch (r.Status) {
    case lsNew:
      // The file's only content is on the before side (the staged list
      // holds it on both).
      v.New = r.Before.Content();
      break;
    case lsAdded:
      if (stagedList)
        v.New = r.After.Content().Empty() ? r.Before.Content() : r.After.Content();
      else {
        v.Old = r.Before.Content();
        v.New = r.After.Content();
      }
      break;
    case lsMissing:
    case lsDeleted: {
      // Rows of deletions hold no content: the file as the base has it.
      TMyFile* record = loader_->Base ? loader_->Base->Files.Find(r.FileName) : nullptr;
      if (!record || !engine_->ReadContent(*record, true))
        throw ENotFound(Format("The committed content of '%s' is not found", r.FileName.c_str()));
      v.Old = record->Content;
      break;
    }
    case lsRenamedNew:
      if (r.RenameLink) v.OldName = r.RenameLink->FileName;
      v.Old = r.Before.Content();
      v.New = r.After.Content();
      break;
    default:  // modified, modified after staging, renamed and modified after staging
      v.Old = r.Before.Content();
      v.New = r.After.Content();
  }
  return v;
}

std::vector<TFileChange> TWorkspace::CompareWithVersion(std::int32_t version, bool staged) {
  RequireLoaded();
  // The state: the newest version, then what is staged, then (for the
  // working copy) what changed since.
  TStateOverlay state;
  std::map<std::string, std::size_t> at;  // upper-cased name -> state.Files
  auto set = [&](const std::string& name, std::optional<TContent> content) {
    const auto [it, added] = at.emplace(UpperCase(name), state.Files.size());
    if (added)
      state.Files.emplace_back(name, std::move(content));
    else
      state.Files[it->second] = {name, std::move(content)};
  };
  auto apply = [&](const std::vector<TListItemData*>& rows, bool stagedList) {
    for (const TListItemData* row : rows) {
      if (row->Status == lsRenamedOld && row->RenameLink) continue;  // its new name's row
      TFileChange v = Versions(*row, stagedList);
      if (v.Renamed()) {
        set(v.OldName, std::nullopt);
        state.Renames.emplace_back(v.NewName, v.OldName);
      }
      if (stagedList && !staged && row->Status == lsMissing) {
        // A deletion is staged, but the file is back on disk.
        set(v.NewName, TContent(platform::ReadWorkingFile(engine_->WorkingPath(v.NewName))));
        continue;
      }
      set(v.NewName, std::move(v.New));
    }
  };
  apply(StagedRows(), true);
  if (!staged) apply(UnstagedRows(), false);
  return CompareWithState(*engine_, version, state);
}

}  // namespace pelto
