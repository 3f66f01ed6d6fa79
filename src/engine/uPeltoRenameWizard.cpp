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

void MoveCreatingParent(const std::string& from, const std::string& to) {
  platform::CreateDirectories(platform::ParentDirectory(to));
  platform::MovePath(from, to);
}

}  // namespace

bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName) {
  if (newName == oldName) return false;
  platform::CheckRelativeName(newName);
  const TMyFile* record = base.Files.Find(oldName);
  if (!record || record->Deleted)
    throw EPeltoError(Format("'%.*s' is not a file of the last commit",
                             static_cast<int>(oldName.size()), oldName.data()));
  const std::string target = engine.WorkingPath(newName);
  if (platform::PathExists(target)) throw EPeltoError("File already exists");
  const TMyRenameItem* item = engine.Renames.FindByOld(record->FileName());
  const std::string current = item ? item->NewName : record->FileName();
  // Refused before the move: a move whose rename cannot be recorded would
  // cost the file its history.
  if (!item || item->OldName != newName) TMyRenameData::CheckCanHold(record->FileName(), newName);
  MoveCreatingParent(engine.WorkingPath(current), target);
  Record(engine, record->FileName(), newName);
  engine.SaveRenames();
  return true;
}

bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder) {
  if (newFolder == oldFolder) return false;
  platform::CheckRelativeName(oldFolder);
  platform::CheckRelativeName(newFolder);
  const std::string target = engine.WorkingPath(newFolder);
  if (platform::DirectoryExists(target)) throw EPeltoError("Folder already exists");
  const std::string prefix = std::string(oldFolder) + "\\";
  // Every committed file that is under the folder now (by its pending new
  // name where it has one) moves with it; `record` false only checks,
  // before anything moves, that each of those renames can be recorded.
  auto forEachMoved = [&](bool record) {
    for (const TMyFile& r : base.Files) {
      if (r.Deleted) continue;
      const TMyRenameItem* item = engine.Renames.FindByOld(r.FileName());
      const std::string current = item ? item->NewName : r.FileName();
      if (current.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string to = std::string(newFolder) + current.substr(oldFolder.size());
      if (record)
        Record(engine, r.FileName(), to);
      else if (!item || item->OldName != to)
        TMyRenameData::CheckCanHold(r.FileName(), to);
    }
  };
  forEachMoved(false);
  MoveCreatingParent(engine.WorkingPath(oldFolder), target);
  forEachMoved(true);
  engine.SaveRenames();
  engine.RebuildCache();
  return true;
}

}  // namespace pelto
