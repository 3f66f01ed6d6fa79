// Staging and unstaging some changed lines of a file.
//
// The staged content made lies between the older side of the row and its
// newer one (diff/LineChoice.h); the file then gets the rows a scan gives a
// file staged and then changed, made by the scan's own code. As with whole
// rows, everything that can fail (reading the sides, reading the base,
// saving the snapshot) happens before the lists change.

#include "diff/UnifiedDiff.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"

namespace pelto {

namespace {

// Inserts a row where the sorted list holds its name.
void InsertSorted(TPeltoDataList& list, std::unique_ptr<TListItemData> row) {
  int lo = 0, hi = list.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareOrdinal(list[mid].FileName, row->FileName) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  list.Insert(lo, std::move(row));
}

}  // namespace

const char* TPeltoEngine_Loader::WholeOnly(const TListItemData& row, bool stagedList) {
  if (row.IsRenamePair || row.Status == lsRenamedNew || row.Status == lsRenamedOld ||
      row.Status == lsRenamedModified)
    return "part of a rename";
  if (row.IsDeletion()) return "a deletion";
  // A staged new file has no older side; an unstaged change of one
  // (lsAdded) has the staged content.
  if (row.Status == lsNew || (stagedList && row.Status == lsAdded)) return "a new file";
  if (!row.IsText) return "a binary file";
  return nullptr;
}

void TPeltoEngine_Loader::RequirePart(const TListItemData& row, bool stagedList, const char* done) {
  if (const char* why = WholeOnly(row, stagedList))
    throw ERefused(
        Format("'%s' is %s: only the whole file can be %s", row.FileName.c_str(), why, done));
}

std::vector<TDiffBlock> TPeltoEngine_Loader::PickBlocks(TListItemData& row, TLineCut cut) {
  if (cut == TLineCut::Patch) {
    // The one text rule decided the row, as it decides its patch.
    if (!row.IsText)
      throw ERefused(
          Format("'%s' is a binary file: only the whole file can be staged, unstaged or reverted",
                 row.FileName.c_str()));
    return PatchBlocks(PatchLines(row.Before.Content().Bytes()),
                       PatchLines(row.After.Content().Bytes()));
  }
  if (!row.Compared()) row.CompareText();
  return row.Blocks();
}

void TPeltoEngine_Loader::ReplaceRows(TListItemData* oldStaged, TListItemData* oldUnstaged,
                                      std::unique_ptr<TListItemData> staged,
                                      std::unique_ptr<TListItemData> companion) {
  // The file's rows keep their places: same name, same position.
  if (oldStaged) Staged.Delete(Staged.IndexOf(oldStaged));
  if (oldUnstaged) Unstaged.Delete(Unstaged.IndexOf(oldUnstaged));
  InsertSorted(Staged, std::move(staged));
  if (companion) InsertSorted(Unstaged, std::move(companion));
}

int TPeltoEngine_Loader::AddLinesToCommit(TListItemData& row, const TLinePick& pick,
                                          const TSaveSnapshot& save) {
  // The checks of staging the whole row, and the staged row it goes into.
  RequirePart(row, false, "staged");
  TListItemData* const target = CheckStageOne(row);
  const std::string_view older = row.Before.Content().Bytes();
  const std::string_view newer = row.After.Content().Bytes();
  const std::vector<TDiffBlock> blocks = PickBlocks(row, pick.Cut);
  std::string mixed = MixLines(older, newer, pick.Cut, blocks, pick.Lines, TMatchedSide::Older);
  if (mixed == older) return 0;
  if (mixed == newer) return AddToCommit({&row}, save);

  const std::string name = row.FileName;
  std::unique_ptr<TMyContaner> next = StagedSnapshot->Duplicate();
  // A file not staged yet gets its record as staging it whole would.
  if (!target) StageRecordIn(*next, row);
  TMyFile* record = next->Files.Find(name);
  if (!record || record->Renamed || record->Deleted) NotInIndex(name);
  record->Content = TContent(std::move(mixed));
  record->Digest = record->Content.Sha256();

  auto staged = std::make_unique<TListItemData>();
  staged->Owner = row.Owner;
  auto companion = StagedRows(name, *record, *staged, Base ? *Base : *next, row.After.Content(),
                              row.AfterDigest);
  staged->SetName(name);
  ReplaceSnapshot(std::move(next), save);
  ReplaceRows(target, &row, std::move(staged), std::move(companion));
  return 1;
}

int TPeltoEngine_Loader::RemoveLinesFromCommit(TListItemData& row, const TLinePick& pick,
                                               const TSaveSnapshot& save) {
  RequirePart(row, true, "unstaged");
  TListItemData* const kept = CheckUnstageOne(row);
  const std::string_view older = row.Before.Content().Bytes();
  const std::string_view newer = row.After.Content().Bytes();
  const std::vector<TDiffBlock> blocks = PickBlocks(row, pick.Cut);
  // What stays staged: the changes not picked.
  std::string mixed = MixLines(older, newer, pick.Cut, blocks,
                               OtherChangedLines(pick.Lines, blocks), TMatchedSide::Newer);
  if (mixed == newer) return 0;
  if (mixed == older) return RemoveFromCommit({&row}, save);

  const std::string name = row.FileName;
  // The working file: as the companion row holds it, or read now (it may
  // differ from the staged content in its line ends alone).
  TContent working;
  TDigest workingDigest{};
  if (kept) {
    working = kept->After.Content();
    workingDigest = kept->AfterDigest;
  } else {
    working = TContent(platform::ReadWorkingFile(Engine.WorkingPath(name)));
    workingDigest = working.Sha256();
  }

  std::unique_ptr<TMyContaner> next = StagedSnapshot->Duplicate();
  TMyFile* record = next->Files.Find(name);
  if (!record || record->Renamed || record->Deleted) NotInIndex(name);
  record->Content = TContent(std::move(mixed));
  record->Digest = record->Content.Sha256();

  auto staged = std::make_unique<TListItemData>();
  staged->Owner = row.Owner;
  auto companion = StagedRows(name, *record, *staged, Base ? *Base : *next, working, workingDigest);
  staged->SetName(name);
  ReplaceSnapshot(std::move(next), save);
  ReplaceRows(&row, kept, std::move(staged), std::move(companion));
  return 1;
}

}  // namespace pelto
