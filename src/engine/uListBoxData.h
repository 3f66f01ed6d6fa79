#pragma once
// Change rows: one file's difference between two states, with both sides'
// contents, their digests and, for text files, their line comparison.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../store/Content.h"
#include "../store/Digest.h"
#include "../store/OwningList.h"

namespace pelto {

class TFileObject;
class TListItemData;
class TStandardTextComparer;
struct TDiffBlock;
struct TMyRenameItem;

enum TListStatus : std::uint8_t {
  lsNew = 0,
  lsAdded = 1,
  lsMissing = 2,
  lsDeleted = 3,
  lsModified = 4,
  lsModifiedAfterStaging = 5,
  lsRenamedNew = 6,
  lsRenamedOld = 7,
  lsRenamedModified = 8,
};

// "lsNew" ... "lsRenamedModified"
const char* StatusName(std::uint8_t status);
// The status in words, as people read it: "new", "modified after staging",
// "renamed away", ...; "unknown" for a value without a status.
const char* StatusDescription(std::uint8_t status);

// One side of a row.
class TMyFileData {
 public:
  explicit TMyFileData(TListItemData* owner) : Owner(owner) {}
  TMyFileData(const TMyFileData&) = delete;
  TMyFileData& operator=(const TMyFileData&) = delete;

  TListItemData* const Owner;

  const TContent& Content() const { return content_; }
  // The text split into lines (CR LF, CR or LF) when the row is a text
  // file; empty otherwise. Split on first use, safely from several threads
  // at once; views into the content.
  const std::vector<std::string_view>& Lines() const;

  void LoadFromWorkingFile(const std::string& path);
  void SetFromContent(TContent content);
  void Assign(const TMyFileData& other) { SetFromContent(other.content_); }
  void Clear() { SetFromContent(TContent()); }
  // Lets the uncompressed bytes and the lines go where the content can give
  // them back (a stored block, a file); they are made again when wanted.
  // Needs the side to itself.
  void Release();

 private:
  TContent content_;
  // Made by Lines, for a text only: most rows are never shown.
  mutable std::unique_ptr<const std::vector<std::string_view>> lines_;
  mutable std::atomic<bool> linesReady_{false};
};

class TListItemData {
 public:
  TListItemData();
  ~TListItemData();
  TListItemData(const TListItemData&) = delete;
  TListItemData& operator=(const TListItemData&) = delete;

  // (The small members last, side by side: a status lists many rows.)
  const TFileObject* Owner = nullptr;  // the working file the row was made for
  TMyFileData Before{this};
  TMyFileData After{this};
  TDigest BeforeDigest{};
  TDigest AfterDigest{};
  std::string FileName;
  TListItemData* RenameLink = nullptr;
  TListItemData* RenamedModifiedLink = nullptr;
  TMyRenameItem* RenameItem = nullptr;
  std::int32_t BaseLinkVersion = 0;
  std::int32_t BaseRevision = 0;
  std::uint8_t Status = lsNew;
  bool IsText = false;
  bool IsRenamePair = false;

  void SetName(std::string_view name) { FileName = std::string(name); }
  void CalcDigests();
  void CalcBeforeDigest();
  void CalcAfterDigest();
  // Compares the lines of both sides (MatchLimit 50). The comparison is
  // made when it is first asked for: whether the lines differ (by reading
  // both sides side by side up to the first difference) when
  // HasDifferences is, the blocks when Blocks are, so that a row that is
  // never shown holds neither text.
  void CompareText();
  // The same, where whether the lines differ is known already.
  void CompareText(bool differs);
  void ClearComparison();
  bool DigestsEqual() const { return BeforeDigest == AfterDigest; }
  // Whether the comparison found a line that differs; false without one.
  bool HasDifferences() const;
  // Whether the row has a line comparison (CompareText since the last
  // ClearComparison).
  bool Compared() const { return differs_.load(std::memory_order_acquire) != kNotCompared; }
  // The changed blocks of lines, made on first use; empty without a
  // comparison. Safe from several threads at once; the sides must not
  // change meanwhile.
  const std::vector<TDiffBlock>& Blocks() const;

  // The working file the row was made for is larger than any content the
  // repository stores: staging it is refused.
  bool TooLargeToStore() const;

  bool IsNewFile() const { return Status == lsNew || Status == lsAdded; }
  bool IsDeletion() const { return Status == lsMissing || Status == lsDeleted; }
  bool HasComparison() const { return Status == lsAdded || Status >= lsModified; }

 private:
  enum Known : std::uint8_t { kNotCompared, kUnknown, kSame, kDiffers };
  // Guards the comparison: one of a few locks shared by all rows, rather
  // than a lock in each of many rows.
  std::mutex& CompareLock() const;
  mutable std::atomic<Known> differs_{kNotCompared};
  mutable std::atomic<bool> blocksReady_{false};
  mutable std::unique_ptr<TStandardTextComparer> comparer_;
};

class TPeltoDataList : public OwningList<TListItemData> {
 public:
  // The first row whose FileName equals `name` ignoring case.
  TListItemData* FindByName(std::string_view name, int* position = nullptr) const;
};

// What follows a rename pair's name in the lists: ` (Renamed from "old")`
// on the new name, ` (Renamed to "new")` on the other; "" for a row that is
// no rename pair.
std::string RenameAnnotation(const TListItemData& row);

// The unstaged rows in the order the lists show them: every row but the new
// files first, then the new files (lsNew, lsAdded); each group by name,
// bytes as unsigned values, case significant.
std::vector<TListItemData*> UnstagedDisplayOrder(const TPeltoDataList& rows);

}  // namespace pelto
