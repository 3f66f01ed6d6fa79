/*
 * Builds the two sides of a comparison, either for a working or staged change row or for a
 * committed history record. It writes each side's content to a temporary file and returns a
 * TComparison holding the titles, paths and read-only flags. For a row holding a rename's old
 * name, PrepareComparison takes both sides from the linked row. PrepareHistoryComparison compares
 * a record with the same file in the previous container, which it loads through the store. Both
 * raise ENotFound when a rename's partner or the stored content is missing.
 */
#include "engine/uShowChanges.h"

#include "engine/uListBoxData.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/uMyFileObjects.h"

namespace pelto {

namespace {

// The revision only picks the temporary path: PrepareComparison uses 0 for the left side and 1 for
// the right, while history comparisons use container version numbers.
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
  // For the old name of a rename, the left side takes the linked row's Before content and the
  // right side takes its After content.
  if (row.Status == lsRenamedOld) {
    pair = row.RenameLink;
    if (!pair)
      throw ENotFound(Format("Link to renamed file for '%s' is not founded", row.FileName.c_str()));
  }
  const std::string bare(platform::BaseName(row.FileName));
  TComparison comparison;

  comparison.LeftReadOnly = true;
  // A file added in the staged list has no older content, so LeftFileName stays empty and the
  // title carries no file name.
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
    // Otherwise the right side is the editable working file: the owner's full path when the row
    // has an owner, else the engine's working path for the name.
    comparison.RightFileName = row.Owner ? row.Owner->FullPath() : engine.WorkingPath(row.FileName);
  }
  return comparison;
}

namespace {

// Splits on backslash only, so "a\\b.txt" gives "b.txt", and a name without one is returned whole.
std::string Bare(const std::string& name) {
  const auto slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

const TContent& ContentOf(TPelto_Engine& engine, TMyFile& record) {
  if (!engine.ReadContent(record, false))
    throw ENotFound(Format("The content of '%s' (version %d) is not stored",
                           record.FileName().c_str(), record.LinkVersion));
  return record.Content;
}

}  // namespace

std::optional<TComparison> PrepareHistoryComparison(TPelto_Engine& engine, TMyContaner& version,
                                                    TMyFile& record) {
  if (record.IsInherited()) return std::nullopt;
  // The right side: this version's record; the old name of a rename shows
  // the file under its new name.
  const TContent* right = &record.Content;
  // A record that is both Renamed and Deleted holds the old name, so the right side is the content
  // of the new-name record in the same version.
  if (record.Renamed && record.Deleted) {
    TMyFile* moved = version.Files.Find(record.LinkedFileName);
    if (!moved)
      throw ENotFound(Format("Cannot find renamed filename '%s'", record.LinkedFileName.c_str()));
    right = &ContentOf(engine, *moved);
  }
  const TMyContaner* previous = engine.Store->Containers.Previous(version);
  // When there is no previous container, or it cannot be loaded, earlier stays null.
  TMyContaner* before = previous ? engine.Store->LoadedContainer(previous->Version) : nullptr;
  // A new-name record (Renamed, not Deleted) is looked up in the previous version under its
  // LinkedFileName.
  TMyFile* earlier =
      before ? before->Files.Find(record.Renamed && !record.Deleted ? record.LinkedFileName
                                                                    : record.FileName())
             : nullptr;
  TComparison c;
  c.LeftReadOnly = c.RightReadOnly = true;
  c.RightTitle = Format("File: %s, Version: %d, Revision: %d", Bare(record.FileName()).c_str(),
                        record.Revision, version.Version);
  c.RightFileName = WriteTemp(record.FileName(), version.Version, *right);
  if (earlier) {
    c.LeftTitle = Format("File: %s, Version: %d, Revision: %d", Bare(earlier->FileName()).c_str(),
                         earlier->Revision, before->Version);
    c.LeftFileName = WriteTemp(earlier->FileName(), before->Version, ContentOf(engine, *earlier));
  } else {
    // No earlier version: an absent file on the left.
    c.LeftTitle = "(none)";
    // Only the path is computed here; no content is written to it.
    c.LeftFileName = TempFileForRevision(record.FileName(), 0);
  }
  return c;
}

}  // namespace pelto
