#include "engine/uPeltoRenameWizard.h"

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace pelto {

namespace {

// Records that the committed file `oldName` now lives at `newName`.
void Record(TPelto_Engine& engine, std::string_view oldName, std::string_view newName) {
  if (TMyRenameItem* item = engine.Renames.FindByOld(oldName)) {
    if (item->OldName == newName)
      engine.Renames.Remove(item);  // back where it was committed
    else
      item->NewName = std::string(newName);
  } else {
    engine.Renames.Add(oldName, newName);
  }
}

// Records the pending renames; when that fails the move is undone, so that
// the working copy and the repository keep agreeing.
void SaveOrMoveBack(TPelto_Engine& engine, const std::string& moved, const std::string& back) {
  try {
    engine.SaveRenames();
  } catch (...) {
    try {
      platform::MovePath(moved, back);
    } catch (const EPeltoError&) {
      // The first failure is the one to report.
    }
    throw;
  }
}

void MoveCreatingParent(const std::string& from, const std::string& to) {
  platform::CreateDirectories(platform::ParentDirectory(to));
  platform::MovePath(from, to);
}

}  // namespace

bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName) {
  if (newName == oldName) return false;
  platform::CheckRelativeName(newName);
  TPelto_Engine::WriteLock lock(engine);
  const TMyFile* record = base.Files.Find(oldName);
  if (!record || record->Deleted)
    throw EPeltoError(Format("'%.*s' is not a file of the last commit",
                             static_cast<int>(oldName.size()), oldName.data()));
  const std::string target = engine.WorkingPath(newName);
  if (platform::PathExists(target)) throw EPeltoError("File already exists");
  const TMyRenameItem* item = engine.Renames.FindByOld(record->FileName());
  const std::string current = item ? item->NewName : record->FileName();
  const std::string from = engine.WorkingPath(current);
  MoveCreatingParent(from, target);
  Record(engine, record->FileName(), newName);
  SaveOrMoveBack(engine, target, from);
  return true;
}

bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder) {
  if (newFolder == oldFolder) return false;
  platform::CheckRelativeName(oldFolder);
  platform::CheckRelativeName(newFolder);
  TPelto_Engine::WriteLock lock(engine);
  const std::string target = engine.WorkingPath(newFolder);
  if (platform::DirectoryExists(target)) throw EPeltoError("Folder already exists");
  const std::string prefix = std::string(oldFolder) + "\\";
  const std::string from = engine.WorkingPath(oldFolder);
  MoveCreatingParent(from, target);
  // Every committed file that is under the folder now (by its pending new
  // name where it has one) moves with it.
  for (const TMyFile& r : base.Files) {
    if (r.Deleted) continue;
    const TMyRenameItem* item = engine.Renames.FindByOld(r.FileName());
    const std::string current = item ? item->NewName : r.FileName();
    if (current.compare(0, prefix.size(), prefix) != 0) continue;
    Record(engine, r.FileName(), std::string(newFolder) + current.substr(oldFolder.size()));
  }
  SaveOrMoveBack(engine, target, from);
  try {
    engine.RebuildCache();
  } catch (const EPeltoError&) {
    // The rename is done and recorded; a cache that could not be rewritten
    // still answers for the same version.
  }
  return true;
}

}  // namespace pelto
