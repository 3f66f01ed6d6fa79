#include "engine/uListBoxData.h"

#include <algorithm>
#include <mutex>
#include <span>

#include "diff/uMyDiff.h"
#include "platform/Files.h"
#include "store/Digest.h"
#include "store/NameOrder.h"
#include "store/Names.h"
#include "store/TextLines.h"
#include "store/Zlib.h"
#include "store/uMyFileObjects.h"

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
  static const std::vector<std::string_view> kNone;
  if (!linesReady_.load(std::memory_order_acquire)) {
    // One lock for every row: contended only while two threads split the
    // same rows for the first time.
    static std::mutex splitting;
    std::lock_guard<std::mutex> g(splitting);
    if (!linesReady_.load(std::memory_order_relaxed)) {
      if (Owner && Owner->IsText)
        lines_ =
            std::make_unique<const std::vector<std::string_view>>(SplitLines(content_.Bytes()));
      linesReady_.store(true, std::memory_order_release);
    }
  }
  return lines_ ? *lines_ : kNone;
}

void TMyFileData::LoadFromWorkingFile(const std::string& path) {
  SetFromContent(TContent(platform::ReadWorkingFile(path)));
}

void TMyFileData::SetFromContent(TContent content) {
  content_ = std::move(content);
  lines_.reset();
  linesReady_.store(false, std::memory_order_relaxed);
}

void TMyFileData::Release() {
  content_.ReleasePlain();
  lines_.reset();
  linesReady_.store(false, std::memory_order_relaxed);
}

TListItemData::TListItemData() = default;
TListItemData::~TListItemData() = default;

std::mutex& TListItemData::CompareLock() const {
  // A row's lock is held only while that row compares, never with
  // another's: rows sharing one wait for each other at most.
  static std::mutex locks[64];
  return locks[(reinterpret_cast<std::uintptr_t>(this) / alignof(TListItemData)) % 64];
}

void TListItemData::CalcDigests() {
  CalcBeforeDigest();
  CalcAfterDigest();
}
void TListItemData::CalcBeforeDigest() {
  BeforeDigest = Before.Content().Sha256();
}
void TListItemData::CalcAfterDigest() {
  AfterDigest = After.Content().Sha256();
}

void TListItemData::CompareText() {
  std::lock_guard<std::mutex> g(CompareLock());
  if (comparer_) comparer_->Clear();
  blocksReady_.store(false, std::memory_order_relaxed);
  differs_.store(kUnknown, std::memory_order_release);
}

void TListItemData::CompareText(bool differs) {
  std::lock_guard<std::mutex> g(CompareLock());
  if (comparer_) comparer_->Clear();
  blocksReady_.store(false, std::memory_order_relaxed);
  differs_.store(differs ? kDiffers : kSame, std::memory_order_release);
}

void TListItemData::ClearComparison() {
  std::lock_guard<std::mutex> g(CompareLock());
  if (comparer_) comparer_->Clear();
  blocksReady_.store(false, std::memory_order_relaxed);
  differs_.store(kNotCompared, std::memory_order_release);
}

bool TListItemData::TooLargeToStore() const {
  return Owner && Owner->Size > kMaxContentSize;
}

bool TListItemData::HasDifferences() const {
  const Known known = differs_.load(std::memory_order_acquire);
  if (known != kUnknown) return known == kDiffers;
  std::lock_guard<std::mutex> g(CompareLock());
  if (differs_.load(std::memory_order_relaxed) == kUnknown) {
    // Equal digests are equal bytes; otherwise the lines are read up to
    // the first that differs.
    const bool same = (BeforeDigest == AfterDigest && !IsZeroDigest(BeforeDigest)) ||
                      SameLines(Before.Content(), After.Content());
    differs_.store(same ? kSame : kDiffers, std::memory_order_release);
  }
  return differs_.load(std::memory_order_relaxed) == kDiffers;
}

const std::vector<TDiffBlock>& TListItemData::Blocks() const {
  static const std::vector<TDiffBlock> kNone;
  if (blocksReady_.load(std::memory_order_acquire)) return comparer_->Blocks();
  if (differs_.load(std::memory_order_acquire) == kNotCompared) return kNone;
  std::lock_guard<std::mutex> g(CompareLock());
  if (differs_.load(std::memory_order_relaxed) == kNotCompared) return kNone;
  if (blocksReady_.load(std::memory_order_relaxed)) return comparer_->Blocks();
  if (!comparer_) comparer_ = std::make_unique<TStandardTextComparer>();
  TStandardTextComparer& comparer = *comparer_;
  comparer.Clear();
  comparer.MatchLimit = 50;
  // Lines the streaming comparison found equal, or equal bytes, have no
  // blocks: no need to split them.
  if (differs_.load(std::memory_order_relaxed) != kSame &&
      Before.Content().Bytes() != After.Content().Bytes()) {
    const std::span<const std::string_view> a = Before.Lines(), b = After.Lines();
    // Long texts: the lines they share at their start and at their end
    // stay matched as they are, and only the lines between are compared,
    // so that what the comparison holds follows the change rather than the
    // text.
    constexpr std::size_t kTrimFrom = 1 << 16;
    if (a.size() + b.size() < kTrimFrom) {
      comparer.Compare(a, b);
    } else {
      std::size_t head = 0, tail = 0;
      while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
      while (tail < a.size() - head && tail < b.size() - head &&
             a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
      TStandardTextComparer middle;
      middle.MatchLimit = comparer.MatchLimit;
      middle.Compare(a.subspan(head, a.size() - head - tail),
                     b.subspan(head, b.size() - head - tail));
      const auto shift = static_cast<std::int32_t>(head);
      for (const TDiffBlock& d : middle.Blocks())
        comparer.AddBlockForFallback(d.Start1 + shift, d.End1 + shift, d.Start2 + shift,
                                     d.End2 + shift);
    }
  }
  differs_.store(comparer.Count() > 0 ? kDiffers : kSame, std::memory_order_release);
  blocksReady_.store(true, std::memory_order_release);
  return comparer.Blocks();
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
  out.reserve(static_cast<std::size_t>(rows.Count()));
  for (TListItemData& r : rows) out.push_back(&r);
  // By name (the scan's lists are in that order already), then the new
  // files after the rest, each group keeping its order.
  StableSortByName(out, [](const TListItemData* r) -> std::string_view { return r->FileName; });
  std::stable_partition(out.begin(), out.end(),
                        [](const TListItemData* r) { return !r->IsNewFile(); });
  return out;
}

}  // namespace pelto
