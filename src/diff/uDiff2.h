#pragma once
// The character difference engine: a shortest edit script between two byte
// strings (Myers' O(ND) algorithm, linear-space bisection), returned as one
// item per aligned character position. The side-by-side window runs one per
// pair of changed lines and colours each character by its item's kind.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pelto {

enum TDiffKind : std::uint8_t {
  dkSame = 0,      // the character stands in both strings
  dkAdded = 1,     // only in the second string
  dkDeleted = 2,   // only in the first string
  dkModified = 3,  // a first-string character replaced by a second-string one
};

struct TDiffItem {
  TDiffKind Kind = dkSame;
  char Char1 = 0;  // 0 for dkAdded
  char Char2 = 0;  // 0 for dkDeleted
  // 0-based positions of the item's characters. An added item carries the
  // last first-string position before the insertion (-1 at the start), a
  // deleted one the last second-string position before the deletion.
  std::int32_t Index1 = -1;
  std::int32_t Index2 = -1;

  bool operator==(const TDiffItem&) const = default;
};

class TDiff {
 public:
  // The largest number of rounds a comparison or a sub-problem may use.
  static constexpr std::int32_t MaxDiagonal = 16777215;

  // Lets the user interface process its pending events; called at every
  // sub-problem and every 200 rounds. It may start another comparison on
  // this instance: that one returns false and disturbs nothing.
  using TProcessEvents = std::function<void()>;

  TDiff() = default;
  TDiff(const TDiff&) = delete;
  TDiff& operator=(const TDiff&) = delete;

  // Computes the items of Text1 against Text2. The strings are borrowed for
  // the duration of the call only. Returns false, changing nothing, while a
  // comparison is already running in this instance.
  bool Compare(const char* Text1, const char* Text2, std::int32_t Len1, std::int32_t Len2);
  bool Compare(std::string_view Text1, std::string_view Text2);

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // A copy of item Index; raises EListError outside 0..Count-1.
  TDiffItem GetItem(std::int32_t Index) const;
  const std::vector<TDiffItem>& Items() const { return items_; }

  // Frees all items. Ignored while a comparison runs, whose bookkeeping
  // depends on the items recorded so far.
  void Clear();

  bool Running() const { return running_; }
  void SetOnProcessEvents(TProcessEvents handler) { onProcessEvents_ = std::move(handler); }

 private:
  class TRun;
  friend class TRun;

  void AddChange(std::int32_t Off1, std::int32_t Range, TDiffKind Kind);
  void Append(const TDiffItem& item);

  std::vector<TDiffItem> items_;
  TDiffItem last_{};
  // First item of the trailing run of dkAdded or dkDeleted items, so that
  // merging an opposite change does not search back through the run.
  std::size_t runStart_ = 0;
  bool running_ = false;
  const char* text1_ = nullptr;
  const char* text2_ = nullptr;
  TProcessEvents onProcessEvents_;
};

}  // namespace pelto
