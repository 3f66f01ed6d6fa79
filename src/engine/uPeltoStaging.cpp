// Staging: rows move between the unstaged and staged lists, and the staged
// snapshot follows the staged list.

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto {

namespace {

[[noreturn]] void NotInIndex(const std::string& name) {
  throw EPeltoError(Format("File '%s' not founded in the index", name.c_str()));
}

}  // namespace

void TPeltoEngine_Loader::DropLater(std::vector<TListItemData*>& selection, size_t position,
                                    const TListItemData* other) {
  for (size_t i = position + 1; i < selection.size(); ++i)
    if (selection[i] == other) {
      selection.erase(selection.begin() + static_cast<long>(i));
      return;
    }
}

int TPeltoEngine_Loader::AddToCommit(std::vector<TListItemData*> selection) {
  int count = 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    TListItemData* e = selection[i];
    const int p = Unstaged.IndexOf(e);
    if (p < 0)
      throw EPeltoError(Format("File '%s' not founded in the source", e->FileName.c_str()));
    TListItemData& row = Unstaged[p];
    bool append = true, pair = false;
    switch (row.Status) {
      case lsAdded: {
        TListItemData* t = Staged.FindByName(row.FileName);
        if (!t) NotInIndex(row.FileName);
        t->Before.Assign(row.After);
        t->CalcBeforeDigest();
        TMyFile* r = StagedSnapshot->Files.Find(row.FileName);
        if (!r) NotInIndex(row.FileName);
        r->Content = t->Before.Content();
        r->Digest = t->BeforeDigest;
        t->Status = lsNew;
        append = false;
        break;
      }
      case lsMissing:
        row.Status = lsDeleted;
        break;
      case lsModifiedAfterStaging: {
        TListItemData* t = Staged.FindByName(row.FileName);
        if (!t) NotInIndex(row.FileName);
        t->After.Assign(row.After);
        t->CalcAfterDigest();
        if (t->IsText) t->CompareText();
        TMyFile* r = StagedSnapshot->Files.Find(row.FileName);
        if (!r) NotInIndex(row.FileName);
        r->Content = t->After.Content();
        r->Digest = t->AfterDigest;
        t->Status = lsModified;
        append = false;
        break;
      }
      case lsRenamedNew:
      case lsRenamedOld:
        pair = true;
        append = false;
        break;
      case lsRenamedModified: {
        TListItemData* t = row.RenameLink;
        if (!t) NotInIndex(row.FileName);
        t->After.Assign(row.After);
        t->CalcAfterDigest();
        TMyFile* r = StagedSnapshot->Files.FindRenamed(t->FileName, false);
        if (!r) NotInIndex(t->FileName);
        t->RenamedModifiedLink = nullptr;
        r->Content = t->After.Content();
        r->Digest = t->AfterDigest;
        append = false;
        break;
      }
      default:
        break;
    }
    if (append) {
      TListItemData& moved = Staged.Add(Unstaged.Extract(p));
      StageRecord(moved);
      ++count;
      continue;
    }
    if (!pair) {
      Unstaged.Extract(p);  // its content now lives in the staged row
      ++count;
      continue;
    }
    TListItemData* n = row.Status == lsRenamedNew ? &row : row.RenameLink;
    TListItemData* o = n ? n->RenameLink : nullptr;
    if (!n || !o || Unstaged.IndexOf(o) < 0)
      throw EPeltoError(
          Format("File '%s' not founded in the list", (o ? o->FileName : row.FileName).c_str()));
    const int pn = Unstaged.IndexOf(n), po = Unstaged.IndexOf(o);
    std::unique_ptr<TListItemData> first, second;
    if (pn > po) {
      first = Unstaged.Extract(pn);
      second = Unstaged.Extract(po);
    } else {
      second = Unstaged.Extract(po);
      first = Unstaged.Extract(pn);
    }
    TListItemData& stagedNew = Staged.Add(std::move(first));
    Staged.Add(std::move(second));
    StageRecord(stagedNew);
    ++count;
    DropLater(selection, i, e == n ? o : n);
  }
  if (count > 0) SortLists(Staged);
  return count;
}

void TPeltoEngine_Loader::StageRecord(TListItemData& row) {
  TMyFileList& files = StagedSnapshot->Files;
  if (row.Status == lsMissing || row.Status == lsDeleted) {
    TMyFile& r = files.FindOrAdd(row.FileName);
    if (r.Unfilled) {
      r.Deleted = true;
      r.Unfilled = false;
    }
    return;
  }
  if (row.Status == lsRenamedNew) {
    const TListItemData* o = row.RenameLink;
    TMyFile& r = files.FindOrAdd(row.FileName);
    if (!r.Unfilled)
      throw EPeltoError(Format("File '%s' already present in current index", row.FileName.c_str()));
    const std::string path = Engine.WorkingPath(row.FileName);
    const auto info = platform::StatPath(path);
    if (!info) throw EPeltoError(Format("File '%s' not founded", path.c_str()));
    r.Attributes = info->Attributes;
    r.CreationTime = info->CreationTime;
    r.LastAccessTime = info->LastAccessTime;
    r.LastWriteTime = info->LastWriteTime;
    r.LinkVersion = row.BaseLinkVersion;
    r.ChangeKind = ckRenamed;
    r.Renamed = true;
    r.Deleted = false;  // the name may hold a staged deletion until now
    r.Unfilled = false;
    r.LinkedFileName = o ? o->FileName : std::string();
    r.Content = row.After.Content();
    r.Digest = row.AfterDigest;
    // The staged snapshot keeps the renamed file's content itself, so that
    // a rename staged in one session commits the right bytes in another.
    r.ForceContents = true;
    if (o && !files.FindRenamed(o->FileName, true)) {
      // A record the snapshot holds for the old name (the last commit's
      // own, while that commit is being changed) gives way to the rename:
      // one name, one record.
      TMyFile* existing = files.Find(o->FileName);
      TMyFile& old = existing && !existing->Renamed ? *existing : files.Add();
      old.Content.Clear();
      old.Digest = TDigest{};
      old.SetFileName(o->FileName);
      old.Renamed = true;
      old.Deleted = true;
      old.Unfilled = false;
      old.LinkVersion = row.BaseLinkVersion;
      old.ChangeKind = ckRenamed;
      old.LinkedFileName = row.FileName;
    }
    return;
  }
  TMyFile& r = files.FindOrAdd(row.FileName);
  if (!r.Unfilled || !row.Owner) return;
  r.Attributes = row.Owner->Attributes;
  r.CreationTime = row.Owner->CreationTime;
  r.LastAccessTime = row.Owner->LastAccessTime;
  r.LastWriteTime = row.Owner->LastWriteTime;
  const bool isNew = row.IsNewFile();
  r.Content = isNew ? row.Before.Content() : row.After.Content();
  r.Digest = isNew ? row.BeforeDigest : row.AfterDigest;
  r.ChangeKind = isNew ? ckAdded : ckModified;
  r.Unfilled = false;
}

int TPeltoEngine_Loader::RemoveFromCommit(std::vector<TListItemData*> selection) {
  int count = 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    TListItemData* e = selection[i];
    const int p = Staged.IndexOf(e);
    if (p < 0) NotInIndex(e->FileName);
    TListItemData& row = Staged[p];

    if (row.IsRenamePair) {
      TListItemData* n = row.Status == lsRenamedNew ? &row : row.RenameLink;
      TListItemData* o = n ? n->RenameLink : nullptr;
      if (!n || !o) NotInIndex(row.FileName);
      if (TListItemData* m = n->RenamedModifiedLink) {
        n->Before.Clear();
        n->CalcBeforeDigest();
        n->After.Assign(m->After);
        n->AfterDigest = m->AfterDigest;
        if (n->IsText) n->CompareText();
        const int pm = Unstaged.IndexOf(m);
        if (pm < 0) throw EPeltoError(Format("File '%s' not found in source", m->FileName.c_str()));
        Unstaged.Delete(pm);
        n->RenamedModifiedLink = nullptr;
      }
      const int pn = Staged.IndexOf(n), po = Staged.IndexOf(o);
      if (pn < 0 || po < 0) NotInIndex(row.FileName);
      std::unique_ptr<TListItemData> first, second;
      if (pn > po) {
        first = Staged.Extract(pn);
        second = Staged.Extract(po);
      } else {
        second = Staged.Extract(po);
        first = Staged.Extract(pn);
      }
      Unstaged.Add(std::move(first));
      Unstaged.Add(std::move(second));
      TMyFileList& files = StagedSnapshot->Files;
      TMyFile* newRec = files.FindRenamed(n->FileName, false);
      if (!newRec) throw EPeltoError(Format("File '%s' not found in index", n->FileName.c_str()));
      files.Extract(newRec);
      TMyFile* oldRec = files.FindRenamed(o->FileName, true);
      if (!oldRec) throw EPeltoError(Format("File '%s' not found in index", o->FileName.c_str()));
      files.Extract(oldRec);
      DropLater(selection, i, e == n ? o : n);
      ++count;
      continue;
    }

    TListItemData* u = Unstaged.FindByName(row.FileName);
    if (u && u->IsNewFile()) {
      u->After.Clear();
      u->CalcAfterDigest();
      u->ClearComparison();
    } else if (u) {
      if (!Base || !Base->Files.Find(row.FileName))
        throw EPeltoError(Format("File '%s' not found in the latest commit(%d)",
                                 row.FileName.c_str(), Base ? Base->Version : 0));
      u->Before.Assign(row.Before);
      u->CalcBeforeDigest();
      if (u->IsText) u->CompareText();
    }
    TListItemData& target = u ? *u : row;
    if (target.Status == lsAdded) target.Status = lsNew;
    if (target.Status == lsModifiedAfterStaging) target.Status = lsModified;
    StagedSnapshot->Files.Remove(row.FileName);
    auto extracted = Staged.Extract(p);
    if (!u) Unstaged.Add(std::move(extracted));
    ++count;
  }
  if (count > 0) SortLists(Unstaged);
  return count;
}

}  // namespace pelto
