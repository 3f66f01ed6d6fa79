#include "engine/uPeltoRenameWizard.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"

namespace pelto {

namespace {

using TMoves = std::vector<std::pair<std::string, std::string>>;

// Records in `renames` that each committed file (first) now lives at its
// new name (second).
void Record(TMyRenameData& renames, const TMoves& moves) {
  for (const auto& [oldName, newName] : moves) {
    if (TMyRenameItem* item = renames.FindByOld(oldName)) {
      if (item->OldName == newName)
        renames.Remove(item);  // back where it was committed
      else
        item->NewName = newName;
    } else {
      renames.Add(oldName, newName);
    }
  }
}

// Records the pending renames of the move just made; when that fails the
// move is undone, so that the working copy and the repository keep
// agreeing. The engine's list changes only once the file is written.
void SaveOrMoveBack(TPelto_Engine& engine, const TMoves& moves, const std::string& moved,
                    const std::string& back) {
  TMyRenameData next;
  for (const TMyRenameItem& r : engine.Renames) next.Add(r.OldName, r.NewName);
  Record(next, moves);
  try {
    engine.SaveRenamesFrom(next);
  } catch (...) {
    try {
      platform::MovePath(moved, back);
    } catch (const EPeltoError&) {
      // The first failure is the one to report.
    }
    throw;
  }
  Record(engine.Renames, moves);
}

// A name that a pending rename has vacated stays the old name of that
// committed file until the rename is committed: one staged snapshot cannot
// hold both that file's leaving and another file's arrival under one name.
void CheckNotVacated(const TPelto_Engine& engine, std::string_view newName,
                     std::string_view committedName) {
  const TMyRenameItem* item = engine.Renames.FindByOld(newName);
  if (item && !SameText(item->OldName, committedName))
    throw ERefused(
        Format("'%s' was renamed to '%s' and that rename is not committed yet; "
               "commit it first",
               item->OldName.c_str(), item->NewName.c_str()));
}

// A rename that is staged would no longer match its pending rename.
void CheckRenameNotStaged(const TPelto_Engine& engine, const std::string& committedName) {
  if (engine.Index->Files.FindRenamed(committedName, true))
    throw ERefused(
        Format("The rename of '%s' is staged; unstage it before renaming the file "
               "again",
               committedName.c_str()));
}

// The working file at a committed name that another file's pending rename
// has taken is that other file, not the committed one.
const TMyRenameItem* TakenBy(const TPelto_Engine& engine, const std::string& current,
                             const std::string& committedName) {
  const TMyRenameItem* other = engine.Renames.FindByNew(current);
  return other && !SameText(other->OldName, committedName) ? other : nullptr;
}

void MoveCreatingParent(const std::string& from, const std::string& to) {
  platform::CreateDirectories(platform::ParentDirectory(to));
  platform::MovePath(from, to);
}

}  // namespace

bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName) {
  platform::CheckRelativeName(newName);
  TPelto_Engine::WriteLock lock(engine);
  const TMyFile* record = base.Files.Find(oldName);
  if (!record || record->Deleted)
    throw ENotFound(Format("'%.*s' is not a file of the last commit",
                           static_cast<int>(oldName.size()), oldName.data()));
  const TMyRenameItem* item = engine.Renames.FindByOld(record->FileName());
  const std::string current = item ? item->NewName : record->FileName();
  if (newName == current) return false;
  // Names are compared ignoring case: the two sides of such a rename would
  // be one name.
  if (newName != record->FileName() && SameText(newName, record->FileName()))
    throw ERefused(Format("'%s' and '%.*s' differ only in letter case", record->FileName().c_str(),
                          static_cast<int>(newName.size()), newName.data()));
  if (const TMyRenameItem* other = TakenBy(engine, current, record->FileName()))
    throw ERefused(
        Format("'%s' in the working copy is '%s', renamed; the committed '%s' is "
               "not there",
               current.c_str(), other->OldName.c_str(), current.c_str()));
  const std::string target = engine.WorkingPath(newName);
  if (platform::PathExists(target)) throw ERefused("File already exists");
  CheckNotVacated(engine, newName, record->FileName());
  CheckRenameNotStaged(engine, record->FileName());
  // Refused before the move: a move whose rename cannot be recorded would
  // cost the file its history.
  if (!item || item->OldName != newName) TMyRenameData::CheckCanHold(record->FileName(), newName);
  const std::string from = engine.WorkingPath(current);
  MoveCreatingParent(from, target);
  SaveOrMoveBack(engine, {{record->FileName(), std::string(newName)}}, target, from);
  return true;
}

bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder) {
  if (newFolder == oldFolder) return false;
  platform::CheckRelativeName(oldFolder);
  platform::CheckRelativeName(newFolder);
  TPelto_Engine::WriteLock lock(engine);
  const std::string target = engine.WorkingPath(newFolder);
  if (platform::DirectoryExists(target)) throw ERefused("Folder already exists");
  const std::string prefix = std::string(oldFolder) + "\\";
  // Every committed file that is under the folder now (by its pending new
  // name where it has one) moves with it; one deleted from the working copy
  // does not move, and a rename recorded for it would name a file that is
  // not there.
  TMoves moves;
  for (const TMyFile& r : base.Files) {
    if (r.Deleted) continue;
    const TMyRenameItem* item = engine.Renames.FindByOld(r.FileName());
    const std::string current = item ? item->NewName : r.FileName();
    if (current.compare(0, prefix.size(), prefix) != 0) continue;
    if (!platform::FileExists(engine.WorkingPath(current))) continue;
    if (TakenBy(engine, current, r.FileName())) continue;  // moves as that other file
    std::string moved = std::string(newFolder) + current.substr(oldFolder.size());
    CheckNotVacated(engine, moved, r.FileName());
    CheckRenameNotStaged(engine, r.FileName());
    if (!item || item->OldName != moved) TMyRenameData::CheckCanHold(r.FileName(), moved);
    moves.emplace_back(r.FileName(), std::move(moved));
  }
  const std::string from = engine.WorkingPath(oldFolder);
  MoveCreatingParent(from, target);
  SaveOrMoveBack(engine, moves, target, from);
  try {
    engine.RebuildCache();
  } catch (const EPeltoError&) {
    // The rename is done and recorded; a cache that could not be rewritten
    // still answers for the same version.
  }
  return true;
}

}  // namespace pelto
