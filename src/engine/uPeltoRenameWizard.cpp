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

// Moves `from` to `to` (stored names) and records that each committed file
// (first) now lives at its new name (second): a journal first, the move as
// its point, then Rename.txt. A move cut short leaves the pending renames as
// they were; one cut short after the move gets its renames recorded by
// whoever comes next. A move made already (`alreadyMoved`) only records.
void MoveAndRecord(TPelto_Engine& engine, const std::string& from, const std::string& to,
                   const TMoves& moves, bool alreadyMoved = false) {
  TJournal journal;
  journal.Point = TJournal::ptMoved;
  journal.Move = {from, to};
  for (const auto& [committed, moved] : moves) {
    const TMyRenameItem* item = engine.Renames.FindByOld(committed);
    if (item && item->OldName == moved)
      journal.Forget.emplace_back(item->OldName, item->NewName);  // back where it was committed
    else
      journal.Record.emplace_back(committed, moved);
  }
  const std::string source = engine.WorkingPath(from);
  const std::string target = engine.WorkingPath(to);
  engine.BeginJournal(journal);
  std::vector<std::string> made;
  try {
    if (!alreadyMoved) {
      made = platform::CreateDirectoriesReporting(platform::ParentDirectory(target));
      platform::MovePath(source, target);
    }
  } catch (...) {
    platform::RemoveEmptyDirectories(made);
    engine.DropJournal();
    throw;
  }
  engine.ApplyJournal(journal);
  // What the tidying could not write is written before the next write.
  engine.Tidy(journal);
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

// Where the committed file `committedName` is in the working copy: at its
// pending rename's new name, unless that rename was undone (the file is back
// under its committed name and the new name is empty).
std::string CurrentName(const TPelto_Engine& engine, const TMyRenameItem* item,
                        const std::string& committedName) {
  if (!item) return committedName;
  if (!platform::FileExists(engine.WorkingPath(item->NewName)) &&
      platform::FileExists(engine.WorkingPath(committedName)))
    return committedName;
  return item->NewName;
}

// The working file at a committed name that another file's pending rename
// has taken is that other file, not the committed one.
const TMyRenameItem* TakenBy(const TPelto_Engine& engine, const std::string& current,
                             const std::string& committedName) {
  const TMyRenameItem* other = engine.Renames.FindByNew(current);
  return other && !SameText(other->OldName, committedName) ? other : nullptr;
}

}  // namespace

bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName, bool alreadyMoved) {
  platform::CheckRelativeName(newName);
  TPelto_Engine::WriteLock lock(engine);
  const TMyFile* record = base.Files.Find(oldName);
  if (!record || record->Deleted)
    throw ENotFound(Format("'%.*s' is not a file of the last commit",
                           static_cast<int>(oldName.size()), oldName.data()));
  const TMyRenameItem* item = engine.Renames.FindByOld(record->FileName());
  const std::string current = CurrentName(engine, item, record->FileName());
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
  if (alreadyMoved) {
    const std::string shown(newName);
    if (!platform::FileExists(target))
      throw ENotFound(
          Format("'%s' is not there: only a file moved already can be recorded so", shown.c_str()));
    if (platform::PathExists(engine.WorkingPath(current)))
      throw ERefused(Format("'%s' is still there: it was not moved", current.c_str()));
  } else if (platform::PathExists(target)) {
    throw ERefused("File already exists");
  }
  CheckNotVacated(engine, newName, record->FileName());
  CheckRenameNotStaged(engine, record->FileName());
  // Refused before the move: a move whose rename cannot be recorded would
  // cost the file its history.
  if (!item || item->OldName != newName) TMyRenameData::CheckCanHold(record->FileName(), newName);
  MoveAndRecord(engine, current, std::string(newName), {{record->FileName(), std::string(newName)}},
                alreadyMoved);
  return true;
}

bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder,
                           bool alreadyMoved) {
  if (newFolder == oldFolder) return false;
  platform::CheckRelativeName(oldFolder);
  platform::CheckRelativeName(newFolder);
  TPelto_Engine::WriteLock lock(engine);
  const std::string target = engine.WorkingPath(newFolder);
  if (alreadyMoved) {
    if (!platform::DirectoryExists(target))
      throw ENotFound(Format("'%s' is not there: only a folder moved already can be recorded so",
                             std::string(newFolder).c_str()));
    if (platform::PathExists(engine.WorkingPath(oldFolder)))
      throw ERefused(
          Format("'%s' is still there: it was not moved", std::string(oldFolder).c_str()));
  } else if (platform::DirectoryExists(target)) {
    throw ERefused("Folder already exists");
  }
  const std::string prefix = std::string(oldFolder) + "\\";
  // Every committed file that is under the folder now (by its pending new
  // name where it has one) moves with it; one deleted from the working copy
  // does not move, and a rename recorded for it would name a file that is
  // not there.
  TMoves moves;
  for (const TMyFile& r : base.Files) {
    if (r.Deleted) continue;
    const TMyRenameItem* item = engine.Renames.FindByOld(r.FileName());
    const std::string current = CurrentName(engine, item, r.FileName());
    if (current.compare(0, prefix.size(), prefix) != 0) continue;
    std::string moved = std::string(newFolder) + current.substr(oldFolder.size());
    if (!platform::FileExists(engine.WorkingPath(alreadyMoved ? moved : current))) continue;
    if (TakenBy(engine, current, r.FileName())) continue;  // moves as that other file
    CheckNotVacated(engine, moved, r.FileName());
    CheckRenameNotStaged(engine, r.FileName());
    if (!item || item->OldName != moved) TMyRenameData::CheckCanHold(r.FileName(), moved);
    moves.emplace_back(r.FileName(), std::move(moved));
  }
  MoveAndRecord(engine, std::string(oldFolder), std::string(newFolder), moves, alreadyMoved);
  try {
    engine.RebuildCache();
  } catch (const EPeltoError&) {
    // The rename is done and recorded; a cache that could not be rewritten
    // still answers for the same version.
  }
  return true;
}

}  // namespace pelto
