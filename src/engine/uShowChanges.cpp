#include "engine/uShowChanges.h"

#include "engine/uListBoxData.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/uMyFileObjects.h"

namespace pelto {

namespace {

std::string WriteTemp(const std::string& name, int revision, const TContent& content) {
  const std::string path = TempFileForRevision(name, revision);
  platform::WriteFileAtomic(path, content.Bytes());
  return path;
}

}  // namespace

std::optional<TComparison> PrepareComparison(TPelto_Engine& engine, const TListItemData& row,
                                             bool stagedList) {
  if (row.Status == lsNew || row.Status == lsMissing || row.Status == lsDeleted)
    return std::nullopt;
  const TListItemData* pair = nullptr;
  if (row.Status == lsRenamedOld) {
    pair = row.RenameLink;
    if (!pair)
      throw ENotFound(Format("Link to renamed file for '%s' is not founded", row.FileName.c_str()));
  }
  const std::string bare(platform::BaseName(row.FileName));
  TComparison comparison;

  comparison.LeftReadOnly = true;
  if (stagedList && row.Status == lsAdded) {
    comparison.LeftTitle = " (BEFORE)";  // nothing older: no left file
  } else {
    comparison.LeftTitle = bare + " (BEFORE)";
    comparison.LeftFileName = WriteTemp(row.FileName, 0, (pair ? *pair : row).Before.Content());
  }

  comparison.RightTitle = bare + " (AFTER)";
  if (pair) {
    comparison.RightFileName = WriteTemp(row.FileName, 1, pair->After.Content());
  } else if (stagedList) {
    // A staged file new to the repository holds its content on the before
    // side only; that content is what it adds.
    const bool onlyBefore = row.Status == lsAdded && row.After.Content().Empty();
    comparison.RightFileName =
        WriteTemp(row.FileName, 1, onlyBefore ? row.Before.Content() : row.After.Content());
  } else if (row.Status == lsModifiedAfterStaging) {
    comparison.RightFileName = WriteTemp(row.FileName, 1, row.After.Content());
    comparison.RightReadOnly = true;
  } else {
    comparison.RightFileName = row.Owner ? row.Owner->FullPath() : engine.WorkingPath(row.FileName);
  }
  return comparison;
}

}  // namespace pelto
