#include "engine/uPeltoLoader.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Mapping.h"
#include "platform/Time.h"
#include "store/NameOrder.h"
#include "store/Names.h"
#include "store/Parallel.h"
#include "store/TextLines.h"
#include "store/uMyFileTypes.h"

namespace pelto {

// One working file on its way to a row. The scan decides what each file
// needs in enumeration order, reads and hashes the files on all cores, and
// then builds the rows in enumeration order again, so that the lists come
// out as a one-by-one scan would make them. A job is small: a scan of many
// clean files holds little more than the enumeration itself.
struct TPeltoEngine_Loader::Job {
  enum Kind : std::uint8_t { kSkip, kStagedDeleted, kStaged, kNew, kBase };
  TFileObject* File = nullptr;
  // The staged record's position: made only while its rows are (a scan of
  // many staged files holds no record object for each).
  std::int32_t S = -1;
  std::int32_t B = -1;       // kBase: the base record's position
  std::int32_t Known = -1;   // the stat cache's entry, when it holds what this scan found
  std::uint32_t NameAt = 0;  // the relative name, in the scan's names
  std::uint32_t NameLength = 0;
  Kind What = kSkip;
  bool Clean = false;                 // kBase: the working file has the base's content
  bool Read = false;                  // the file is to be read and hashed
  bool Resolved = false;              // BaseDigest holds the base record's resolved digest
  bool BaseDeleted = false;           // kBase: the base record is a deletion
  bool Gone = false;                  // deleted between the listing and the reading
  const TDigest* Recorded = nullptr;  // the stat cache's digest of the file
  // What a file the stat cache does not know clean needs.
  struct Detail {
    TDigest Digest{};  // of the working file, once known
    TDigest BaseDigest{};
    TContent Working;         // kept only where a row needs it
    bool WorkingText = true;  // no NUL byte where the text rule looks (SniffText)
    std::exception_ptr Error;
    // The comparison phase's answer for a text whose digest differs from
    // the one it is compared with: whether its lines differ too.
    bool Compared = false;
    bool Differs = false;
  };
  std::unique_ptr<Detail> More;
  Detail& D() {
    if (!More) More = std::make_unique<Detail>();
    return *More;
  }
};

std::string_view TPeltoEngine_Loader::NameOf(const Job& job, const std::string& names) {
  return std::string_view(names).substr(job.NameAt, job.NameLength);
}

TPeltoEngine_Loader::TPeltoEngine_Loader(TPelto_Engine& engine) : Engine(engine) {
  Clear();
}

TPeltoEngine_Loader::~TPeltoEngine_Loader() {
  Clear();
}

void TPeltoEngine_Loader::Clear() {
  ownedSnapshot_.reset();
  StagedSnapshot = nullptr;
  Base = nullptr;
  BasePrevious = nullptr;
  Staged.Clear();
  Unstaged.Clear();
  IgnorePatterns.Clear();
  IgnorePatterns.Add(".Pelto");
  WorkTree.reset();
  Warnings.clear();
  Ignored.Clear();
}

namespace {

void LoadPatterns(TFileIgnoreList& patterns, const std::string& ignoreFile) {
  if (platform::FileExists(ignoreFile)) patterns.LoadFromFile(ignoreFile);
}

std::vector<std::string> PatternTexts(const TFileIgnoreList& patterns) {
  std::vector<std::string> texts;
  for (const TFileIgnoreObject& p : patterns) texts.push_back(p.Pattern);
  return texts;
}

}  // namespace

TWorkTreeListing TPeltoEngine_Loader::ListAhead(std::string_view dir) {
  TWorkTreeListing ahead;
  try {
    const TPelto_Engine probe(dir);  // finds the root; reads nothing
    TFileIgnoreList patterns;
    patterns.Add(".Pelto");
    LoadPatterns(patterns, probe.IgnoreFile);
    ahead.Root = probe.RootDir;
    ahead.Patterns = PatternTexts(patterns);
    ahead.Tree = TFolderObject::Enumerate(ahead.Root.substr(0, ahead.Root.size() - 1), "*.*", true,
                                          &patterns, &ahead.Warnings, &ahead.Unreadable);
  } catch (...) {
    ahead.Tree.reset();  // the scan lists again and says what is wrong
  }
  return ahead;
}

void TPeltoEngine_Loader::Open(const TMyContaner* preserved, bool changingLastCommit) {
  Clear();
  LoadPatterns(IgnorePatterns, Engine.IgnoreFile);
  ChangingLastCommit = changingLastCommit;
  Base = Engine.Store->Last();
  if (!ChangingLastCommit || !Base) {
    BasePrevious = nullptr;
    StagedSnapshot = Engine.Index.get();
    return;
  }
  TMyContaner* newest = Base;
  BasePrevious = Engine.Store->Containers.Previous(*newest);
  if (BasePrevious && !BasePrevious->Loaded) Engine.Store->LoadContainer(*BasePrevious);
  ownedSnapshot_ = std::make_unique<TMyContaner>(newest->Owner);
  Engine.MergeSnapshots(*ownedSnapshot_, *newest, *Engine.Index);
  Base = BasePrevious;
  if (preserved) {
    auto merged = std::make_unique<TMyContaner>(newest->Owner);
    Engine.MergeSnapshots(*merged, *ownedSnapshot_, *preserved);
    ownedSnapshot_ = std::move(merged);
  }
  StagedSnapshot = ownedSnapshot_.get();
}

void TPeltoEngine_Loader::Scan(TProgress& progress, std::span<const std::string> only) {
  ScanListed(progress, only, nullptr);
}

void TPeltoEngine_Loader::Scan(TProgress& progress, TWorkTreeListing&& ahead) {
  const bool usable = ahead.Tree && !Engine.JournalFoundAtLoad() && ahead.Root == Engine.RootDir &&
                      ahead.Patterns == PatternTexts(IgnorePatterns);
  ScanListed(progress, {}, usable ? &ahead : nullptr);
}

void TPeltoEngine_Loader::ReadAhead() {
  Engine.StatCache.LoadDeferred();
}

void TPeltoEngine_Loader::ScanListed(TProgress& progress, std::span<const std::string> only,
                                     TWorkTreeListing* ahead) {
  const std::uint64_t torn = platform::TornMappings();
  Engine.StatCache.BeginScan(platform::NowFileTime());
  progress.Begin("Scanning", 0, 0);
  scope_.assign(only.begin(), only.end());
  // Which staged records a working file stands for, as this scan finds them.
  stagedSeen_.assign(static_cast<std::size_t>(StagedSnapshot->Files.Count()), 0);
  baseSeen_.assign(Base ? static_cast<std::size_t>(Base->Files.Count()) : 0, 0);
  const std::string root = Engine.RootDir.substr(0, Engine.RootDir.size() - 1);
  std::vector<TUnreadableFolder> unreadable;
  // The tree first: the renames' files are looked up in it rather than on
  // disk one by one.
  if (ahead) {
    WorkTree = std::move(ahead->Tree);
    std::move(ahead->Warnings.begin(), ahead->Warnings.end(), std::back_inserter(Warnings));
    unreadable = std::move(ahead->Unreadable);
  } else {
    WorkTree =
        scope_.empty()
            ? TFolderObject::Enumerate(root, "*.*", true, &IgnorePatterns, &Warnings, &unreadable)
            : TFolderObject::EnumerateNames(root, scope_, &IgnorePatterns, &Warnings);
  }
  enumerated_.clear();
  enumeratedNames_.clear();
  enumeratedIndexed_ = false;
  progress.CheckCancelled();
  const bool indexChanged = ScanRenames();
  // A folder that cannot be read is skipped when nothing the repository
  // tracks is below it; otherwise its files would show as deleted, and the
  // scan ends instead.
  for (const TUnreadableFolder& u : unreadable) {
    if (TracksBelow(u.Name)) throw EFileError(u.Error);
    Warnings.emplace_back(
        TScanWarningKind::UnreadableFolder,
        Format("%s: skipped, as it holds no committed or staged file", u.Error.c_str()),
        Engine.WorkingPath(u.Name));
  }
  progress.CheckCancelled();
  ScanFolder(*WorkTree, progress);
  FindMissing();
  SortLists(Unstaged);
  SortLists(Staged);
  progress.CheckCancelled();
  // A repository file cut short by another program while the scan read it
  // (the rows may stand on zeros read for its lost bytes): the scan fails,
  // naming it, and writes nothing. (Cache.dat then counts as absent for the
  // scan that runs again: TPelto_Engine::SetAsideTornCache.)
  Engine.CheckCacheIntact();
  Engine.Index->Files.CheckIntact();
  if (Base) Base->Files.CheckIntact();
  platform::CheckNoTornMappingSince(torn);
  if (!Engine.CacheWarning.empty())
    Warnings.emplace_back(TScanWarningKind::DamagedCache, Engine.CacheWarning);
  // Past the last chance to cancel: what the scan learnt is written (of a
  // part of the tree, the stat cache would learn to forget the rest). A
  // repository that cannot be written is only looked at: memory holds it.
  if (!Engine.ReadOnly()) {
    if (renamesChanged_) Engine.SaveRenames();
    if (indexChanged) Engine.SaveIndex();
    if (scope_.empty()) Engine.SaveStatCache();
  }
  stamp_ = Engine.ScanStamp();
}

bool TPeltoEngine_Loader::Current() const {
  return !stamp_.empty() && !Engine.Stale() && Engine.ScanStamp() == stamp_;
}

void TPeltoEngine_Loader::TakeOver(TPeltoEngine_Loader& last) {
  // Every rename's rows were made again by this scan; any other row of a
  // name outside the scope is as the last scan made it.
  auto keeps = [&](const TListItemData& row) {
    return !row.IsRenamePair && !row.RenameLink && !row.RenamedModifiedLink &&
           !InScope(row.FileName);
  };
  for (auto [from, to] : {std::pair{&last.Unstaged, &Unstaged}, std::pair{&last.Staged, &Staged}})
    for (std::unique_ptr<TListItemData>& row : from->ExtractAll())
      if (keeps(*row)) to->Add(std::move(row));
  SortLists(Unstaged);
  SortLists(Staged);

  // The warnings about files and folders outside the scope stand too; those
  // about the repository are this scan's.
  std::vector<TScanWarning> warnings;
  const std::string& root = Engine.RootDir;
  for (TScanWarning& w : last.Warnings) {
    if (w.Path.size() <= root.size() || w.Path.compare(0, root.size(), root) != 0) continue;
    std::string name = w.Path.substr(root.size());
    std::replace(name.begin(), name.end(), '/', '\\');
    if (!InScope(name)) warnings.push_back(std::move(w));
  }
  std::move(Warnings.begin(), Warnings.end(), std::back_inserter(warnings));
  Warnings = std::move(warnings);

  // The tree is the last one with what the scope holds now in place of
  // what it held: what the watcher follows (the folders listed) and what
  // the rows' working files are.
  if (last.WorkTree && WorkTree) {
    Graft(*last.WorkTree, WorkTree.get(), {});
    WorkTree = std::move(last.WorkTree);
  }
  last.Clear();
  scope_.clear();
}

bool TPeltoEngine_Loader::AboveScope(std::string_view folder) const {
  for (const std::string& s : scope_)
    if (s.size() > folder.size() && s[folder.size()] == '\\' &&
        SameText(std::string_view(s).substr(0, folder.size()), folder))
      return true;
  return false;
}

void TPeltoEngine_Loader::Graft(TFolderObject& into, TFolderObject* from, const std::string& path) {
  const auto full = [&](const std::string& name) {
    return path.empty() ? name : path + '\\' + name;
  };
  // What the last listing had of the scope goes.
  for (std::unique_ptr<TFileObject>& f : into.Files.ExtractAll())
    if (!InScope(full(f->Name))) into.Files.Add(std::move(f));
  for (std::unique_ptr<TFolderObject>& f : into.Folders.ExtractAll())
    if (!InScope(full(f->Name))) into.Folders.Add(std::move(f));
  // What this one found comes in; a folder above a name of the scope that
  // both listings have is grafted in turn. (`grafted`: the folders that
  // hold what this listing found.)
  std::vector<const TFolderObject*> grafted;
  if (from) {
    into.CapitalsInNames = into.CapitalsInNames || from->CapitalsInNames;
    for (std::unique_ptr<TFileObject>& f : from->Files.ExtractAll())
      if (InScope(full(f->Name))) {
        f->Parent = &into;
        into.Files.Add(std::move(f));
      }
    for (std::unique_ptr<TFolderObject>& f : from->Folders.ExtractAll()) {
      TFolderObject* same = nullptr;
      if (!InScope(full(f->Name)))
        for (TFolderObject& mine : into.Folders)
          if (mine.Name == f->Name) same = &mine;
      if (same) {
        Graft(*same, f.get(), full(f->Name));
        grafted.push_back(same);
      } else {
        f->Parent = &into;
        grafted.push_back(&into.Folders.Add(std::move(f)));
      }
    }
  }
  // A folder above a name of the scope that is gone now: only what the
  // scope held of it goes.
  for (TFolderObject& mine : into.Folders)
    if (std::find(grafted.begin(), grafted.end(), &mine) == grafted.end() &&
        AboveScope(full(mine.Name)))
      Graft(mine, nullptr, full(mine.Name));
}

const TFileObject* TPeltoEngine_Loader::EnumeratedFile(const std::string& name) {
  if (!WorkTree) return nullptr;
  if (!enumeratedIndexed_) {
    enumeratedIndexed_ = true;
    std::string path;
    const auto index = [&](const auto& self, const TFolderObject& folder) -> void {
      const std::size_t at = path.size();
      for (const TFileObject& file : folder.Files) {
        path.resize(at);
        path += file.Name;
        enumerated_.push_back({enumeratedNames_.size(), path.size(), &file});
        enumeratedNames_ += path;
      }
      for (const TFolderObject& sub : folder.Folders) {
        path.resize(at);
        path += sub.Name;
        path += '\\';
        self(self, sub);
      }
      path.resize(at);
    };
    index(index, *WorkTree);
    enumeratedTable_.Reset(enumerated_.size());
    for (std::size_t i = 0; i < enumerated_.size(); ++i)
      enumeratedTable_.Add(
          NameHash(
              std::string_view(enumeratedNames_).substr(enumerated_[i].At, enumerated_[i].Length)),
          static_cast<std::uint32_t>(i));
  }
  // The exact spelling: the hash only ignores case.
  const std::int64_t at = enumeratedTable_.Find(NameHash(name), [&](std::uint32_t i) {
    const TEnumerated& e = enumerated_[i];
    return std::string_view(enumeratedNames_).substr(e.At, e.Length) == name;
  });
  return at < 0 ? nullptr : enumerated_[static_cast<std::size_t>(at)].File;
}

bool TPeltoEngine_Loader::WorkingFileThere(const std::string& name) {
  return EnumeratedFile(name) || platform::FileExists(Engine.WorkingPath(name));
}

bool TPeltoEngine_Loader::TracksBelow(std::string_view folder) const {
  const std::string prefix = UpperCase(folder) + '\\';
  auto below = [&](std::string_view name) {
    return name.size() > prefix.size() && SameText(name.substr(0, prefix.size()), prefix);
  };
  for (const TMyContaner* c : {Base, StagedSnapshot}) {
    if (!c) continue;
    for (int i = 0; i < c->Files.Count(); ++i)
      if (below(c->Files.NameAt(i)) && (c == StagedSnapshot || !c->Files.KeyAt(i).Deleted))
        return true;
  }
  for (const TMyRenameItem& r : Engine.Renames)
    if (below(r.NewName)) return true;
  return false;
}

bool TPeltoEngine_Loader::InScope(std::string_view name) const {
  if (scope_.empty()) return true;
  for (const std::string& s : scope_)
    if (SameText(name.substr(0, s.size()), s) &&
        (name.size() == s.size() || name[s.size()] == '\\'))
      return true;
  return false;
}

bool TPeltoEngine_Loader::Classify(Job& job, std::string_view name, Hints& hints,
                                   bool mayIndex) const {
  const TMyFileList& staged = StagedSnapshot->Files;
  job.B = -1;
  const auto position = [&](const TMyFileList& list, int* hint, bool sorted) {
    return mayIndex ? list.PositionOf(name, hint) : list.PositionWithoutIndex(name, hint, sorted);
  };
  job.S = position(staged, &hints.Staged, hints.StagedSorted);
  if (job.S == TMyFileList::kUnknown) return false;
  if (const TRecordView s = job.S >= 0 ? staged.ViewAt(job.S) : TRecordView();
      job.S >= 0 && !s.Renamed) {
    job.What = s.Deleted ? Job::kStagedDeleted : Job::kStaged;
    job.Read = job.What == Job::kStaged;
  } else if (Engine.IgnoreList.Contains(name) || Engine.Renames.FindByNew(name)) {
    job.What = Job::kSkip;
  } else {
    job.B = Base ? position(Base->Files, &hints.Base, false) : -1;
    if (job.B == TMyFileList::kUnknown) return false;
    job.What = job.B >= 0 ? Job::kBase : Job::kNew;
    job.Read = true;
  }
  return true;
}

void TPeltoEngine_Loader::Prepare(TFolderObject& folder, std::string& path, std::deque<Job>& jobs,
                                  std::string& names,
                                  std::unordered_map<std::string, std::size_t>* byName) {
  const std::size_t folderLength = path.size();
  Hints hints;
  for (TFileObject& file : folder.Files) {
    Job job;
    job.File = &file;
    path.resize(folderLength);
    path += file.Name;
    const std::string& name = path;
    job.NameAt = static_cast<std::uint32_t>(names.size());
    job.NameLength = static_cast<std::uint32_t>(name.size());
    names += name;
    // The repository tells names apart ignoring letter case: of two files
    // whose names differ in case only, one can be kept. The one the
    // repository knows by its exact name stays, else the first. (Without
    // such names, jobs are classified afterwards, on all cores.)
    if (byName) {
      Classify(job, name, hints, true);
      auto [it, fresh] = byName->emplace(UpperCase(name), jobs.size());
      if (!fresh) {
        Job& first = jobs[it->second];
        const std::string firstName(NameOf(first, names));
        const std::string_view known = job.S >= 0   ? StagedSnapshot->Files.NameAt(job.S)
                                       : job.B >= 0 ? Base->Files.NameAt(job.B)
                                                    : std::string_view();
        const bool replaces = !known.empty() && known == name && known != firstName;
        Job& dropped = replaces ? first : job;
        Warnings.emplace_back(
            TScanWarningKind::CaseClash,
            Format("Skipped \"%s\": its name differs only in letter case from \"%s\", which the "
                   "repository cannot tell apart",
                   SlashedName(replaces ? firstName : name).c_str(),
                   SlashedName(replaces ? name : firstName).c_str()),
            Engine.WorkingPath(name));
        dropped.What = Job::kSkip;
        dropped.Read = false;
        if (replaces) it->second = jobs.size();
      }
    }
    jobs.push_back(std::move(job));
  }
  for (TFolderObject& sub : folder.Folders) {
    path.resize(folderLength);
    path += sub.Name;
    path += '\\';
    Prepare(sub, path, jobs, names, byName);
  }
  path.resize(folderLength);
}

void TPeltoEngine_Loader::Look(Job& job, std::string_view name, std::size_t* hint) const {
  if (job.What != Job::kBase) {
    // A new or staged file unchanged since a scan that hashed it: its
    // digest is known without reading it.
    job.Recorded = Engine.StatCache.Lookup(name, *job.File, 0, {}, hint).Digest;
    return;
  }
  // A file of the base, unchanged since a scan that found it equal to this
  // very base record: clean without being read, and without resolving the
  // record's content.
  const TRecordKey b = Base->Files.KeyAt(job.B);
  job.BaseDeleted = b.Deleted;
  const TPelto_StatCache::Hit hit =
      Engine.StatCache.Lookup(name, *job.File, b.LinkVersion, b.Digest, hint);
  if (hit.BaseClean && !b.Deleted) {
    job.Clean = true;
    job.Read = false;
    job.Known = static_cast<std::int32_t>(hit.Position);
    return;
  }
  job.Recorded = b.Deleted ? nullptr : hit.Digest;
}

void TPeltoEngine_Loader::Decide(Job& job, std::string_view name) {
  if (job.Clean) return;
  Job::Detail& d = job.D();
  if (job.What == Job::kBase) {
    d.BaseDigest = Engine.ResolvedDigest(*Base, job.B);
    job.Resolved = true;
  }
  // Unchanged since a scan that knew its digest: compared without reading.
  if (job.Recorded) {
    d.Digest = *job.Recorded;
    job.Clean = job.What == Job::kBase && d.Digest == d.BaseDigest;
    job.Read = false;
    // A staged file with the staged content is no change: its rows need
    // the staged content alone (and its first bytes only for a name the
    // text rule decides by them).
    const bool asStaged = job.What == Job::kStaged &&
                          StagedSnapshot->Files.KeyAt(job.S).Digest == d.Digest &&
                          FileTypes().RuleFor(name) != TTextRule::ByContent;
    if (!job.Clean && !asStaged)
      d.Working = TContent::FromFile(job.File->FullPath(), job.File->Size, d.Digest);
  }
}

// True when no folder holds two entries whose names differ in letter case
// only: then no two paths of the tree do either. A folder whose names hold
// no capital has none; otherwise names are compared by a hash ignoring case
// first, and only names of equal hashes letter by letter.
static bool NoCaseTwins(const TFolderObject& folder) {
  if (!folder.CapitalsInNames) {
    for (const TFolderObject& f : folder.Folders)
      if (!NoCaseTwins(f)) return false;
    return true;
  }
  auto hash = [](std::string_view name) { return NameHash(name); };
  std::vector<std::pair<std::uint64_t, const std::string*>> names;
  names.reserve(static_cast<std::size_t>(folder.Files.Count() + folder.Folders.Count()));
  for (const TFileObject& f : folder.Files) names.emplace_back(hash(f.Name), &f.Name);
  for (const TFolderObject& f : folder.Folders) names.emplace_back(hash(f.Name), &f.Name);
  std::sort(names.begin(), names.end());
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i].first == names[i - 1].first && SameText(*names[i].second, *names[i - 1].second))
      return false;
  for (const TFolderObject& f : folder.Folders)
    if (!NoCaseTwins(f)) return false;
  return true;
}

void TPeltoEngine_Loader::Read(Job& job, const TProgress& progress) {
  // Found by the enumeration, which skips links; read as a working file, so
  // that a link put in its place meanwhile is refused and a file written
  // while it is read is read again, never taken as a mix of old and new.
  // Hashed as it streams by and held by no one: a row that needs the
  // content reads the file again (and finds it changed, should it be).
  const std::string path = job.File->FullPath();
  // The bytes the text rule looks at are looked at as they stream by too.
  platform::FileInfo seen;
  std::optional<TSha256> sha;
  std::uint64_t size = 0;
  bool text = true;
  platform::ReadWorkingFileChunks(
      path,
      [&] {
        sha.emplace();
        size = 0;
        text = true;
      },
      [&](std::string_view chunk) {
        // A large file is not read to its end once the scan is cancelled.
        progress.CheckCancelled();
        sha->Update(chunk);
        if (size < kTextSniffSize) text = text && SniffText(chunk.substr(0, kTextSniffSize - size));
        size += chunk.size();
      },
      &seen);
  // The stat cache records the file as it was when its bytes were read.
  job.File->Size = seen.Size;
  job.File->LastWriteTime = seen.LastWriteTime;
  job.File->ChangeTime = seen.ChangeTime;
  job.File->Identity = seen.Identity;
  Job::Detail& d = *job.More;
  d.Digest = sha->Final();
  d.WorkingText = text;
  job.Clean = job.What == Job::kBase && d.Digest == d.BaseDigest;
  if (!job.Clean) d.Working = TContent::FromFile(path, size, d.Digest);
}

void TPeltoEngine_Loader::ScanFolder(TFolderObject& folder) {
  ScanFolder(folder, NoProgress());
}

void TPeltoEngine_Loader::ScanFolder(TFolderObject& folder, TProgress& progress) {
  if (Base && baseSeen_.size() != static_cast<std::size_t>(Base->Files.Count()))
    baseSeen_.assign(static_cast<std::size_t>(Base->Files.Count()), 0);
  // A deque: the jobs are let go a block at a time as the rows are made.
  std::deque<Job> jobs;
  std::string names, path;
  if (folder.Parent) path = folder.RelativePath() + '\\';
  std::unordered_map<std::string, std::size_t> byName;
  // Room for the names at once, by their folders' names and a typical
  // length of a file's own: the names of a large tree are not copied as
  // they grow. (Room not written to costs no memory.)
  const auto room = [](const auto& self, const TFolderObject& f, std::size_t at) -> std::size_t {
    std::size_t bytes = static_cast<std::size_t>(f.Files.Count()) * (at + 32);
    for (const TFolderObject& sub : f.Folders) bytes += self(self, sub, at + sub.Name.size() + 1);
    return bytes;
  };
  names.reserve(room(room, folder, path.size()));
  const bool noTwins = NoCaseTwins(folder);
  Prepare(folder, path, jobs, names, noTwins ? nullptr : &byName);
  byName.clear();
  // What each file is to the staged snapshot and the base, and what the
  // stat cache knows of it, a run of jobs per core. (In a tree with case
  // twins, Prepare classified the jobs as it made them.) A job whose record
  // only a list's index finds is classified afterwards, on this thread: the
  // index is built when first wanted.
  constexpr std::size_t kRun = 1024;
  auto looked = [](const Job& job) {
    return job.What == Job::kBase || job.What == Job::kNew || job.What == Job::kStaged;
  };
  const std::size_t runs = (jobs.size() + kRun - 1) / kRun;
  const bool alone = runs <= 1;  // then run on this thread
  std::vector<std::vector<std::size_t>> later(runs);
  // The staged records are mostly few, and in order: files not staged are
  // then told without an index. (The base's are many, and nearly every file
  // listed is one of them.)
  const bool stagedSorted = noTwins && !alone && StagedSnapshot->Files.SortedByName();
  ParallelFor(runs, [&](std::size_t r) {
    Hints hints;
    hints.StagedSorted = stagedSorted;
    std::size_t hint = 0;
    for (std::size_t i = r * kRun; i < std::min(jobs.size(), (r + 1) * kRun); ++i) {
      Job& job = jobs[i];
      const std::string_view name = NameOf(job, names);
      if (noTwins && !Classify(job, name, hints, alone))
        later[r].push_back(i);
      else if (looked(job))
        Look(job, name, &hint);
    }
  });
  Hints hints;
  for (const std::vector<std::size_t>& run : later)
    for (const std::size_t i : run) {
      Job& job = jobs[i];
      const std::string_view name = NameOf(job, names);
      Classify(job, name, hints, true);
      std::size_t hint = 0;
      if (looked(job)) Look(job, name, &hint);
    }
  for (Job& job : jobs)
    if (looked(job)) Decide(job, NameOf(job, names));
  // A file known by its digest is not read; where the text rule looks at
  // its first bytes, they are read, on all cores.
  std::vector<Job*> sniff;
  for (Job& job : jobs)
    if (job.More && !job.Read && !job.More->Working.Empty() &&
        FileTypes().RuleFor(NameOf(job, names)) == TTextRule::ByContent)
      sniff.push_back(&job);
  ParallelFor(sniff.size(), [&](std::size_t k) {
    Job::Detail& d = *sniff[k]->More;
    try {
      d.WorkingText = SniffText(d.Working);
    } catch (const EPeltoError&) {
      // Gone or changed meanwhile: reading the whole file, when the row is
      // used, says so.
    }
  });

  std::uint64_t files = 0, bytes = 0;
  std::vector<std::size_t> toRead;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    if (job.What == Job::kSkip || job.What == Job::kStagedDeleted) continue;
    ++files;
    bytes += job.File->Size;
    if (job.Read) {
      // The base record's content is resolved here, on this thread: the
      // readers only compare with it.
      Job::Detail& d = jobs[i].D();
      if (job.What == Job::kBase && !job.Resolved) {
        d.BaseDigest = Engine.ResolvedDigest(*Base, job.B);
        jobs[i].Resolved = true;
      }
      toRead.push_back(i);
    }
  }
  progress.Begin("Scanning", files, bytes);
  // A file known without reading it is done all the same.
  progress.Advance(files - toRead.size(), 0);
  ParallelFor(toRead.size(), [&](std::size_t k) {
    Job& job = jobs[toRead[k]];
    progress.CheckCancelled();
    try {
      Read(job, progress);
    } catch (...) {
      // A file deleted between the listing and the reading (a build's
      // temporary file, say) is simply not there; one that is there and
      // cannot be read ends the scan.
      if (platform::PathExists(job.File->FullPath()))
        job.More->Error = std::current_exception();
      else
        job.Gone = true;
    }
    progress.Advance(1, job.File->Size);
  });
  progress.CheckCancelled();
  CompareLines(jobs, names, progress);

  for (Job& job : jobs) {
    if (job.More && job.More->Error) std::rethrow_exception(job.More->Error);
    if (job.What == Job::kSkip || job.Gone) continue;
    const std::string_view name = NameOf(job, names);
    if (job.Known >= 0) {
      Engine.StatCache.Keep(job.Known);
    } else if (job.What == Job::kBase) {
      const TRecordKey b = Base->Files.KeyAt(job.B);
      const TDigest& digest = job.D().Digest;
      // Remembered as equal to the record when the record says so itself.
      const bool clean = job.Clean && !b.Deleted && b.Digest == digest;
      const Job::Detail& d = job.D();
      Engine.StatCache.Record(name, *job.File, digest, clean ? b.LinkVersion : 0,
                              d.Compared ? &d.BaseDigest : nullptr, !d.Differs);
    } else if (job.What == Job::kStaged) {
      const Job::Detail& d = job.D();
      const TDigest staged = StagedSnapshot->Files.KeyAt(job.S).Digest;
      Engine.StatCache.Record(name, *job.File, d.Digest, 0, d.Compared ? &staged : nullptr,
                              !d.Differs);
    } else if (job.What == Job::kNew) {
      Engine.StatCache.Record(name, *job.File, job.D().Digest);
    }
    if (job.What == Job::kBase) baseSeen_[static_cast<std::size_t>(job.B)] = 1;
  }
  // A stat cache this scan found true throughout is read again by the next
  // scan rather than held while the rows are made.
  Engine.StatCache.LetGo();
  // Each row's name is its file's: the names of every job go too.
  std::string().swap(names);

  // The rows of many staged files touch every page of the index (each
  // record, and its content's length): they are let go as the rows are
  // made, and so are the jobs done.
  constexpr int kStagedRun = 1024;
  int staged = 0;
  for (; !jobs.empty(); jobs.pop_front()) {
    Job& job = jobs.front();
    if (job.What == Job::kSkip || job.Gone) continue;
    if (job.What == Job::kBase && job.Clean && !job.BaseDeleted) continue;
    if (job.What == Job::kStaged && ++staged % kStagedRun == 0)
      StagedSnapshot->Files.ReleasePages();
    Place(job, job.File->RelativePath());
  }
  if (staged >= kStagedRun) StagedSnapshot->Files.ReleasePages();
}

bool TPeltoEngine_Loader::StagedIsText(std::string_view name, bool workingText, const TMyFile& base,
                                       const TMyFile& staged, const TDigest& workingDigest) {
  // Looked at besides the working file: the base, unless it is the staged
  // record itself; the staged content, unless it is the working file's.
  return FileTypes().IsText(name, workingText,
                            {&base == &staged ? nullptr : &base.Content,
                             staged.Digest == workingDigest ? nullptr : &staged.Content});
}

bool TPeltoEngine_Loader::KnownLines(Job& job, const TDigest& with) const {
  if (!job.Recorded) return false;
  const std::optional<bool> same = Engine.StatCache.SameLines(job.Recorded, with);
  if (!same) return false;
  job.More->Compared = true;
  job.More->Differs = !*same;
  return true;
}

void TPeltoEngine_Loader::CompareLines(std::deque<Job>& jobs, const std::string& names,
                                       TProgress& progress) {
  // A text whose digest differs from the one it is compared with is a
  // change only when its lines differ too (not its line ends alone). Which
  // texts those are, and what they are compared with, is found here on the
  // engine's thread; the texts are then read side by side on all cores, each
  // pair up to its first difference, and the rows are placed afterwards in
  // enumeration order, as a one-by-one scan would.
  struct Pair {
    Job* For;
    TContent Before;
  };
  std::vector<Pair> pairs;
  std::uint64_t bytes = 0;
  for (Job& job : jobs) {
    if (!job.More || job.More->Error || job.Gone) continue;
    Job::Detail& d = *job.More;
    const std::string_view name = NameOf(job, names);
    if (job.What == Job::kBase && !job.Clean && !job.BaseDeleted) {
      TMyFile& b = Base->Files[job.B];
      if (Base->Version > b.LinkVersion) Engine.ReadContent(b, true);
      if (!FileTypes().IsText(name, d.WorkingText, {&b.Content})) continue;
      if (KnownLines(job, d.BaseDigest)) continue;
      pairs.push_back({&job, b.Content});
    } else if (job.What == Job::kStaged) {
      // Against the staged content, when the file is text as the staged
      // rows decide it and the base (or, without one, the snapshot itself)
      // holds it; none is needed when the staged content has the working
      // file's digest.
      if (StagedSnapshot->Files.KeyAt(job.S).Digest == d.Digest) continue;
      TMyContaner& source = Base ? *Base : *StagedSnapshot;
      const bool made = StagedSnapshot->Files.IsMade(job.S);
      TMyFile& s = StagedSnapshot->Files[job.S];
      TMyFile* b = source.Files.Find(name);
      if (b && source.Version > b->LinkVersion) Engine.ReadContent(*b, true);
      if (b && StagedIsText(name, d.WorkingText, *b, s, d.Digest) &&
          !KnownLines(job, StagedSnapshot->Files.KeyAt(job.S).Digest))
        pairs.push_back({&job, s.Content});
      if (!made) StagedSnapshot->Files.Unmake(job.S);
      if (pairs.empty() || pairs.back().For != &job) continue;
    } else {
      continue;
    }
    bytes += job.File->Size;
  }
  if (pairs.empty()) return;
  progress.Begin("Comparing", pairs.size(), bytes);
  ParallelFor(pairs.size(), [&](std::size_t k) {
    Pair& p = pairs[k];
    Job::Detail& d = *p.For->More;
    progress.CheckCancelled();
    std::uint64_t read = 0;
    try {
      d.Differs = !SameLines(p.Before, d.Working, &progress, &read);
      d.Compared = true;
    } catch (const ECancelled&) {
      throw;
    } catch (...) {
      // Deleted since it was read: not there, as when it goes before;
      // otherwise raised in enumeration order when the rows are placed.
      if (platform::PathExists(p.For->File->FullPath()))
        d.Error = std::current_exception();
      else
        p.For->Gone = true;
    }
    // What a comparison did not need to read counts as done all the same.
    progress.Advance(1, p.For->File->Size - std::min<std::uint64_t>(read, p.For->File->Size));
  });
  progress.CheckCancelled();
}

void TPeltoEngine_Loader::Place(Job& job, const std::string& name) {
  if (job.What == Job::kSkip) return;
  auto row = std::make_unique<TListItemData>();
  row->Owner = job.File;
  TListItemData& r = *row;
  Job::Detail& d = job.D();
  const TContent working = d.Working;

  if (job.What == Job::kStagedDeleted || job.What == Job::kStaged) {
    if (job.What == Job::kStagedDeleted) {
      r.Status = lsMissing;
      // The file is there: this row stands for the staged deletion, and the
      // base record must not give it a second (lsDeleted) row.
      if (const int b = Base ? Base->Files.PositionOf(name) : -1; b >= 0)
        baseSeen_[static_cast<std::size_t>(b)] = 1;
    } else {
      // Made for these rows alone, as the scan reads many staged files.
      const bool made = StagedSnapshot->Files.IsMade(job.S);
      CompareStagedWith(name, StagedSnapshot->Files[job.S], r, Base ? *Base : *StagedSnapshot,
                        working, d.Digest, d.WorkingText,
                        d.Compared ? std::optional<bool>(d.Differs) : std::nullopt);
      if (!made) StagedSnapshot->Files.Unmake(job.S);
    }
    if (stagedSeen_.size() <= static_cast<std::size_t>(job.S))
      stagedSeen_.resize(static_cast<std::size_t>(job.S) + 1, 0);
    stagedSeen_[static_cast<std::size_t>(job.S)] = 1;
    r.SetName(name);
    Staged.Add(std::move(row));
    return;
  }

  if (job.What == Job::kNew) {
    r.IsText = FileTypes().IsText(name, d.WorkingText);
    r.Before.SetFromContent(working);
    r.BeforeDigest = d.Digest;
    r.SetName(name);
    Unstaged.Add(std::move(row));
    return;
  }

  TMyFile& b = Base->Files[job.B];
  // A file that the base has as deleted is back, even when it is empty (a
  // deleted record has the empty content's digest).
  const bool back = b.Deleted;
  if (Base->Version > b.LinkVersion) Engine.ReadContent(b, true);
  r.IsText = FileTypes().IsText(name, d.WorkingText, {&b.Content});
  r.Before.SetFromContent(b.Content);
  r.After.SetFromContent(working);
  r.BeforeDigest = job.Resolved ? d.BaseDigest : r.Before.Content().Sha256();
  r.AfterDigest = d.Digest;
  if (r.DigestsEqual() && !back) return;
  r.Status = lsModified;
  r.SetName(name);
  if (r.IsText) {
    // Whether the lines differ was found by the comparison phase; the
    // blocks are made when the row is shown.
    if (d.Compared)
      r.CompareText(d.Differs);
    else
      r.CompareText();
    if (!r.HasDifferences() && !back) return;
  }
  Unstaged.Add(std::move(row));
}

void TPeltoEngine_Loader::CompareStaged(const std::string& name, TMyFile& s, TListItemData& row,
                                        TMyContaner& baseSource) {
  TContent working(platform::ReadWorkingFile(Engine.WorkingPath(name)));
  const TDigest digest = working.Sha256();
  CompareStagedWith(name, s, row, baseSource, working, digest, SniffText(working), std::nullopt);
}

void TPeltoEngine_Loader::CompareStagedWith(const std::string& name, TMyFile& s, TListItemData& row,
                                            TMyContaner& baseSource, const TContent& working,
                                            const TDigest& workingDigest, bool workingText,
                                            std::optional<bool> linesDiffer) {
  if (auto companion =
          StagedRows(name, s, row, baseSource, working, workingDigest, workingText, linesDiffer))
    Unstaged.Add(std::move(companion));
}

std::unique_ptr<TListItemData> TPeltoEngine_Loader::StagedRows(
    const std::string& name, TMyFile& s, TListItemData& row, TMyContaner& baseSource,
    const TContent& working, const TDigest& workingDigest, std::optional<bool> sniffed,
    std::optional<bool> linesDiffer) {
  const bool workingText = sniffed ? *sniffed : SniffText(working);
  // The companion row holds what changed in the working copy after staging.
  auto companion = std::make_unique<TListItemData>();
  TListItemData& c = *companion;
  c.Owner = row.Owner;
  // The staged content's digest is the record's: what staging computed,
  // so that an unchanged staged file is known without reading either side.
  const TDigest stagedDigest = s.Digest;

  // Without a base the staged record is its own (found without the name
  // index a lookup would build).
  TMyFile* b = s.Owner == &baseSource.Files ? &s : baseSource.Files.Find(name);
  if (b) {
    row.Status = lsModified;
    if (baseSource.Version > b->LinkVersion) Engine.ReadContent(*b, true);
    // One answer for the three versions: the two rows compare alike. (A
    // staged content with the working file's digest is the working file.)
    if (StagedIsText(name, workingText, *b, s, workingDigest)) {
      row.IsText = true;
      row.Before.SetFromContent(b->Content);
      row.After.SetFromContent(s.Content);
      row.BeforeDigest = b == &s ? stagedDigest : Engine.ResolvedDigest(*b);
      row.AfterDigest = stagedDigest;
      row.CompareText();
      c.IsText = true;
      c.Before.Assign(row.After);
      c.After.SetFromContent(working);
      c.BeforeDigest = row.AfterDigest;
      c.AfterDigest = workingDigest;
      if (c.DigestsEqual())
        c.CompareText(false);
      else if (linesDiffer)
        c.CompareText(*linesDiffer);
      else
        c.CompareText();
      c.Status = lsModifiedAfterStaging;
      if (c.HasDifferences()) {
        row.Status = c.Status = b->LinkVersion == 0 ? lsAdded : lsModifiedAfterStaging;
        c.SetName(name);
        return companion;
      } else if (b->LinkVersion == 0) {
        row.Status = lsNew;
      }
    } else {
      // Binary files get the same statuses as text files: without a commit
      // a staged file is new, not modified.
      const bool uncommitted = b->LinkVersion == 0;
      row.Before.SetFromContent(b->Content);
      row.After.SetFromContent(s.Content);
      c.Before.Assign(row.After);
      c.After.SetFromContent(working);
      c.BeforeDigest = stagedDigest;
      c.AfterDigest = workingDigest;
      c.Status = lsModifiedAfterStaging;
      if (uncommitted) row.Status = lsNew;
      if (!c.DigestsEqual()) {
        row.Status = c.Status = uncommitted ? lsAdded : lsModifiedAfterStaging;
        c.SetName(name);
        return companion;
      }
    }
    return nullptr;
  }

  row.Status = lsAdded;
  row.IsText =
      FileTypes().IsText(name, workingText, {s.Digest == workingDigest ? nullptr : &s.Content});
  row.Before.SetFromContent(s.Content);
  row.BeforeDigest = stagedDigest;
  c.IsText = row.IsText;
  c.Before.Assign(row.Before);
  c.After.SetFromContent(working);
  c.BeforeDigest = row.BeforeDigest;
  c.AfterDigest = workingDigest;
  c.Status = lsAdded;
  if (c.IsText) c.CompareText();
  if (c.DigestsEqual()) return nullptr;
  c.SetName(name);
  return companion;
}

void TPeltoEngine_Loader::FindMissing() {
  if (!Base) return;
  baseSeen_.resize(static_cast<std::size_t>(Base->Files.Count()), 0);
  for (int i = 0; i < Base->Files.Count(); ++i) {
    if (baseSeen_[static_cast<std::size_t>(i)]) continue;
    // The name first: a scan of a few names passes over the rest cheaply.
    if (!InScope(Base->Files.NameAt(i)) || Base->Files.KeyAt(i).Deleted) continue;
    const TRecordView r = Base->Files.ViewAt(i);
    if (Engine.IgnoreList.Contains(r.Name)) continue;
    const int sp = StagedSnapshot->Files.PositionOf(r.Name);
    const TRecordView sv = sp >= 0 ? StagedSnapshot->Files.ViewAt(sp) : TRecordView();
    const bool s = sp >= 0;
    if (s && !(sv.Deleted && !sv.Renamed)) continue;
    // A staged deletion whose file is back already has its row.
    if (s && static_cast<std::size_t>(sp) < stagedSeen_.size() &&
        stagedSeen_[static_cast<std::size_t>(sp)])
      continue;
    if (Engine.Renames.FindByNew(r.Name)) continue;
    if (!s && Engine.Renames.FindByOld(r.Name)) continue;
    auto row = std::make_unique<TListItemData>();
    row->SetName(r.Name);
    if (s) {
      row->Status = lsDeleted;
      Staged.Add(std::move(row));
    } else {
      row->Status = lsMissing;
      Unstaged.Add(std::move(row));
    }
  }
}

void TPeltoEngine_Loader::SortLists(TPeltoDataList& list) {
  std::vector<std::unique_ptr<TListItemData>> rows = list.ExtractAll();
  StableSortByName(rows, [](const std::unique_ptr<TListItemData>& r) -> std::string_view {
    return r->FileName;
  });
  list.Reserve(static_cast<int>(rows.size()));
  for (std::unique_ptr<TListItemData>& r : rows) list.Add(std::move(r));
}

}  // namespace pelto
