#include "workspace/Workspace.h"

#include <map>

#include "compare/uCompareUtils.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoRenameWizard.h"
#include "engine/uShowChanges.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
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

void CheckProjectDir(const std::string& dir) {
  if (!platform::DirectoryExists(dir))
    throw ENotFound(Format("Project directory not exists.\n\r(%s)", dir.c_str()));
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
  TScanResult result;
  result.Mode = request.Mode;
  result.Engine = std::make_unique<TPelto_Engine>(request.ProjectDir);
  result.Engine->Load();
  progress.CheckCancelled();
  // Without a version there is no last commit to change.
  if (!result.Engine->Store->Last()) result.Mode = TCommitMode::NewCommit;
  ScanWithoutTornCache(*result.Engine, result.Loader, [&](TPeltoEngine_Loader& loader) {
    loader.Open(request.Preserved.get(), result.Mode == TCommitMode::ChangeLastCommit);
    loader.Scan(progress);
  });
  return result;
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

TWorkspace::TWorkspace() = default;

TWorkspace::~TWorkspace() {
  Close();
}

bool TWorkspace::CanChangeLastCommit() const {
  return engine_ && engine_->Store->Last() != nullptr;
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

std::string TWorkspace::LastCommitComment() const {
  if (!loader_ || !loader_->ChangingLastCommit || !loader_->StagedSnapshot) return {};
  return loader_->StagedSnapshot->Comment;
}

void TWorkspace::RequireLoaded() const {
  if (!loader_) NotLoaded();
}

void TWorkspace::RequireEngine() const {
  if (!engine_) NotLoaded();
}

// ---- opening and scanning --------------------------------------------------------

void TWorkspace::OpenProject(std::string_view dir, TProgress& progress, TCommitMode mode) {
  ChooseProject(dir, mode);
  Rescan(progress);
}

void TWorkspace::ChooseProject(std::string_view dir, TCommitMode mode) {
  Close();
  projectDir_ = std::string(dir);
  mode_ = mode;
}

void TWorkspace::Rescan(TProgress& progress) {
  TScanRequest request;
  try {
    request = PrepareRescan();
    Close();
    Apply(ScanProject(std::move(request), progress));
  } catch (...) {
    ScanFailed();
    throw;
  }
}

void TWorkspace::ScanFailed() {
  Close();
  // A folder that is gone is forgotten, as the window forgets it.
  if (!projectDir_.empty() && !platform::DirectoryExists(projectDir_)) projectDir_.clear();
}

void TWorkspace::SetMode(TCommitMode mode, TProgress& progress) {
  mode_ = mode;
  Rescan(progress);
}

void TWorkspace::Close() {
  loader_.reset();
  engine_.reset();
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
  loader_.reset();
  mode_ = TCommitMode::NewCommit;
  std::unique_ptr<TPeltoEngine_Loader> loader;
  ScanWithoutTornCache(*engine_, loader, [&](TPeltoEngine_Loader& l) {
    l.Open(nullptr, false);
    l.Scan(progress, names);
  });
  loader_ = std::move(loader);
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

int TWorkspace::Stage(std::span<TListItemData* const> rows, TProgress& progress) {
  RequireLoaded();
  return loader_->AddToCommit(Selection(rows), IndexSaver(*engine_, *loader_, progress));
}

int TWorkspace::Unstage(std::span<TListItemData* const> rows, TProgress& progress) {
  RequireLoaded();
  return loader_->RemoveFromCommit(Selection(rows), IndexSaver(*engine_, *loader_, progress));
}

int TWorkspace::Revert(std::span<TListItemData* const> rows) {
  RequireLoaded();
  return loader_->Revert(Selection(rows));
}

const char* TWorkspace::WholeOnly(const TListItemData& row, bool stagedList) {
  return TPeltoEngine_Loader::WholeOnly(row, stagedList);
}

int TWorkspace::StageLines(TListItemData& row, const TLinePick& pick, TProgress& progress) {
  RequireLoaded();
  return loader_->AddLinesToCommit(row, pick, IndexSaver(*engine_, *loader_, progress));
}

int TWorkspace::UnstageLines(TListItemData& row, const TLinePick& pick, TProgress& progress) {
  RequireLoaded();
  return loader_->RemoveLinesFromCommit(row, pick, IndexSaver(*engine_, *loader_, progress));
}

int TWorkspace::RevertLines(TListItemData& row, const TLinePick& pick) {
  RequireLoaded();
  return loader_->RevertLines(row, pick);
}

int TWorkspace::Ignore(std::span<TListItemData* const> rows) {
  RequireLoaded();
  std::vector<std::string> names;
  for (const TListItemData* row : rows) names.push_back(row->FileName);
  engine_->SaveIgnoreListWith(names);
  int count = 0;
  // The rows leave the list, kept aside until the next scan.
  for (TListItemData* row : rows)
    if (const int p = loader_->Unstaged.IndexOf(row); p >= 0) {
      loader_->Ignored.Add(loader_->Unstaged.Extract(p));
      ++count;
    }
  return count;
}

void TWorkspace::IgnoreNames(std::span<const std::string> names) {
  RequireEngine();
  engine_->SaveIgnoreListWith(names);
}

// ---- committing -------------------------------------------------------------------

TCommitOutcome TWorkspace::Commit(const TCommitRequest& request, TProgress& progress) {
  const bool scanned = IsLoaded();
  TCommitOutcome outcome = CommitStaged(request, progress);
  if (!scanned) return outcome;
  try {
    Rescan(progress);
  } catch (const EPeltoError& e) {
    outcome.Warnings.push_back(
        Format("The commit is made, but the scan after it failed: %s", e.what()));
  }
  return outcome;
}

TCommitOutcome TWorkspace::CommitStaged(const TCommitRequest& request, TProgress& progress) {
  RequireEngine();
  const std::string comment(TrimControls(request.Comment));
  TCommitOutcome outcome;
  outcome.DefaultAuthor = request.UserName.empty() || request.EMail.empty();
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
    const auto info = engine.ChangeLastCommit(comment, request.UserName, *last,
                                              *loader_->StagedSnapshot, request.EMail, progress);
    outcome.Version = info.Version;
    outcome.Changed = true;
    // A change of the last commit keeps its author where the request names none.
    outcome.DefaultAuthor = false;
    if (!info.Warning.empty()) outcome.Warnings.push_back(info.Warning);
  } else {
    if (engine.Index->Files.Empty()) throw ERefused("No files for commit.");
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
    const auto info =
        engine.Commit(comment, request.UserName, request.Date, request.EMail, progress);
    outcome.Version = info.Version;
    if (!info.Warning.empty()) outcome.Warnings.push_back(info.Warning);
  }
  mode_ = TCommitMode::NewCommit;
  if (outcome.Changed) {
    // The changed version, as memory holds it once written.
    outcome.UserName = engine.Store->Last()->UserName;
    outcome.EMail = engine.Store->Last()->EMail;
  } else {
    outcome.UserName =
        request.UserName.empty() ? TPelto_Engine::kDefaultUserName : request.UserName;
    outcome.EMail = request.EMail.empty() ? TPelto_Engine::kDefaultEMail : request.EMail;
  }
  // The commit is made once its version is written: a cache that could not
  // be rebuilt after it is worth a warning, not a failure.
  if (rebuild) {
    try {
      engine.RebuildCache(progress);
    } catch (const EPeltoError& e) {
      outcome.Warnings.push_back(Format(
          "The status cache was not rebuilt (%s); rebuilding the cache repairs it", e.what()));
    }
  }
  return outcome;
}

void TWorkspace::RebuildCache(TProgress& progress) {
  if (!engine_) return;
  RebuildCacheOnly(progress);
  if (loader_) Rescan(progress);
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

bool TWorkspace::RenameFile(std::string_view oldName, std::string_view newName) {
  RequireEngine();
  const bool moved =
      RenameCommittedFile(*engine_, RenameBase(*engine_, loader_.get()), oldName, newName);
  if (moved && loader_) Rescan();
  return moved;
}

bool TWorkspace::RenameFolder(std::string_view oldFolder, std::string_view newFolder) {
  RequireEngine();
  const bool moved =
      RenameCommittedFolder(*engine_, RenameBase(*engine_, loader_.get()), oldFolder, newFolder);
  if (moved && loader_) Rescan();
  return moved;
}

std::string TWorkspace::Move(std::string_view oldName, std::string_view newName) {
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
  if (target.empty() || (present && platform::DirectoryExists(engine_->WorkingPath(target)))) {
    const std::string bare(platform::BaseName(isFile ? file->FileName() : std::string(oldName)));
    target = target.empty() ? bare : target + "\\" + bare;
  }
  if (isFile)
    RenameFile(file->FileName(), target);
  else
    RenameFolder(oldName, target);
  return target;
}

// ---- shelves ------------------------------------------------------------------------

TShelveOutcome TWorkspace::Shelve(const std::string& comment, bool includeNew,
                                  TProgress& progress) {
  RequireLoaded();
  if (loader_->ChangingLastCommit)
    throw ERefused("Shelving puts aside the changes of a new commit: choose New Commit first");
  TShelveOutcome outcome =
      pelto::Shelve(*engine_, *loader_, std::string(TrimControls(comment)), includeNew, progress);
  loader_.reset();  // its lists show what went into the shelf
  return outcome;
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
  loader_.reset();  // its lists are stale
  return warnings;
}

void TWorkspace::DropShelf(int id) {
  RequireEngine();
  pelto::DropShelf(*engine_, id);
}

// ---- comparing ----------------------------------------------------------------------

bool TWorkspace::ShowChanges(const TListItemData& row, bool stagedList, const TOptions& options) {
  RequireLoaded();
  TExternalComparer* comparer = GetComparer(&options);
  if (!comparer) return false;
  const auto comparison = PrepareComparison(*engine_, row, stagedList);
  if (!comparison) return false;
  LaunchComparison(*comparer, *comparison);
  return true;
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
