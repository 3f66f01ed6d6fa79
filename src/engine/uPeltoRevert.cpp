// Throwing changes away: a working file gets its staged or committed
// content back, and a pending rename is undone.
//
// Rows are reverted one at a time, each whole: its checks, its writes, then
// the lists. A row whose write fails leaves its file and the lists as they
// were; the rows before it stay reverted, which disk and lists agree on.

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace pelto {

int TPeltoEngine_Loader::Revert(std::vector<TListItemData*> selection) {
  if (selection.empty()) return 0;
  // Taken from a history that lost versions, the committed content may be
  // an older one than the file's.
  Engine.RequireIntactHistory();
  TPelto_Engine::WriteLock lock(Engine);
  const TRowSet rows = RowsOf(Unstaged);
  TRowSet handled, pairedLater;
  int count = 0;
  for (TListItemData* e : selection) {
    if (pairedLater.erase(e)) continue;
    Require(rows, e, handled, "File '%s' not founded in the source");
    TListItemData& row = *e;
    if (row.Status == lsNew) continue;

    TListItemData* n = row.Status == lsRenamedNew ? &row : row.RenameLink;
    TListItemData* o = n ? n->RenameLink : nullptr;
    TMyRenameItem* item = row.RenameItem;
    if (!item && row.IsRenamePair && n) item = Engine.Renames.FindByNew(n->FileName);
    if ((row.Status == lsRenamedNew || row.Status == lsRenamedOld) && item && o) {
      RevertRename(*n, *o, *item);
      if (handled.insert(&row == n ? o : n).second) pairedLater.insert(&row == n ? o : n);
      Unstaged.Delete(Unstaged.IndexOf(n));
      Unstaged.Delete(Unstaged.IndexOf(o));
      ++count;
      continue;
    }

    // Everything that can refuse does so before the file is touched.
    TListItemData* staged = nullptr;
    if (row.Status == lsRenamedModified) {
      if (!row.RenamedModifiedLink)
        throw EInternalError(Format("Internal error. RenamedModifiedLink for '%s' not founded",
                                    row.FileName.c_str()));
    } else {
      staged = Staged.FindByName(row.FileName);
      if (staged && (staged->Status == lsRenamedNew || staged->Status == lsRenamedOld))
        throw ERefused("Not implement");
    }
    TContent older = row.Before.Content();
    TMyFile* committed = Base ? Base->Files.Find(row.FileName) : nullptr;
    const bool fromBase = committed && (row.IsDeletion() || row.Status == lsModified);
    if (fromBase && !committed->Deleted) {
      // The committed content, read and checked first: a content that cannot
      // be read must not leave an empty file where the user's was.
      const bool read = Engine.ReadContent(*committed, true);
      if (!read || CalcSha256(committed->Content.Bytes()) != Engine.ResolvedDigest(*committed))
        throw ENotFound(
            Format("The committed content of '%s' cannot be read (version %d that "
                   "holds it is missing or damaged); the file was left as it is",
                   row.FileName.c_str(), committed->LinkVersion));
      older = committed->Content;
    }
    const std::string path = Engine.WorkingPath(row.FileName);
    // A link in the working copy is the user's: never replaced by a file.
    if (platform::IsLink(path))
      throw ERefused(Format("'%s' is a symbolic link; it was left as it is", row.FileName.c_str()));
    if (row.Status == lsModified && committed && committed->Deleted) {
      // The last commit has the file as deleted: going back to it takes the
      // file away again, rather than leaving an empty one.
      platform::RemoveFile(path);
    } else {
      Engine.WriteWorkingFile(path, older.Bytes());
    }

    if (row.Status == lsRenamedModified) {
      row.RenamedModifiedLink->RenamedModifiedLink = nullptr;
    } else if (staged) {
      if (staged->Status == lsAdded) staged->Status = lsNew;
      if (staged->Status == lsModifiedAfterStaging) staged->Status = lsModified;
    }
    Unstaged.Delete(Unstaged.IndexOf(&row));
    ++count;
  }
  return count;
}

int TPeltoEngine_Loader::RevertLines(TListItemData& row, const TLinePick& pick) {
  if (!RowsOf(Unstaged).contains(&row))
    throw EInternalError(Format("File '%s' not founded in the source", row.FileName.c_str()));
  RequirePart(row, false, "reverted");
  const std::string_view older = row.Before.Content().Bytes();
  const std::string_view newer = row.After.Content().Bytes();
  const std::vector<TDiffBlock> blocks = PickBlocks(row, pick.Cut);
  // The working file keeps the changes not picked.
  std::string mixed = MixLines(older, newer, pick.Cut, blocks,
                               OtherChangedLines(pick.Lines, blocks), TMatchedSide::Newer);
  if (mixed == newer) return 0;
  if (mixed == older) return Revert({&row});

  Engine.RequireIntactHistory();
  TPelto_Engine::WriteLock lock(Engine);
  const std::string path = Engine.WorkingPath(row.FileName);
  if (platform::IsLink(path))
    throw ERefused(Format("'%s' is a symbolic link; it was left as it is", row.FileName.c_str()));
  TContent written(std::move(mixed));
  Engine.WriteWorkingFile(path, written.Bytes());

  // The row now compares the older side with what the file holds.
  row.After.SetFromContent(written);
  row.CalcAfterDigest();
  row.CompareText();
  if (!row.HasDifferences()) {
    // Line ends alone tell them apart: no change the lists show, as a scan
    // would find it.
    if (TListItemData* staged = Staged.FindByName(row.FileName)) {
      if (staged->Status == lsAdded) staged->Status = lsNew;
      if (staged->Status == lsModifiedAfterStaging) staged->Status = lsModified;
    }
    Unstaged.Delete(Unstaged.IndexOf(&row));
  }
  return 1;
}

void TPeltoEngine_Loader::RevertRename(TListItemData& n, TListItemData& o, TMyRenameItem& item) {
  // The file goes back to its old name, as it is, and the rename is
  // forgotten; a change staged before the rename goes back with it. The
  // move is the point of a journal: cut short after it, whoever comes next
  // forgets the rename and moves the staged change.
  const std::string from = Engine.WorkingPath(n.FileName);
  const std::string to = Engine.WorkingPath(o.FileName);
  if (platform::PathExists(to)) throw ERefused("File already exists");
  TJournal journal;
  journal.Point = TJournal::ptMoved;
  journal.Move = {n.FileName, o.FileName};
  journal.Forget.emplace_back(item.OldName, item.NewName);
  if (const TMyFile* moved = Engine.Index->Files.Find(n.FileName); moved && !moved->Renamed)
    journal.IndexMoves.emplace_back(n.FileName, o.FileName);

  Engine.BeginJournal(journal);
  std::vector<std::string> made;
  try {
    made = platform::CreateDirectoriesReporting(platform::ParentDirectory(to));
    platform::MovePath(from, to);
  } catch (...) {
    platform::RemoveEmptyDirectories(made);
    Engine.DropJournal();
    throw;
  }
  Engine.ApplyJournal(journal);
  // What the tidying could not write is written before the next write.
  Engine.Tidy(journal);
  // The folders it leaves empty go with it.
  platform::RemoveEmptyFolders(platform::ParentDirectory(from), Engine.RootDir);
}

}  // namespace pelto
