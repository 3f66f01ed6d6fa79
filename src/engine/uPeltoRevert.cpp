// Throwing changes away: a working file gets its staged or committed
// content back.

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace pelto {

namespace {

void WriteWorkingFile(const std::string& path, std::string_view content) {
  platform::CreateDirectories(platform::ParentDirectory(path));
  platform::WriteFileAtomic(path, content);
}

}  // namespace

int TPeltoEngine_Loader::Revert(std::vector<TListItemData*> selection) {
  if (selection.empty()) return 0;
  TPelto_Engine::WriteLock lock(Engine);
  int count = 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    TListItemData* e = selection[i];
    const int p = Unstaged.IndexOf(e);
    if (p < 0)
      throw EPeltoError(Format("File '%s' not founded in the source", e->FileName.c_str()));
    TListItemData& row = Unstaged[p];
    if (row.Status == lsNew) continue;

    TListItemData* n = row.Status == lsRenamedNew ? &row : row.RenameLink;
    TListItemData* o = n ? n->RenameLink : nullptr;
    TMyRenameItem* item = row.RenameItem;
    if (!item && row.IsRenamePair && n) item = Engine.Renames.FindByNew(n->FileName);
    if ((row.Status == lsRenamedNew || row.Status == lsRenamedOld) && item && o) {
      // A pending rename: the file goes back to its old name, as it is, and
      // the rename is forgotten. Both rows of the pair go.
      const std::string from = Engine.WorkingPath(n->FileName);
      const std::string to = Engine.WorkingPath(o->FileName);
      if (platform::PathExists(to)) throw EPeltoError("File already exists");
      platform::CreateDirectories(platform::ParentDirectory(to));
      platform::MovePath(from, to);
      if (TMyFile* moved = Engine.Index->Files.Find(n->FileName); moved && !moved->Renamed)
        moved->SetFileName(o->FileName);  // a change staged before the rename
      Engine.Renames.Remove(item);
      // Recorded at once: a later row that fails must not leave a pending
      // rename naming a file that is back under its old name.
      Engine.SaveRenames();
      DropLater(selection, i, &row == n ? o : n);
      Unstaged.Delete(Unstaged.IndexOf(n));
      Unstaged.Delete(Unstaged.IndexOf(o));
      ++count;
      continue;
    }

    TContent older = row.Before.Content();
    if (row.IsDeletion() && Base) {
      // A missing file comes back with its committed content.
      if (TMyFile* b = Base->Files.Find(row.FileName)) {
        Engine.ReadContent(*b, true);
        older = b->Content;
      }
    }
    const TMyFile* committed = Base ? Base->Files.Find(row.FileName) : nullptr;
    if (row.Status == lsModified && committed && committed->Deleted) {
      // The last commit has the file as deleted: going back to it takes the
      // file away again, rather than leaving an empty one.
      platform::RemoveFile(Engine.WorkingPath(row.FileName));
    } else {
      WriteWorkingFile(Engine.WorkingPath(row.FileName), older.Bytes());
    }

    if (row.Status == lsRenamedModified) {
      if (!row.RenamedModifiedLink)
        throw EPeltoError(Format("Internal error. RenamedModifiedLink for '%s' not founded",
                                 row.FileName.c_str()));
      row.RenamedModifiedLink->RenamedModifiedLink = nullptr;
    } else if (TListItemData* t = Staged.FindByName(row.FileName)) {
      if (t->Status == lsAdded) t->Status = lsNew;
      if (t->Status == lsModifiedAfterStaging) t->Status = lsModified;
    }
    Unstaged.Delete(p);
    ++count;
  }
  return count;
}

}  // namespace pelto
