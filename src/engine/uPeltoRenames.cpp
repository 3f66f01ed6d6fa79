// Rename rows: staged renames from the index, pending renames from
// Rename.txt. The first step of every scan.

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/Parallel.h"
#include "store/TextLines.h"
#include "store/uMyFileTypes.h"

namespace pelto {

namespace {

// The two rows of a rename, linked both ways: the new name and the old.
struct RenameRows {
  std::unique_ptr<TListItemData> NewSide = std::make_unique<TListItemData>();
  std::unique_ptr<TListItemData> OldSide = std::make_unique<TListItemData>();

  RenameRows(const std::string& newName, const std::string& oldName) {
    NewSide->Status = lsRenamedNew;
    NewSide->IsRenamePair = true;
    NewSide->SetName(newName);
    OldSide->Status = lsRenamedOld;
    OldSide->IsRenamePair = true;
    OldSide->SetName(oldName);
    NewSide->RenameLink = OldSide.get();
    OldSide->RenameLink = NewSide.get();
  }
};

// Whether the pair is text (by the new name and both contents), and for a
// text file its line comparison, made when the row is shown. The digests
// are the caller's: known, not computed here.
void Compare(TListItemData& row) {
  // Equal digests: one content is the other, looked at once.
  row.IsText = FileTypes().IsText(
      row.FileName, {&row.Before.Content(), row.DigestsEqual() ? nullptr : &row.After.Content()});
  if (row.RenameLink) row.RenameLink->IsText = row.IsText;
  if (row.IsText) row.CompareText();
}

}  // namespace

TContent TPeltoEngine_Loader::WorkingContent(const std::string& name, TDigest& digest,
                                             const TFileObject* listed) {
  // Known from the stat cache when the file is as a scan found it, else
  // hashed as it streams by; either way the file is read again only when
  // the row is used, and recorded for the next scan.
  const TFileObject* found = listed ? listed : EnumeratedFile(name);
  const std::string path = found ? found->FullPath() : Engine.WorkingPath(name);
  TFileObject file;
  if (found) {
    file.Size = found->Size;
    file.LastWriteTime = found->LastWriteTime;
    file.ChangeTime = found->ChangeTime;
    file.Identity = found->Identity;
  } else if (const auto info = platform::StatPath(path); info && !info->IsSymlink) {
    file.Size = info->Size;
    file.LastWriteTime = info->LastWriteTime;
    file.ChangeTime = info->ChangeTime;
    file.Identity = info->Identity;
  }
  if (const TPelto_StatCache::Hit hit = Engine.StatCache.Lookup(name, file); hit.Digest) {
    digest = *hit.Digest;
    Engine.StatCache.Keep(hit.Position);
    return TContent::FromFile(path, file.Size, digest);
  }
  platform::FileInfo seen;
  std::optional<TSha256> sha;
  std::uint64_t size = 0;
  platform::ReadWorkingFileChunks(
      path,
      [&] {
        sha.emplace();
        size = 0;
      },
      [&](std::string_view chunk) {
        sha->Update(chunk);
        size += chunk.size();
      },
      &seen);
  digest = sha->Final();
  file.Size = seen.Size;
  file.LastWriteTime = seen.LastWriteTime;
  file.ChangeTime = seen.ChangeTime;
  file.Identity = seen.Identity;
  if (scope_.empty()) Engine.StatCache.Record(name, file, digest);
  return TContent::FromFile(path, size, digest);
}

bool TPeltoEngine_Loader::ScanRenames() {
  ScanStagedRenames();
  return ScanPendingRenames();
}

void TPeltoEngine_Loader::ScanStagedRenames() {
  // Only the renamed records are made: the index may hold many others.
  const TMyFileList& index = Engine.Index->Files;
  for (int i = 0; i < index.Count(); ++i) {
    if (const TRecordView v = index.ViewAt(i); !v.Renamed || v.Deleted) continue;
    const TMyFile& newRecord = index[i];
    const TMyFile* oldRecord = Engine.Index->Files.FindRenamed(newRecord.LinkedFileName, true);
    if (!oldRecord)
      throw EDamaged(Format("Corrupted data. Linked filename '%s' not founded.",
                            newRecord.LinkedFileName.c_str()));
    RenameRows rows(newRecord.FileName(), oldRecord->FileName());
    TListItemData& renamed = *rows.NewSide;
    renamed.After.SetFromContent(newRecord.Content);
    renamed.BaseLinkVersion = rows.OldSide->BaseLinkVersion = newRecord.LinkVersion;
    // Compared with what the base holds under the old name.
    if (TMyFile* committed = Base ? Base->Files.Find(oldRecord->FileName()) : nullptr) {
      Engine.ReadContent(*committed, true);
      renamed.Before.SetFromContent(committed->Content);
      renamed.BeforeDigest = Engine.ResolvedDigest(*committed);
      renamed.BaseRevision = rows.OldSide->BaseRevision = committed->Revision;
    }
    // The staged record holds its content itself, with its digest.
    renamed.AfterDigest = newRecord.Digest;
    Compare(renamed);
    Staged.Add(std::move(rows.NewSide));
    Staged.Add(std::move(rows.OldSide));
  }
}

bool TPeltoEngine_Loader::ScanPendingRenames() {
  bool indexChanged = ForgetUndoneRenames();
  // The staged rows by name (the first of a name), for lookups that stay
  // quick with many renames.
  std::unordered_map<std::uint64_t, std::vector<TListItemData*>> stagedByName;
  for (TListItemData& row : Staged) stagedByName[NameHash(row.FileName)].push_back(&row);
  auto findStaged = [&](const std::string& name) -> TListItemData* {
    const auto it = stagedByName.find(NameHash(name));
    if (it == stagedByName.end()) return nullptr;
    for (TListItemData* row : it->second)
      if (SameText(row->FileName, name)) return row;
    return nullptr;
  };
  // Whether each pending pair is text looks at the first bytes of its
  // contents: done on all cores once the rows are made (a moved folder
  // makes tens of thousands), the first failure in the renames' order
  // raised as the one-by-one loop would raise it.
  std::vector<TListItemData*> toCompare;
  const auto compareAll = [&] {
    constexpr std::size_t kRun = 256;
    std::vector<std::exception_ptr> errors((toCompare.size() + kRun - 1) / kRun);
    ParallelFor(errors.size(), [&](std::size_t r) {
      try {
        for (std::size_t i = r * kRun; i < std::min(toCompare.size(), (r + 1) * kRun); ++i)
          Compare(*toCompare[i]);
      } catch (...) {
        errors[r] = std::current_exception();
      }
    });
    for (const std::exception_ptr& e : errors)
      if (e) std::rethrow_exception(e);
  };
  Unstaged.Reserve(Unstaged.Count() + 2 * Engine.Renames.Count());
  toCompare.reserve(static_cast<std::size_t>(Engine.Renames.Count()));
  try {
    for (TMyRenameItem& rename : Engine.Renames) {
      const TFileObject* listed = EnumeratedFile(rename.NewName);
      if (!listed && !WorkingFileThere(rename.NewName))
        throw ENotFound(Format("Error: File was renambed but not found: \"%s\"->\"%s\"",
                               rename.OldName.c_str(), rename.NewName.c_str()));
      TListItemData* stagedNew = findStaged(rename.NewName);
      TListItemData* stagedOld = findStaged(rename.OldName);
      if ((stagedNew == nullptr) != (stagedOld == nullptr)) throw EInternalError("Internal error");
      if (stagedNew) {
        AddChangedAfterStaging(*stagedNew);
        continue;
      }

      // Pending: the two rows go to the unstaged list, compared against the
      // content the file had under its old name.
      RenameRows rows(rename.NewName, rename.OldName);
      rows.NewSide->After.SetFromContent(
          WorkingContent(rename.NewName, rows.NewSide->AfterDigest, listed));
      rows.NewSide->RenameItem = rows.OldSide->RenameItem = &rename;
      TListItemData& renamed = Unstaged.Add(std::move(rows.NewSide));
      TListItemData& left = Unstaged.Add(std::move(rows.OldSide));

      TMyFileList& index = Engine.Index->Files;
      TMyFile* origin = index.Find(rename.OldName);
      if (origin) {
        // Staged before it was renamed: the staged change moves with it.
        origin->SetFileName(rename.NewName);
        indexChanged = true;
      } else {
        origin = index.Find(rename.NewName);
      }
      // While the last commit is being changed, a file that commit added is
      // in the merged snapshot, not in the version before it.
      if (!origin && ChangingLastCommit && StagedSnapshot)
        origin = StagedSnapshot->Files.Find(rename.OldName);
      // Told apart by digests: the record's resolved one, the working file's
      // known one; the lines are compared when the row is shown.
      if (origin) {
        renamed.BaseLinkVersion = left.BaseLinkVersion = origin->LinkVersion;
        renamed.BaseRevision = left.BaseRevision = origin->Revision;
        renamed.Before.SetFromContent(origin->Content);
        renamed.BeforeDigest = Engine.ResolvedDigest(*origin);
      } else {
        // The base's record is read in place: a moved folder renames tens
        // of thousands of files.
        const int at = Base ? Base->Files.PositionOf(rename.OldName) : -1;
        if (at < 0)
          throw EDamaged(Format("Error: File was renambed but not found in base: \"%s\"->\"%s\"",
                                rename.OldName.c_str(), rename.NewName.c_str()));
        const TRecordView v = Base->Files.ViewAt(at);
        renamed.BaseLinkVersion = left.BaseLinkVersion = v.LinkVersion;
        renamed.BaseRevision = left.BaseRevision = v.Revision;
        renamed.Before.SetFromContent(Engine.ResolvedContent(*Base, at));
        renamed.BeforeDigest = Engine.ResolvedDigest(*Base, at);
      }
      toCompare.push_back(&renamed);
    }
  } catch (...) {
    compareAll();
    throw;
  }
  compareAll();
  return indexChanged;
}

bool TPeltoEngine_Loader::ForgetUndoneRenames() {
  // A pending rename whose file is back under its old name (moved back
  // outside the program, or by a revert that was stopped before it could
  // record it) is over: forgotten here, and in Rename.txt at the end of the
  // scan, instead of failing every scan until the file is edited by hand.
  // One that is staged keeps its records, and its error.
  std::vector<const TMyRenameItem*> undone;
  for (const TMyRenameItem& rename : Engine.Renames) {
    if (WorkingFileThere(rename.NewName)) continue;
    if (!WorkingFileThere(rename.OldName)) continue;
    if (Engine.Index->Files.FindRenamed(rename.NewName, false)) continue;
    const std::string from = SlashedName(rename.OldName), to = SlashedName(rename.NewName);
    Warnings.emplace_back(TScanWarningKind::UndoneRename,
                          Format("The rename of '%s' to '%s' was undone: '%s' is back and '%s' is "
                                 "not there; the rename is forgotten",
                                 from.c_str(), to.c_str(), from.c_str(), to.c_str()));
    undone.push_back(&rename);
  }
  bool indexChanged = false;
  for (const TMyRenameItem* item : undone) {
    // A change staged before the rename goes back with the file.
    if (TMyFile* moved = Engine.Index->Files.Find(item->NewName);
        moved && !moved->Renamed && moved->LinkVersion == 0 &&
        !Engine.Index->Files.Find(item->OldName)) {
      moved->SetFileName(item->OldName);
      indexChanged = true;
    }
    Engine.Renames.Remove(item);
  }
  if (!undone.empty()) renamesChanged_ = true;
  return indexChanged;
}

void TPeltoEngine_Loader::AddChangedAfterStaging(TListItemData& stagedNew) {
  // A staged rename whose file changed since: a third row, in the unstaged
  // list, from the staged content to the working file.
  auto changed = std::make_unique<TListItemData>();
  changed->Status = lsRenamedModified;
  changed->RenameLink = &stagedNew;
  changed->Before.Assign(stagedNew.After);
  changed->BeforeDigest = stagedNew.AfterDigest;
  changed->After.SetFromContent(WorkingContent(stagedNew.FileName, changed->AfterDigest));
  bool differs = !changed->DigestsEqual();
  // Equal digests: the working file is the staged content, looked at once.
  changed->IsText = FileTypes().IsText(
      stagedNew.FileName,
      {&changed->Before.Content(), differs ? &changed->After.Content() : nullptr});
  if (changed->IsText) {
    changed->CompareText(differs &&
                         !SameLines(changed->Before.Content(), changed->After.Content()));
    differs = changed->HasDifferences();
  }
  if (!differs) return;
  stagedNew.RenamedModifiedLink = changed.get();
  changed->RenamedModifiedLink = &stagedNew;
  changed->SetName(stagedNew.FileName);
  Unstaged.Add(std::move(changed));
}

}  // namespace pelto
