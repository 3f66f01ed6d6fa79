#include "engine/uListBoxData.h"

#include <algorithm>
#include <mutex>

#include "diff/uMyDiff.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

const char* StatusName(std::uint8_t status) {
  static const char* const kNames[] = {"lsNew",        "lsAdded",      "lsMissing",
                                       "lsDeleted",    "lsModified",   "lsModifiedAfterStaging",
                                       "lsRenamedNew", "lsRenamedOld", "lsRenamedModified"};
  return status < 9 ? kNames[status] : "lsUnknown";
}

const char* StatusDescription(std::uint8_t status) {
  static const char* const kWords[] = {
      "new",     "added",        "missing",
      "deleted", "modified",     "modified after staging",
      "renamed", "renamed away", "renamed, modified after staging"};
  return status < 9 ? kWords[status] : "unknown";
}

const std::vector<std::string_view>& TMyFileData::Lines() const {
  if (!linesReady_.load(std::memory_order_acquire)) {
    // One lock for every row: contended only while two threads split the
    // same rows for the first time.
    static std::mutex splitting;
    std::lock_guard<std::mutex> g(splitting);
    if (!linesReady_.load(std::memory_order_relaxed)) {
      if (Owner && Owner->IsText) lines_ = SplitLines(content_.Bytes());
      linesReady_.store(true, std::memory_order_release);
    }
  }
  return lines_;
}

void TMyFileData::LoadFromWorkingFile(const std::string& path) {
  SetFromContent(TContent(platform::ReadWorkingFile(path)));
}

void TMyFileData::SetFromContent(TContent content) {
  content_ = std::move(content);
  lines_.clear();
  linesReady_.store(false, std::memory_order_relaxed);
}

TListItemData::TListItemData() = default;
TListItemData::~TListItemData() = default;

void TListItemData::CalcDigests() {
  CalcBeforeDigest();
  CalcAfterDigest();
}
void TListItemData::CalcBeforeDigest() {
  BeforeDigest = CalcSha256(Before.Content().Bytes());
}
void TListItemData::CalcAfterDigest() {
  AfterDigest = CalcSha256(After.Content().Bytes());
}

void TListItemData::CompareText() {
  if (!Comparer) Comparer = std::make_unique<TStandardTextComparer>();
  Comparer->Clear();
  Comparer->MatchLimit = 50;
  // Equal bytes have equal lines: no need to look at them.
  if (Before.Content().Bytes() == After.Content().Bytes()) return;
  Comparer->Compare(Before.Lines(), After.Lines());
}

void TListItemData::ClearComparison() {
  if (Comparer) Comparer->Clear();
}

bool TListItemData::HasDifferences() const {
  return Comparer && Comparer->Count() > 0;
}

std::string RenameAnnotation(const TListItemData& row) {
  if (!row.IsRenamePair || !row.RenameLink) return {};
  return (row.Status == lsRenamedNew ? " (Renamed from \"" : " (Renamed to \"") +
         row.RenameLink->FileName + "\")";
}

TListItemData* TPeltoDataList::FindByName(std::string_view name, int* position) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText((*this)[i].FileName, name)) {
      if (position) *position = i;
      return Items(i);
    }
  if (position) *position = -1;
  return nullptr;
}

std::vector<TListItemData*> UnstagedDisplayOrder(const TPeltoDataList& rows) {
  std::vector<TListItemData*> out;
  for (TListItemData& r : rows) out.push_back(&r);
  std::stable_sort(out.begin(), out.end(), [](const TListItemData* a, const TListItemData* b) {
    if (a->IsNewFile() != b->IsNewFile()) return !a->IsNewFile();
    return CompareOrdinal(a->FileName, b->FileName) < 0;
  });
  return out;
}

}  // namespace pelto
