#include "engine/uPeltoEngine.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Lock.h"
#include "platform/Paths.h"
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
  }
  // ...and finished on disk when the writer lock can be had.
  FinishJournalIfAlone();
  if (loadCache) LoadCache();
  StatCache.LoadLater(StatFile);
}

void TPelto_Engine::SaveStatCache() {
  if (!StatCache.Changed()) return;
  StatCache.Commit();
  if (!platform::DirectoryExists(RepositoryDir())) return;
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
}

void TPelto_Engine::LoadIgnoreList() {
  if (platform::FileExists(IgnoreFile)) IgnoreList.Assign(ReadTextLines(IgnoreFile));
}

void TPelto_Engine::AddToIgnore(std::string_view name) {
  IgnoreList.Add(name);
}

void TPelto_Engine::SaveIgnoreList() {
  WriteLock lock(*this);
  WriteTextLines(IgnoreFile, IgnoreList.Entries());
  Remember(IgnoreFile);
}

void TPelto_Engine::LoadHistory() {
  if (platform::FileExists(HistoryFile)) History.LoadFromFile(HistoryFile);
  Store->Load(History.Names());
}

void TPelto_Engine::LoadRenames() {
  if (platform::FileExists(RenameFile)) Renames.LoadFromFile(RenameFile);
}

void TPelto_Engine::LoadIndex() {
  const std::string path = IndexFile();
  if (!platform::FileExists(path)) return;
  Index->LoadFromFile(path);
  for (int i = 0; i < Index->Files.Count(); ++i) {
    const TRecordView f = Index->Files.ViewAt(i);
    // Refuse a hostile index before anything acts on its names.
    CheckWorkingName(f.Name);
    if (f.Renamed) CheckWorkingName(f.LinkedFileName);
    // A staged rename's new name keeps its content in the index.
    if (f.Renamed && !f.Deleted) Index->Files[i].ForceContents = true;
  }
}

void TPelto_Engine::SaveIndex() {
  SaveIndexFrom(*Index);
}

void TPelto_Engine::SaveIndexFrom(TMyContaner& index, TProgress& progress) {
  WriteLock lock(*this);
  // A staged rename's new-name record links to the old name's version, so
  // the writer would leave its content out; that flag is not stored, and a
  // snapshot read back and written again would lose the renamed file's bytes.
  for (TMyFile& f : index.Files)
    if (f.Renamed && !f.Deleted) f.ForceContents = true;
  index.SortFiles();
  index.SaveToFile(IndexFile(), &progress);
  Remember(IndexFile());
}

void TPelto_Engine::DeleteIndex() {
  WriteLock lock(*this);
  platform::RemoveFile(IndexFile());
  Remember(IndexFile());
}

void TPelto_Engine::SaveHistory() {
  WriteLock lock(*this);
  History.SaveToFile(HistoryFile);
  Remember(HistoryFile);
}

void TPelto_Engine::SaveRenames() {
  SaveRenamesFrom(Renames);
}

void TPelto_Engine::SaveRenamesFrom(const TMyRenameData& renames) {
  if (renames.Empty() && !platform::PathExists(RenameFile)) return;
  WriteLock lock(*this);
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
  platform::CreateDirectories(engine_.RepositoryDir());
  engine_.lock_ = std::make_unique<platform::LockFile>(engine_.RepositoryDir() + "Lock",
                                                       platform::LockMode::Exclusive, wait);
  ++engine_.lockDepth_;
  try {
    engine_.CheckNotStale();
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
  for (const auto& [path, was] : seen_)
    if (!(Take(path) == was))
      throw EStaleError(Format(
          "The repository was changed by another process since it was read (%s): rescan and try "
          "again",
          std::string(platform::BaseName(path)).c_str()));
}

namespace {

// The cache's record for an inherited record: the cache copies the newest
// version or one before, and a record there with the same LinkVersion is
// held by the same container, so it has the same content. Its digest is
// that content's: the rebuild takes it from the holding record.
int CachedPosition(TPelto_Cache& cache, std::string_view name, std::int32_t linkVersion) {
  const TMyFileList& files = cache.Files();
  const int at = files.PositionOf(name);
  if (at < 0) return -1;
  const TRecordView v = files.ViewAt(at);
  return v.LinkVersion == linkVersion && !v.Deleted ? at : -1;
}

const TMyFile* CachedCopy(TPelto_Cache& cache, const TMyFile& file) {
  const int at = CachedPosition(cache, file.FileName(), file.LinkVersion);
  return at < 0 ? nullptr : cache.Files().Items(at);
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

const TMyFile* TPelto_Engine::FromCache(const TMyFile& file) {
  const int at = CachePosition(file.FileName(), file.LinkVersion);
  return at < 0 ? nullptr : Cache->Files().Items(at);
}

bool TPelto_Engine::ReadContent(TMyFile& file, bool fromCache) {
  const TMyContaner* owner = file.Container();
  if (!owner || owner->Version <= file.LinkVersion) return true;
  if (fromCache) {
    if (const TMyFile* cached = FromCache(file)) {
      file.Content = cached->Content;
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
    } catch (const EBusyError&) {
      // Another process writes: the cache serves this engine only.
      Cache = BuildCache(nullptr, NoProgress());
    } catch (const EStaleError&) {
      Cache = BuildCache(nullptr, NoProgress());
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
  std::unique_ptr<TPelto_Cache> kept = std::move(Cache);
  try {
    Cache = BuildCache(kept.get(), progress);
    Cache->SaveToFile(CacheFile);
  } catch (...) {
    Cache = std::move(kept);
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
  for (int i = 0; i < files.Count(); ++i) {
    progress.CheckCancelled();
    TMyFile& c = files[i];
    c.ForceContents = true;
    progress.Advance(1, 0);
    if (last->Version <= c.LinkVersion) {
      c.Content = last->Files[i].Content;
      continue;
    }
    // The replaced cache already holds most inherited contents; taking them
    // from it spares reading (and inflating) older containers.
    const TMyFile* known = previous ? CachedCopy(*previous, c) : nullptr;
    if (known && (!known->Content.Empty() || IsZeroDigest(known->Digest))) {
      c.Content = known->Content;
      c.Digest = known->Digest;
      continue;
    }
    // The content and its digest come from the record that holds them: a
    // carried record that says otherwise (a repository written by another
    // program) does not hide a change from the scan.
    const TMyContaner* source = Store->LoadedContainer(c.LinkVersion);
    const TMyFile* holder = source ? source->Files.Find(c.FileName()) : nullptr;
    // Without its holder the content is out of reach: the cache keeps the
    // record's own digest, which an empty content does not match, so that
    // nothing takes the empty content for the committed one.
    c.Content = holder ? holder->Content : TContent();
    if (holder) c.Digest = holder->Digest;
  }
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
