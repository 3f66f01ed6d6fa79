#include "engine/uPeltoLoader.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "store/Names.h"
#include "store/Parallel.h"
#include "store/uMyFileTypes.h"

namespace pelto {

// One working file on its way to a row. The scan decides what each file
// needs in enumeration order, reads and hashes the files on all cores, and
// then builds the rows in enumeration order again, so that the lists come
// out as a one-by-one scan would make them.
struct TPeltoEngine_Loader::Job {
  enum Kind { kSkip, kStagedDeleted, kStaged, kNew, kBase };
  TFileObject* File = nullptr;
  std::string Name;
  TMyFile* S = nullptr;
  TMyFile* B = nullptr;
  Kind What = kSkip;
  TContent Working;      // kept only where a row needs it
  TDigest Digest{};      // of the working file, once read
  TDigest BaseDigest{};  // kBase: of the content the base record resolves to
  bool Clean = false;    // kBase: the working file has the base's digest
  std::exception_ptr Error;
};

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

void TPeltoEngine_Loader::Open(const TMyContaner* preserved, bool changingLastCommit) {
  Clear();
  if (platform::FileExists(Engine.IgnoreFile)) IgnorePatterns.LoadFromFile(Engine.IgnoreFile);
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

void TPeltoEngine_Loader::Scan(TProgress& progress) {
  Engine.StatCache.BeginScan(platform::NowFileTime());
  progress.Begin("Scanning", 0, 0);
  const bool indexChanged = ScanRenames();
  progress.CheckCancelled();
  WorkTree = TFolderObject::Enumerate(Engine.RootDir.substr(0, Engine.RootDir.size() - 1), "*.*",
                                      true, &IgnorePatterns, &Warnings);
  progress.CheckCancelled();
  ScanFolder(*WorkTree, progress);
  FindMissing();
  SortLists(Unstaged);
  SortLists(Staged);
  progress.CheckCancelled();
  if (!Engine.CacheWarning.empty()) Warnings.push_back(Engine.CacheWarning);
  // Past the last chance to cancel: what the scan learnt is written.
  if (renamesChanged_) Engine.SaveRenames();
  if (indexChanged) Engine.SaveIndex();
  Engine.SaveStatCache();
}

void TPeltoEngine_Loader::Prepare(TFolderObject& folder, std::vector<Job>& jobs,
                                  std::unordered_map<std::string, std::size_t>& byName) {
  for (TFileObject& file : folder.Files) {
    Job job;
    job.File = &file;
    job.Name = file.RelativePath();
    job.S = StagedSnapshot->Files.Find(job.Name);
    if (job.S && !job.S->Renamed) {
      job.What = job.S->Deleted ? Job::kStagedDeleted : Job::kStaged;
    } else if (Engine.IgnoreList.Contains(job.Name) || Engine.Renames.FindByNew(job.Name)) {
      job.What = Job::kSkip;
    } else {
      job.B = Base ? Base->Files.Find(job.Name) : nullptr;
      job.What = job.B ? Job::kBase : Job::kNew;
      if (job.B) job.BaseDigest = Engine.ResolvedDigest(*job.B);
    }
    // The repository tells names apart ignoring letter case: of two files
    // whose names differ in case only, one can be kept. The one the
    // repository knows by its exact name stays, else the first.
    auto [it, fresh] = byName.emplace(UpperCase(job.Name), jobs.size());
    if (!fresh) {
      Job& first = jobs[it->second];
      const TMyFile* known = job.S ? job.S : job.B;
      const bool replaces =
          known && known->FileName() == job.Name && known->FileName() != first.Name;
      Job& dropped = replaces ? first : job;
      Warnings.push_back(
          Format("Skipped \"%s\": its name differs only in letter case from \"%s\", which the "
                 "repository cannot tell apart",
                 dropped.Name.c_str(), (replaces ? job : first).Name.c_str()));
      dropped.What = Job::kSkip;
      if (replaces) {
        it->second = jobs.size();
      }
    }
    jobs.push_back(std::move(job));
  }
  for (TFolderObject& sub : folder.Folders) Prepare(sub, jobs, byName);
}

void TPeltoEngine_Loader::Read(Job& job) {
  // Found by the enumeration, which skips links; read as a working file, so
  // that a link put in its place meanwhile is refused and a file written
  // while it is read is read again, never stored as a mix of old and new.
  const std::string path = job.File->FullPath();
  platform::FileInfo seen;
  // The stat cache records the file as it was when its bytes were read.
  auto keepSeen = [&] {
    job.File->Size = seen.Size;
    job.File->LastWriteTime = seen.LastWriteTime;
    job.File->ChangeTime = seen.ChangeTime;
    job.File->Identity = seen.Identity;
  };
  if (job.What == Job::kStaged || job.What == Job::kNew) {
    job.Working = TContent(platform::ReadWorkingFile(path, &seen));
    keepSeen();
    job.Digest = CalcSha256(job.Working.Bytes());
    return;
  }
  // A file of the base, unchanged since a scan that knew its digest: clean
  // without being read.
  if (const TDigest* known = Engine.StatCache.Lookup(job.Name, *job.File);
      known && *known == job.BaseDigest) {
    job.Digest = *known;
    job.Clean = true;
    return;
  }
  // Otherwise hashed as it streams by, and kept only when it differs, so
  // that a clean scan holds no content.
  std::optional<TSha256> sha;
  platform::ReadWorkingFileChunks(
      path, [&] { sha.emplace(); }, [&](std::string_view chunk) { sha->Update(chunk); }, &seen);
  keepSeen();
  job.Digest = sha->Final();
  job.Clean = job.Digest == job.BaseDigest;
  if (!job.Clean) {
    job.Working = TContent(platform::ReadWorkingFile(path, &seen));
    keepSeen();
    job.Digest = CalcSha256(job.Working.Bytes());
  }
}

void TPeltoEngine_Loader::ScanFolder(TFolderObject& folder) {
  ScanFolder(folder, NoProgress());
}

void TPeltoEngine_Loader::ScanFolder(TFolderObject& folder, TProgress& progress) {
  std::vector<Job> jobs;
  std::unordered_map<std::string, std::size_t> byName;
  Prepare(folder, jobs, byName);

  std::uint64_t files = 0, bytes = 0;
  for (const Job& job : jobs)
    if (job.What != Job::kSkip && job.What != Job::kStagedDeleted) {
      ++files;
      bytes += job.File->Size;
    }
  progress.Begin("Scanning", files, bytes);
  ParallelFor(jobs.size(), [&](std::size_t i) {
    Job& job = jobs[i];
    if (job.What == Job::kSkip || job.What == Job::kStagedDeleted) return;
    progress.CheckCancelled();
    try {
      Read(job);
    } catch (...) {
      job.Error = std::current_exception();
    }
    // A file known clean without reading it is done all the same.
    progress.Advance(1, job.File->Size);
  });
  progress.CheckCancelled();

  for (Job& job : jobs) {
    if (job.Error) std::rethrow_exception(job.Error);
    if (job.What == Job::kBase || job.What == Job::kNew || job.What == Job::kStaged)
      Engine.StatCache.Record(job.Name, *job.File, job.Digest);
    Place(job);
    job.Working.Clear();
  }
}

void TPeltoEngine_Loader::Place(Job& job) {
  if (job.What == Job::kSkip) return;
  auto row = std::make_unique<TListItemData>();
  row->Owner = job.File;
  TListItemData& r = *row;

  if (job.What == Job::kStagedDeleted || job.What == Job::kStaged) {
    if (job.What == Job::kStagedDeleted) {
      r.Status = lsMissing;
      // The file is there: this row stands for the staged deletion, and the
      // base record must not give it a second (lsDeleted) row.
      if (TMyFile* b = Base ? Base->Files.Find(job.Name) : nullptr) b->Seen = true;
    } else {
      CompareStagedWith(job.Name, *job.S, r, Base ? *Base : *StagedSnapshot, job.Working,
                        job.Digest);
    }
    job.S->Seen = true;
    r.SetName(job.Name);
    Staged.Add(std::move(row));
    return;
  }

  if (job.What == Job::kNew) {
    r.IsText = FileTypes().IsText(job.Name);
    r.Before.SetFromContent(job.Working);
    r.BeforeDigest = job.Digest;
    r.SetName(job.Name);
    Unstaged.Add(std::move(row));
    return;
  }

  TMyFile& b = *job.B;
  b.Seen = true;
  // A file that the base has as deleted is back, even when it is empty (a
  // deleted record has the empty content's digest).
  const bool back = b.Deleted;
  if (job.Clean && !back) return;
  if (Base->Version > b.LinkVersion) Engine.ReadContent(b, true);
  r.IsText = b.IsText();
  r.Before.SetFromContent(b.Content);
  r.After.SetFromContent(job.Working);
  r.CalcBeforeDigest();
  r.AfterDigest = job.Digest;
  if (r.DigestsEqual() && !back) return;
  r.Status = lsModified;
  r.SetName(job.Name);
  if (r.IsText) {
    r.CompareText();
    if (!r.HasDifferences() && !back) return;
  }
  Unstaged.Add(std::move(row));
}

void TPeltoEngine_Loader::CompareStaged(const std::string& name, TMyFile& s, TListItemData& row,
                                        TMyContaner& baseSource) {
  TContent working(platform::ReadWorkingFile(Engine.WorkingPath(name)));
  const TDigest digest = CalcSha256(working.Bytes());
  CompareStagedWith(name, s, row, baseSource, working, digest);
}

void TPeltoEngine_Loader::CompareStagedWith(const std::string& name, TMyFile& s, TListItemData& row,
                                            TMyContaner& baseSource, const TContent& working,
                                            const TDigest& workingDigest) {
  // The companion row holds what changed in the working copy after staging.
  auto companion = std::make_unique<TListItemData>();
  TListItemData& c = *companion;
  c.Owner = row.Owner;

  TMyFile* b = baseSource.Files.Find(name);
  if (b) {
    row.Status = lsModified;
    if (baseSource.Version > b->LinkVersion) Engine.ReadContent(*b, true);
    if (b->IsText()) {
      row.IsText = true;
      row.Before.SetFromContent(b->Content);
      row.After.SetFromContent(s.Content);
      row.CalcDigests();
      row.CompareText();
      c.IsText = true;
      c.Before.Assign(row.After);
      c.After.SetFromContent(working);
      c.BeforeDigest = row.AfterDigest;
      c.AfterDigest = workingDigest;
      c.CompareText();
      c.Status = lsModifiedAfterStaging;
      if (c.HasDifferences()) {
        row.Status = c.Status = b->LinkVersion == 0 ? lsAdded : lsModifiedAfterStaging;
        c.SetName(name);
        Unstaged.Add(std::move(companion));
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
      c.CalcBeforeDigest();
      c.AfterDigest = workingDigest;
      c.Status = lsModifiedAfterStaging;
      if (uncommitted) row.Status = lsNew;
      if (!c.DigestsEqual()) {
        row.Status = c.Status = uncommitted ? lsAdded : lsModifiedAfterStaging;
        c.SetName(name);
        Unstaged.Add(std::move(companion));
      }
    }
    return;
  }

  row.Status = lsAdded;
  row.IsText = s.IsText();
  row.Before.SetFromContent(s.Content);
  row.CalcBeforeDigest();
  c.IsText = row.IsText;
  c.Before.Assign(row.Before);
  c.After.SetFromContent(working);
  c.BeforeDigest = row.BeforeDigest;
  c.AfterDigest = workingDigest;
  c.Status = lsAdded;
  if (c.IsText) c.CompareText();
  if (!c.DigestsEqual()) {
    c.SetName(name);
    Unstaged.Add(std::move(companion));
  }
}

void TPeltoEngine_Loader::FindMissing() {
  if (!Base) return;
  for (TMyFile& r : Base->Files) {
    if (r.Seen || r.Deleted || Engine.IgnoreList.Contains(r.FileName())) continue;
    TMyFile* s = StagedSnapshot->Files.Find(r.FileName());
    if (s && !(s->Deleted && !s->Renamed)) continue;
    // A staged deletion whose file is back already has its row.
    if (s && s->Seen) continue;
    if (Engine.Renames.FindByNew(r.FileName())) continue;
    if (!s && Engine.Renames.FindByOld(r.FileName())) continue;
    auto row = std::make_unique<TListItemData>();
    row->SetName(r.FileName());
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
  list.Sort([](const TListItemData& a, const TListItemData& b) {
    return CompareOrdinal(a.FileName, b.FileName) < 0;
  });
}

}  // namespace pelto
