// Rename rows: staged renames from the index, pending renames from
// Rename.txt. The first step of every scan.

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/uMyFileTypes.h"

namespace pelto {

bool TPeltoEngine_Loader::ScanRenames() {
  TMyFileList& index = Engine.Index->Files;

  for (int i = 0; i < index.Count(); ++i) {
    TMyFile& r = index[i];
    if (!r.Renamed || r.Deleted) continue;
    TMyFile* o = index.FindRenamed(r.LinkedFileName, true);
    if (!o)
      throw EPeltoError(
          Format("Corrupted data. Linked filename '%s' not founded.", r.LinkedFileName.c_str()));
    auto n = std::make_unique<TListItemData>();
    n->Status = lsRenamedNew;
    n->IsRenamePair = true;
    n->IsText = FileTypes().IsText(r.FileName());
    n->After.SetFromContent(r.Content);
    n->SetName(r.FileName());
    n->BaseLinkVersion = r.LinkVersion;
    auto p = std::make_unique<TListItemData>();
    p->SetName(o->FileName());
    p->Status = lsRenamedOld;
    p->IsRenamePair = true;
    p->IsText = FileTypes().IsText(o->FileName());
    p->BaseLinkVersion = r.LinkVersion;
    if (Base) {
      if (TMyFile* b = Base->Files.Find(o->FileName())) {
        Engine.ReadContent(*b, true);
        n->Before.SetFromContent(b->Content);
        n->BaseRevision = p->BaseRevision = b->Revision;
      }
    }
    n->RenameLink = p.get();
    p->RenameLink = n.get();
    n->CalcDigests();
    if (n->IsText) n->CompareText();
    Staged.Add(std::move(n));
    Staged.Add(std::move(p));
  }

  int renamedInIndex = 0;
  for (TMyRenameItem& e : Engine.Renames) {
    const std::string newPath = Engine.WorkingPath(e.NewName);
    if (!platform::FileExists(newPath))
      throw EPeltoError(Format("Error: File was renambed but not found: \"%s\"->\"%s\"",
                               e.OldName.c_str(), e.NewName.c_str()));
    TListItemData* sn = Staged.FindByName(e.NewName);
    TListItemData* so = Staged.FindByName(e.OldName);
    if ((sn == nullptr) != (so == nullptr)) throw EPeltoError("Internal error");

    if (sn) {
      auto m = std::make_unique<TListItemData>();
      m->Status = lsRenamedModified;
      m->RenameLink = sn;
      m->IsText = FileTypes().IsText(e.NewName);
      m->Before.Assign(sn->After);
      m->BeforeDigest = sn->AfterDigest;
      m->After.LoadFromWorkingFile(Engine.WorkingPath(sn->FileName));
      m->CalcAfterDigest();
      bool changed;
      if (m->IsText) {
        m->CompareText();
        changed = m->HasDifferences();
      } else {
        changed = !m->DigestsEqual();
      }
      if (changed) {
        sn->RenamedModifiedLink = m.get();
        m->RenamedModifiedLink = sn;
        m->SetName(sn->FileName);
        Unstaged.Add(std::move(m));
      }
      continue;
    }

    auto n = std::make_unique<TListItemData>();
    n->Status = lsRenamedNew;
    n->IsRenamePair = true;
    n->IsText = FileTypes().IsText(e.NewName);
    n->After.LoadFromWorkingFile(newPath);
    n->RenameItem = &e;
    n->SetName(e.NewName);
    auto p = std::make_unique<TListItemData>();
    p->Status = lsRenamedOld;
    p->IsRenamePair = true;
    p->IsText = n->IsText;
    p->RenameItem = &e;
    p->SetName(e.OldName);
    n->RenameLink = p.get();
    p->RenameLink = n.get();
    TListItemData& nRow = Unstaged.Add(std::move(n));
    TListItemData& pRow = Unstaged.Add(std::move(p));

    TMyFile* x = index.Find(e.OldName);
    if (x) {
      // Staged before it was renamed: the staged change moves with it.
      x->SetFileName(e.NewName);
      ++renamedInIndex;
    } else {
      x = index.Find(e.NewName);
    }
    // While the last commit is being changed, a file that commit added is
    // in the merged snapshot, not in the version before it.
    if (!x && ChangingLastCommit && StagedSnapshot) x = StagedSnapshot->Files.Find(e.OldName);
    if (!x) {
      x = Base ? Base->Files.Find(e.OldName) : nullptr;
      if (!x)
        throw EPeltoError(Format("Error: File was renambed but not found in base: \"%s\"->\"%s\"",
                                 e.OldName.c_str(), e.NewName.c_str()));
      if (Base->Version > x->LinkVersion) Engine.ReadContent(*x, true);
    }
    nRow.BaseLinkVersion = pRow.BaseLinkVersion = x->LinkVersion;
    nRow.BaseRevision = pRow.BaseRevision = x->Revision;
    nRow.Before.SetFromContent(x->Content);
    nRow.CalcDigests();
    if (nRow.IsText) nRow.CompareText();
  }
  return renamedInIndex > 0;
}

}  // namespace pelto
