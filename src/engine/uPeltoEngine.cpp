#include "engine/uPeltoEngine.h"

#include <algorithm>

#include "platform/Access.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Lock.h"
#include "platform/Paths.h"
#include "store/ByteStream.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

constexpr const char* kRepositoryFolder = ".Pelto";

// The nearest folder above `rootDir` that holds a repository; empty when
// none does up to the file system root.
std::string FindRepositoryRoot(const std::string& rootDir) {
  std::string p = rootDir;
  for (;;) {
    p = platform::ParentDirectory(p);
    if (p.empty()) return {};
    if (platform::DirectoryExists(p + kRepositoryFolder)) return p;
  }
}

}  // namespace

TPelto_Engine::TPelto_Engine(std::string_view dir) {
  RootDir = platform::WithTrailingSeparator(platform::AbsolutePath(dir));
  if (!platform::DirectoryExists(RootDir + kRepositoryFolder)) {
    if (std::string found = FindRepositoryRoot(RootDir); !found.empty()) RootDir = found;
  }
  const std::string repo = RepositoryDir();
  ConfigFile = repo + "Config.txt";
  IgnoreFile = repo + "Ignore.txt";
  HistoryFile = repo + "History.txt";
  RenameFile = repo + "Rename.txt";
  CacheFile = repo + "Cache.dat";
  JournalFile = repo + "Journal.txt";
  StatFile = repo + "Stat.dat";
  Store = std::make_unique<TMyFS_Engine>(RootDir);
  Index = std::make_unique<TMyContaner>();
  Cache = std::make_unique<TPelto_Cache>();
}

TPelto_Engine::~TPelto_Engine() = default;

std::string TPelto_Engine::RepositoryDir() const {
  return RootDir + kRepositoryFolder + platform::kHostSeparator;
}

bool TPelto_Engine::ReadOnly() const {
  const std::string repo = RepositoryDir();
  return platform::DirectoryExists(repo) && !platform::IsDirectoryWritable(repo);
}

std::string TPelto_Engine::IndexFile() const {
  return RepositoryDir() + "Index.dat";
}

void TPelto_Engine::CheckWorkingName(std::string_view name) {
  platform::CheckRelativeName(name);
  // The scan never stores a name in the repository folder (any case, as
  // the enumeration skips it); one from a damaged or hostile file would let
  // a revert write over the repository's own files.
  const std::string_view first = name.substr(0, name.find_first_of("\\/"));
  if (SameText(first, kRepositoryFolder))
    throw EUnsafeName(Format("Unsafe file name in repository: \"%.*s\"",
                             static_cast<int>(name.size()), name.data()));
}

std::string TPelto_Engine::WorkingPath(std::string_view name) const {
  CheckWorkingName(name);
  return platform::HostPathNoLinks(RootDir, name);
}

std::string TPelto_Engine::LinkedRepositoryFolder() const {
  for (const std::string& folder : {RootDir + kRepositoryFolder, Store->ObjectsDir()}) {
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == platform::kHostSeparator) bare.pop_back();
    if (platform::IsLink(bare)) return bare;
  }
  return {};
}

void TPelto_Engine::Load(bool loadCache, bool repair) {
  if (loaded_) throw EInternalError("The repository is already loaded");
  loaded_ = true;
  repair_ = repair;
  if (const std::string linked = LinkedRepositoryFolder(); !linked.empty())
    throw EUnsafeName(Format("The repository folder \"%s\" is a link", linked.c_str()));
  {
    // The files that must agree with each other are read under the shared
    // lock: a commit writes several of them, and one read half way through
    // would show the committed changes staged again.
    std::unique_ptr<platform::LockFile> reading;
    if (platform::DirectoryExists(RepositoryDir()))
      reading = std::make_unique<platform::LockFile>(RepositoryDir() + "Lock",
                                                     platform::LockMode::Shared);
    // What is read is remembered first: a change made by another process
    // from here on makes this engine's later writes refuse.
    RememberFiles();
    LoadIgnoreList();
    LoadHistory();
    if (const TMyContaner* last = Store->Last()) Remember(last->FileName());
    LoadRenames();
    LoadIndex();
    // A journal found under the shared lock was left by a writer that is
    // gone (a live one holds the lock): what it says is read now...
    ReadJournal();
    journalAtLoad_ = pending_.has_value();
    NoticeHistoryDamage();
  }
  if (ReadOnly())
    Problems.push_back(TRepositoryProblem{
        TProblemKind::ReadOnly,
        Format("The repository folder %s cannot be written by this user",
               (RootDir + kRepositoryFolder).c_str()),
        "it can be looked at, but staging, committing, reverting and renaming are refused", false});
  // ...and finished on disk when the writer lock can be had.
  FinishJournalIfAlone();
  if (loadCache) LoadCache();
  StatCache.LoadLater(StatFile);
}

void TPelto_Engine::SaveStatCache() {
  if (!StatCache.Changed()) return;
  StatCache.Commit();
  // The scan of a first `add` learnt every file it stages: what it learnt
  // waits for the index to make the folder, so that a status right after
  // it reads none of them again.
  statCacheWaiting_ = !platform::DirectoryExists(RepositoryDir());
  if (!statCacheWaiting_) WriteStatCache();
}

void TPelto_Engine::WriteStatCache() {
  statCacheWaiting_ = false;
  try {
    WriteLock lock(*this, std::chrono::milliseconds(0));
    StatCache.SaveToFile(StatFile);
  } catch (const EPeltoError&) {
    // Only a cache: another writer, or a full disk, costs a slower next scan.
  }
}

void TPelto_Engine::ForgetStatCache() {
  WriteLock lock(*this);
  platform::RemoveFile(StatFile);
  StatCache.LoadLater(StatFile);
  statCacheWaiting_ = false;
}

void TPelto_Engine::LoadIgnoreList() {
  if (platform::FileExists(IgnoreFile)) IgnoreList.Assign(ReadTextLines(IgnoreFile));
}

void TPelto_Engine::AddToIgnore(std::string_view name) {
  IgnoreList.Add(name);
}

void TPelto_Engine::SaveIgnoreList() {
  WriteLock lock(*this);
  CheckUnchanged(IgnoreFile);
  WriteTextLines(IgnoreFile, IgnoreList.Entries());
  Remember(IgnoreFile);
}

void TPelto_Engine::LoadHistory() {
  historySkipped_.clear();
  historyMissing_.clear();
  if (platform::FileExists(HistoryFile)) History.LoadFromFile(HistoryFile, &historySkipped_);
  Store->Load(History.Names(), &historyMissing_);
}

namespace {

// The version a file of Objects says it holds; 0 when it says none.
std::int32_t HeldVersion(const std::string& path) {
  try {
    const std::string head = platform::ReadFileRange(path, 0, kVersionOffset + 4);
    if (head.size() < kVersionOffset + 4) return 0;
    return ByteReader(std::string_view(head).substr(kVersionOffset), path).I32();
  } catch (const EPeltoError&) {
    return 0;
  }
}

}  // namespace

void TPelto_Engine::NoticeHistoryDamage() {
  std::vector<std::string> found;
  for (const auto& line : historySkipped_)
    found.push_back(
        Format("line %d ('%s') names no version", line.Number, Printable(line.Text).c_str()));
  std::set<std::int32_t> listed;
  for (const TMyHistoryItem& item : History)
    if (!listed.insert(item.Revision).second)
      found.push_back(Format("it lists version %d twice", item.Revision));
  // A listed version whose container is gone: past the newest there is,
  // the next commit would take its number; before it, its contents are
  // lost to the versions after it, which is worth telling but blocks
  // nothing (there is nothing a repair could bring back).
  const TMyContaner* newest = Store->Last();
  std::vector<std::string> lost;
  for (const std::string& name : historyMissing_) {
    const std::int32_t v = HistoryLineVersion(name);
    if (newest && v > 0 && v < newest->Version && name == std::to_string(v) + ".dat")
      lost.push_back(".Pelto/Objects/" + name);
    else
      found.push_back(Format("it lists '%s', which is not in Objects", Printable(name).c_str()));
  }
  if (!lost.empty()) {
    std::string names;
    for (std::size_t i = 0; i < lost.size(); ++i)
      names += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    Problems.push_back(TRepositoryProblem{
        TProblemKind::LostVersions,
        Format("%s, listed in History.txt, %s gone", names.c_str(),
               lost.size() == 1 ? "is" : "are"),
        "what later versions inherit from it cannot be read: restore it from a backup if there "
        "is one ('pelto-cli verify' names what is lost)",
        false});
  }
  // A container that History.txt does not list is a version it lost: a
  // commit would take its number and write over it. The one a journal
  // says an interrupted commit made (and recovery takes away) is not.
  std::vector<std::int32_t> unlisted;
  try {
    // Listed when the versions were registered; listed now if it could not
    // be then.
    const std::vector<std::string> names = Store->ObjectsListing()
                                               ? std::vector<std::string>()
                                               : platform::ListNames(Store->ObjectsDir());
    for (const std::string& name : Store->ObjectsListing() ? *Store->ObjectsListing() : names) {
      const std::int32_t v = HistoryLineVersion(name);
      if (v < 1 || name != std::to_string(v) + ".dat" || Store->FindContainer(v)) continue;
      if (pending_ && recovery_.RemoveCreated &&
          std::ranges::any_of(pending_->Creates, [&](const TJournal::TCreated& c) {
            return SameText(c.File, "Objects\\" + name);
          }))
        continue;
      if (HeldVersion(Store->ObjectsDir() + name) == v) unlisted.push_back(v);
    }
  } catch (const EFileError&) {
    // Objects cannot be listed: a commit still never writes over a file.
  }
  std::sort(unlisted.begin(), unlisted.end());
  if (!unlisted.empty()) {
    std::string names;
    constexpr std::size_t kNamed = 5;
    for (std::size_t i = 0; i < std::min(unlisted.size(), kNamed); ++i)
      names += (i ? ", " : "") + std::to_string(unlisted[i]) + ".dat";
    if (unlisted.size() > kNamed) names += Format(" and %zu more", unlisted.size() - kNamed);
    found.push_back(Format("it does not list %s of Objects", names.c_str()));
  }
  if (found.empty()) return;
  std::string what = "History.txt is damaged: ";
  constexpr std::size_t kTold = 4;
  for (std::size_t i = 0; i < std::min(found.size(), kTold); ++i)
    what += (i ? "; " : "") + found[i];
  if (found.size() > kTold) what += Format("; and %zu more", found.size() - kTold);
  Problems.push_back(TRepositoryProblem{
      TProblemKind::DamagedHistory, what,
      "nothing can be committed until 'pelto-cli repair' rebuilds History.txt from the versions "
      "(it keeps the damaged file beside it)",
      true});
}

void TPelto_Engine::RequireIntactHistory() const {
  for (const TRepositoryProblem& p : Problems)
    if (p.RefusesCommits) throw EDamaged(Format("The repository is damaged: %s", p.Remedy.c_str()));
}

std::string TPelto_Engine::AsideName(const std::string& path) {
  const std::string folder = platform::ParentDirectory(path);
  const std::string bare(platform::BaseName(path));
  const auto dot = bare.rfind('.');
  const std::string stem = dot == std::string::npos ? bare : bare.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : bare.substr(dot);
  for (int n = 1;; ++n) {
    const std::string candidate =
        folder + stem + "-damaged" + (n > 1 ? "-" + std::to_string(n) : std::string()) + ext;
    if (!platform::PathExists(candidate)) return candidate;
  }
}

void TPelto_Engine::SetAsideDamagedIndex() {
  if (indexDamage_.empty()) return;
  WriteLock lock(*this);
  const std::string path = IndexFile();
  std::string kept;
  if (platform::PathExists(path)) {
    kept = AsideName(path);
    platform::MovePath(path, kept);
  }
  Remember(path);
  for (TRepositoryProblem& p : Problems)
    if (p.Kind == TProblemKind::IndexSetAside && !kept.empty())
      p.What = Format(
          "Index.dat could not be read (%s); it was kept as .Pelto/%s and nothing "
          "is shown as staged",
          indexDamage_.c_str(), std::string(platform::BaseName(kept)).c_str());
  indexDamage_.clear();
}

void TPelto_Engine::LoadRenames() {
  if (!platform::FileExists(RenameFile)) return;
  Renames.LoadFromFile(RenameFile);
  const std::vector<std::string> conflicts = Renames.Conflicts();
  if (conflicts.empty()) return;
  std::string what = "Rename.txt holds pending renames that cannot all be true: ";
  constexpr std::size_t kTold = 3;
  for (std::size_t i = 0; i < std::min(conflicts.size(), kTold); ++i)
    what += (i ? "; " : "") + conflicts[i];
  if (conflicts.size() > kTold) what += Format("; and %zu more", conflicts.size() - kTold);
  Problems.push_back(TRepositoryProblem{
      TProblemKind::ConflictingRenames, what,
      "staging them is refused until the line of each rename that did not happen is deleted from "
      ".Pelto/Rename.txt (the file it names then shows as missing, or as new)",
      false});
}

void TPelto_Engine::LoadIndex() {
  const std::string path = IndexFile();
  if (!platform::FileExists(path)) return;
  try {
    Index->LoadFromFile(path);
    for (int i = 0; i < Index->Files.Count(); ++i) {
      const TRecordView f = Index->Files.ViewAt(i);
      // A hostile index is refused before anything acts on its names.
      CheckWorkingName(f.Name);
      if (f.Renamed) CheckWorkingName(f.LinkedFileName);
      // A staged rename's new name keeps its content in the index.
      if (f.Renamed && !f.Deleted) Index->Files[i].ForceContents = true;
    }
  } catch (const EDamaged& e) {
    // Nothing is taken from it, and nothing is lost either: the file is
    // kept aside, and the working copy shows as with nothing staged.
    Index = std::make_unique<TMyContaner>();
    indexDamage_ = e.what();
    Problems.push_back(TRepositoryProblem{
        TProblemKind::IndexSetAside,
        Format("Index.dat could not be read (%s); nothing is shown as staged, and it is kept "
               "aside before anything is staged again",
               e.what()),
        "stage the changes again; the damaged file may be deleted once nothing in it is needed",
        false});
  }
}

void TPelto_Engine::SaveIndex() {
  SaveIndexFrom(*Index);
}

void TPelto_Engine::SaveIndexFrom(TMyContaner& index, TProgress& progress) {
  WriteLock lock(*this);
  SetAsideDamagedIndex();
  // A staged rename's new-name record links to the old name's version, so
  // the writer would leave its content out; that flag is not stored, and a
  // snapshot read back and written again would lose the renamed file's bytes.
  for (TMyFile& f : index.Files)
    if (f.Renamed && !f.Deleted) f.ForceContents = true;
  index.SortFiles();
  const std::string path = IndexFile();
  platform::AtomicFile out(path);
  const std::vector<TMyContaner::TWrittenBlock> blocks = index.WriteTo(out, &progress);
  // Compressing may take long: the index replaced is the one read.
  CheckUnchanged(path);
  out.Commit();
  index.HoldFrom(path, blocks);
  Remember(path);
  if (statCacheWaiting_) WriteStatCache();
}

void TPelto_Engine::DeleteIndex() {
  WriteLock lock(*this);
  SetAsideDamagedIndex();
  CheckUnchanged(IndexFile());
  platform::RemoveFile(IndexFile());
  Remember(IndexFile());
}

void TPelto_Engine::SaveHistory() {
  WriteLock lock(*this);
  CheckUnchanged(HistoryFile);
  History.SaveToFile(HistoryFile);
  Remember(HistoryFile);
}

void TPelto_Engine::SaveRenames() {
  SaveRenamesFrom(Renames);
}

void TPelto_Engine::SaveRenamesFrom(const TMyRenameData& renames) {
  if (renames.Empty() && !platform::PathExists(RenameFile)) return;
  WriteLock lock(*this);
  CheckUnchanged(RenameFile);
  if (renames.Empty())
    platform::RemoveFile(RenameFile);
  else
    renames.SaveToFile(RenameFile);
  Remember(RenameFile);
}

void TPelto_Engine::SaveIgnoreListWith(std::span<const std::string> names) {
  TPelto_IgonreList next(this);
  next.Assign(IgnoreList.Entries());
  for (const std::string& name : names) next.Add(name);
  WriteLock lock(*this);
  CheckUnchanged(IgnoreFile);
  WriteTextLines(IgnoreFile, next.Entries());
  Remember(IgnoreFile);
  for (const std::string& name : names) IgnoreList.Add(name);
}

std::vector<std::string> TPelto_Engine::SaveIgnoreListWithout(std::span<const std::string> names) {
  TPelto_IgonreList next(this);
  next.Assign(IgnoreList.Entries());
  std::vector<std::string> taken;
  for (const std::string& entry : IgnoreList.Entries())
    for (const std::string& name : names)
      if (SameText(entry, name) && next.Remove(entry)) taken.push_back(entry);
  if (taken.empty()) return taken;
  WriteLock lock(*this);
  WriteTextLines(IgnoreFile, next.Entries());
  Remember(IgnoreFile);
  IgnoreList.Assign(next.Entries());
  return taken;
}

// ---- one writer at a time ----------------------------------------------------------

TPelto_Engine::WriteLock::WriteLock(TPelto_Engine& engine)
    : WriteLock(engine, platform::DefaultLockWait()) {}

TPelto_Engine::WriteLock::WriteLock(TPelto_Engine& engine, std::chrono::milliseconds wait)
    : engine_(engine) {
  if (engine_.lockDepth_ > 0) {
    ++engine_.lockDepth_;
    return;
  }
  const std::string repo = engine_.RepositoryDir();
  if (engine_.ReadOnly())
    throw ERefused(Format("The repository is read-only: %s cannot be written by this user",
                          (engine_.RootDir + kRepositoryFolder).c_str()));
  platform::CreateDirectories(repo);
  engine_.lock_ = std::make_unique<platform::LockFile>(engine_.RepositoryDir() + "Lock",
                                                       platform::LockMode::Exclusive, wait);
  ++engine_.lockDepth_;
  try {
    engine_.CheckNotStale();
    engine_.RemoveLeftovers();
    // A write of this engine's whose tidying did not reach the disk is
    // finished before anything else is written.
    engine_.FinishJournal();
  } catch (...) {
    --engine_.lockDepth_;
    engine_.lock_.reset();
    throw;
  }
}

TPelto_Engine::WriteLock::~WriteLock() {
  if (--engine_.lockDepth_ == 0) engine_.lock_.reset();
}

void TPelto_Engine::RemoveLeftovers() const noexcept {
  platform::RemoveTemporaryFiles(RepositoryDir());
  platform::RemoveTemporaryFiles(Store->ObjectsDir());
  platform::RemoveTemporaryFiles(WorkingTempDir(), true);
}

std::string TPelto_Engine::WorkingTempDir() const {
  return RepositoryDir() + "Temp" + platform::kHostSeparator;
}

void TPelto_Engine::WriteWorkingFile(const std::string& path, std::string_view content) {
  WriteLock lock(*this);
  platform::CreateDirectories(WorkingTempDir());
  // A write that fails leaves no folders it made.
  const auto made = platform::CreateDirectoriesReporting(platform::ParentDirectory(path));
  try {
    platform::AtomicFile out(path, WorkingTempDir());
    out.Write(content);
    out.Commit();
  } catch (...) {
    platform::RemoveEmptyDirectories(made);
    throw;
  }
}

TPelto_Engine::Fingerprint TPelto_Engine::Take(const std::string& path) {
  Fingerprint f;
  if (const auto info = platform::StatPath(path)) {
    f.Exists = true;
    f.Identity = info->Identity;
    f.Size = info->Size;
    f.Written = info->LastWriteTime;
  }
  return f;
}

std::vector<std::string> TPelto_Engine::WatchedFiles() const {
  return {HistoryFile, IndexFile(), RenameFile, IgnoreFile};
}

void TPelto_Engine::RememberFiles() {
  for (const std::string& path : WatchedFiles()) Remember(path);
}

void TPelto_Engine::Remember(const std::string& path) {
  if (!path.empty()) seen_[path] = Take(path);
}

void TPelto_Engine::CheckNotStale() const {
  for (const auto& [path, was] : seen_) CheckUnchanged(path);
}

bool TPelto_Engine::Stale() const {
  for (const auto& [path, was] : seen_)
    if (Take(path) != was) return true;
  return false;
}

std::vector<std::uint64_t> TPelto_Engine::ScanStamp() const {
  std::vector<std::uint64_t> stamp;
  const TMyContaner* newest = Store ? Store->Last() : nullptr;
  for (const std::string& path : {HistoryFile, RenameFile, IgnoreFile,
                                  newest ? Store->VersionFile(newest->Version) : std::string()}) {
    const Fingerprint f = path.empty() ? Fingerprint() : Take(path);
    stamp.insert(stamp.end(),
                 {f.Exists, f.Identity, f.Size, static_cast<std::uint64_t>(f.Written)});
  }
  return stamp;
}

void TPelto_Engine::CheckUnchanged(const std::string& path) const {
  const auto it = seen_.find(path);
  if (it == seen_.end() || Take(path) == it->second) return;
  throw EStaleError(
      Format("The repository was changed by another process since it was read (%s): rescan and try "
             "again",
             std::string(platform::BaseName(path)).c_str()));
}

namespace {

// The cache's record for an inherited record: the cache copies the newest
// version or one before, and a record there with the same LinkVersion is
// held by the same container, so it has the same content. Its digest is
// that content's: the rebuild takes it from the holding record.
// `hint`, when given, as TMyFileList::PositionOf takes it (names asked in
// about the cache's order are found without building its name index).
int CachedPosition(TPelto_Cache& cache, std::string_view name, std::int32_t linkVersion,
                   int* hint = nullptr) {
  const TMyFileList& files = cache.Files();
  const int at = hint ? files.PositionOf(name, hint) : files.PositionOf(name);
  if (at < 0) return -1;
  const TRecordView v = files.ViewAt(at);
  return v.LinkVersion == linkVersion && !v.Deleted ? at : -1;
}

}  // namespace

int TPelto_Engine::CachePosition(std::string_view name, std::int32_t linkVersion) {
  if (cacheDamaged_) return -1;
  try {
    return CachedPosition(*Cache, name, linkVersion);
  } catch (const EPeltoError& e) {
    // Only a copy of what the store holds: the store answers instead, more
    // slowly, until the cache is rebuilt.
    cacheDamaged_ = true;
    CacheWarning = Format("%s; rebuilding the cache repairs it", e.what());
    return -1;
  }
}

void TPelto_Engine::CheckCacheIntact() const {
  if (!cacheDamaged_ && Cache && Cache->Torn())
    throw EStaleError(Format("File \"%s\" changed while it was read", CacheFile.c_str()));
}

bool TPelto_Engine::SetAsideTornCache() {
  if (cacheDamaged_ || !Cache || !Cache->Torn()) return false;
  // Only a copy of what the store holds, cut short by another program:
  // it counts as absent, and the store answers.
  cacheDamaged_ = true;
  CacheWarning = Format("File \"%s\" changed while it was read; the versions answer instead",
                        CacheFile.c_str());
  return true;
}

bool TPelto_Engine::ReadContent(TMyFile& file, bool fromCache) {
  const TMyContaner* owner = file.Container();
  if (!owner || owner->Version <= file.LinkVersion) return true;
  // The cache's records are read in place: a scan of many changed files
  // makes none of them.
  if (fromCache) {
    if (const int at = CachePosition(file.FileName(), file.LinkVersion); at >= 0) {
      file.Content = Cache->Files().ContentAt(at);
      return true;
    }
  }
  TMyContaner* source = Store->LoadedContainer(file.LinkVersion);
  if (!source) return false;
  const TMyFile* found = source->Files.Find(file.FileName());
  if (!found) return false;
  file.Content = found->Content;
  return true;
}

TContent TPelto_Engine::ResolvedContent(const TMyContaner& container, int position) {
  const TRecordView v = container.Files.ViewAt(position);
  if (container.Version <= v.LinkVersion) return container.Files.ContentAt(position);
  if (const int at = CachePosition(v.Name, v.LinkVersion); at >= 0)
    return Cache->Files().ContentAt(at);
  const TMyContaner* source = Store->LoadedContainer(v.LinkVersion);
  const int found = source ? source->Files.PositionOf(v.Name) : -1;
  return found >= 0 ? source->Files.ContentAt(found) : TContent();
}

TDigest TPelto_Engine::ResolveDigest(std::string_view name, std::int32_t linkVersion,
                                     std::int32_t containerVersion, const TDigest& own) {
  if (containerVersion <= linkVersion) return own;
  if (const int at = CachePosition(name, linkVersion); at >= 0)
    return Cache->Files().ViewAt(at).Digest;
  try {
    const TMyContaner* source = Store->LoadedContainer(linkVersion);
    const int at = source ? source->Files.PositionOf(name) : -1;
    if (at >= 0) return source->Files.ViewAt(at).Digest;
  } catch (const EDamaged&) {
    // A damaged holder says nothing; reading the content says why.
  }
  // Out of reach: the record's own word is all there is.
  return own;
}

TDigest TPelto_Engine::ResolvedDigest(const TMyFile& file) {
  const TMyContaner* owner = file.Container();
  if (!owner) return file.Digest;
  return ResolveDigest(file.FileName(), file.LinkVersion, owner->Version, file.Digest);
}

TDigest TPelto_Engine::ResolvedDigest(const TMyContaner& container, int position) {
  const TRecordView v = container.Files.ViewAt(position);
  return ResolveDigest(v.Name, v.LinkVersion, container.Version, v.Digest);
}

void TPelto_Engine::ResetCache() {
  Cache = std::make_unique<TPelto_Cache>();
}

void TPelto_Engine::LoadCache() {
  ResetCache();
  if (!platform::FileExists(CacheFile)) {
    if (!repair_) {
      Cache = BuildCache(nullptr, NoProgress());
      return;
    }
    try {
      RebuildCache(std::chrono::milliseconds(0), NoProgress());
    } catch (const EFileError&) {
      // Another process writes (EBusyError), or the disk refuses: the
      // cache serves this engine only.
      Cache = BuildCache(nullptr, NoProgress());
    } catch (const EStaleError&) {
      Cache = BuildCache(nullptr, NoProgress());
    } catch (const ERefused&) {
      Cache = BuildCache(nullptr, NoProgress());  // read-only: looking writes nothing
    }
    return;
  }
  Cache->LoadLater(CacheFile);
}

void TPelto_Engine::RebuildCache(TProgress& progress) {
  RebuildCache(platform::DefaultLockWait(), progress);
}

void TPelto_Engine::RebuildCache(std::chrono::milliseconds wait, TProgress& progress) {
  if (!Store->Last()) {
    ResetCache();  // no version: nothing to copy, nothing written
    return;
  }
  WriteLock lock(*this, wait);
  // What was read of the versions and the index so far (a commit reads
  // every record of both) is read again only where the copy needs it.
  for (const TMyContaner& c : Store->Containers)
    if (c.Loaded) c.Files.ReleasePages();
  if (Index) Index->Files.ReleasePages();
  std::unique_ptr<TPelto_Cache> kept = std::move(Cache);
  try {
    Cache = BuildCache(kept.get(), progress);
  } catch (...) {
    Cache = std::move(kept);
    throw;
  }
  try {
    Cache->SaveToFile(CacheFile);
  } catch (const EPeltoError&) {
    // The file left may copy a version since rewritten (a change of the
    // last commit, an edit of history): gone, it is built again at the next
    // load. Until then the versions answer.
    ResetCache();
    try {
      platform::RemoveFile(CacheFile);
    } catch (const EPeltoError&) {
      // Refused too: the error below says what went wrong first.
    }
    throw;
  }
}

std::unique_ptr<TPelto_Cache> TPelto_Engine::BuildCache(TPelto_Cache* previous,
                                                        TProgress& progress) {
  auto cache = std::make_unique<TPelto_Cache>();
  TMyContaner* last = Store->Last();
  if (!last) return cache;
  try {
    if (previous) previous->Files();
  } catch (const EPeltoError&) {
    previous = nullptr;  // damaged: what this rebuild repairs
  }
  cache->Assign(*last);
  TMyFileList& files = cache->Files();
  progress.Begin("Rebuilding the cache", static_cast<std::uint64_t>(files.Count()), 0);
  // Taking a content from the replaced cache reads its block's length, a
  // page of that file for every record: those pages are let go a run of
  // blocks at a time, so that the rebuild does not hold the whole file.
  // No record of either is made: the copy refers to the contents where
  // they lie.
  TStoredPages looked(kCopyRun);
  int previousHint = 0;
  for (int i = 0; i < files.Count(); ++i) {
    progress.CheckCancelled();
    progress.Advance(1, 0);
    const TRecordView v = files.ViewAt(i);
    // A content of the newest version came with the copy of its record.
    if (last->Version <= v.LinkVersion) continue;
    // The replaced cache already holds most inherited contents; taking them
    // from it spares reading (and inflating) older containers.
    if (const int at =
            previous ? CachedPosition(*previous, v.Name, v.LinkVersion, &previousHint) : -1;
        at >= 0) {
      const TContent known = previous->Files().ContentAt(at);
      looked.Used(known);
      if (!known.Empty() || IsZeroDigest(previous->Files().KeyAt(at).Digest)) {
        files.HoldContentOf(i, previous->Files(), at);
        continue;
      }
    }
    // The content and its digest come from the record that holds them: a
    // carried record that says otherwise (a repository written by another
    // program) does not hide a change from the scan.
    const TMyContaner* source = Store->LoadedContainer(v.LinkVersion);
    int sourceHint = 0;
    const int holder = source ? source->Files.PositionOf(v.Name, &sourceHint) : -1;
    // What was read of it to find the record (its table, the block's
    // length) goes at once: most such containers give one content.
    if (source) source->Files.ReleasePages();
    if (holder >= 0) {
      files.HoldContentOf(i, source->Files, holder);
      continue;
    }
    // Without its holder the content is out of reach: the cache keeps the
    // record's own digest, which an empty content does not match, so that
    // nothing takes the empty content for the committed one.
    TMyFile& c = files[i];
    c.Content = TContent();
    c.ForceContents = true;
  }
  if (previous) previous->Files().ReleasePages();
  return cache;
}

void TPelto_Engine::MergeSnapshots(TMyContaner& target, const TMyContaner& older,
                                   const TMyContaner& newer) {
  target.Files.Clear();
  for (const TMyContaner* source : {&older, &newer}) {
    for (const TMyFile& r : source->Files) {
      TMyFile* t = target.Files.Find(r.FileName());
      if (!t) {
        if (source->Version == 0 || source->Version == r.LinkVersion)
          target.Files.AddCopy(r).Content = r.Content;
      } else if (source->Version == 0 || r.LinkVersion > t->LinkVersion) {
        // A staged record is newer than anything committed, whatever its
        // LinkVersion says (0, or the base version of a staged rename). Over
        // a file that the newest version changed, it keeps that change's
        // count and kind: the changed version still changes the file once.
        const bool keepCount = source->Version == 0 && !r.Deleted && !r.Renamed && t->Revision != 0;
        const std::int32_t revision = t->Revision;
        const std::uint8_t kind = t->ChangeKind;
        r.AssignTo(*t);
        t->Content = r.Content;
        if (keepCount) {
          t->Revision = revision;
          t->ChangeKind = kind;
        }
      }
    }
  }
  target.Owner = nullptr;  // the engine's: no file of its own
  target.Version = 0;
  target.Comment = older.Comment;
  target.SortFiles();
}

TMyFile* TPelto_Engine::FindPreviousRecord(const TMyFile& file) {
  if (file.LinkVersion <= 1) return nullptr;
  TMyContaner* previous = Store->LoadedContainer(file.LinkVersion - 1);
  return previous ? previous->Files.Find(file.FileName()) : nullptr;
}

}  // namespace pelto
