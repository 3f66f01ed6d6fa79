#pragma once
// The line comparer: which lines of two versions of a text differ. It is a
// longest-common-block matcher: it takes the longest run of equal lines it
// can find in a region (or the first run of MatchLimit lines), handles the
// part before it, and continues after it. The result is a list of blocks,
// pairs of line ranges that are not matched; everything between blocks
// matches line for line. TDiffNavigation steps through the rows where the
// changes of a view start.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/Errors.h"

namespace pelto {

class ETextComparerError : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

// A reference-counted list of 32-bit integers. Out-of-range indices raise
// EListError.
class TIntegerList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t Add(std::int32_t Value);                 // returns the new item's index
  void Insert(std::int32_t Index, std::int32_t Value);  // Index in 0..Count
  std::int32_t Get(std::int32_t Index) const;
  void Set(std::int32_t Index, std::int32_t Value);
  std::int32_t operator[](std::int32_t Index) const { return Get(Index); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::int32_t> items_;
};
using IIntegerList = std::shared_ptr<TIntegerList>;
inline IIntegerList NewIntegerList() {
  return std::make_shared<TIntegerList>();
}

// Half-open line ranges, 0-based: [Start1, End1) of text 1 against
// [Start2, End2) of text 2.
struct TDiffBlock {
  std::int32_t Start1 = 0;
  std::int32_t End1 = 0;
  std::int32_t Start2 = 0;
  std::int32_t End2 = 0;

  bool operator==(const TDiffBlock&) const = default;
};

// A text as lines without their terminators; the comparer borrows them for
// the duration of Compare.
using TTextLines = std::span<const std::string_view>;
using TLineHashFunc = std::function<std::uint32_t(std::string_view)>;
using TLineEqualFunc = std::function<bool(std::string_view, std::string_view)>;

// The default line hash: the length, then h = h * 19 + c for every byte, in
// wrapping unsigned 32-bit arithmetic.
std::uint32_t HashLine(std::string_view Line);
// The default line equality: same length, same bytes.
inline bool LinesEqual(std::string_view Line1, std::string_view Line2) {
  return Line1 == Line2;
}
// The line without its whitespace bytes (0, 9, 10, 13, 32).
std::string StripSpaces(std::string_view Line);
// The line without leading and trailing whitespace, each inner run of
// whitespace replaced by one blank.
std::string CollapseSpaces(std::string_view Line);

class TProgress;
namespace mydiff {
class TBlockFinder;
}

class TCustomTextComparer {
 public:
  TCustomTextComparer() = default;
  TCustomTextComparer(const TCustomTextComparer&) = delete;
  TCustomTextComparer& operator=(const TCustomTextComparer&) = delete;
  virtual ~TCustomTextComparer() = default;

  void Clear();
  // Clears the result and computes the blocks of Lines1 against Lines2.
  virtual void Compare(TTextLines Lines1, TTextLines Lines2);

  std::int32_t Count() const { return static_cast<std::int32_t>(blocks_.size()); }
  // Allocated block slots: grows by 32 when full, 0 after Clear.
  std::int32_t Capacity() const { return capacity_; }
  const std::vector<TDiffBlock>& Blocks() const { return blocks_; }
  // These raise ETextComparerError "Invalid item index" outside 0..Count-1.
  TDiffBlock GetBlock(std::int32_t Index) const;
  bool IsChanged(std::int32_t Index) const;  // lines on both sides
  bool IsDeleted(std::int32_t Index) const;  // lines of text 1 only
  bool IsAdded(std::int32_t Index) const;    // lines of text 2 only

  // When greater than 0, a match of at least this many lines is taken the
  // moment it is found; otherwise the longest match is searched for.
  std::int32_t MatchLimit = 0;
  // Used only when both are set; otherwise HashLine and LinesEqual.
  TLineHashFunc OnHash;
  TLineEqualFunc OnEqual;
  // When set, asked between the steps of Compare (hashing, the block
  // search, the fallback) whether to stop: Compare raises ECancelled then,
  // and the blocks are incomplete.
  const TProgress* Progress = nullptr;

 private:
  void AddBlock(std::int32_t S1, std::int32_t E1, std::int32_t S2, std::int32_t E2);
  friend class mydiff::TBlockFinder;

 public:
  // Used by the fallback of a comparison that would take too long.
  void AddBlockForFallback(std::int32_t S1, std::int32_t E1, std::int32_t S2, std::int32_t E2) {
    AddBlock(S1, E1, S2, E2);
  }

 private:
  std::vector<TDiffBlock> blocks_;
  std::int32_t capacity_ = 0;
};

// Adds the options to compare lines ignoring case or whitespace. All are off
// unless set.
class TStandardTextComparer : public TCustomTextComparer {
 public:
  void Compare(TTextLines Lines1, TTextLines Lines2) override;

  bool IgnoreCase = false;         // ASCII A-Z folded to lower case
  bool IgnoreAllSpace = false;     // every whitespace byte removed (wins over the next)
  bool IgnoreSpaceChange = false;  // see CollapseSpaces
};

// The display rows where changes start, stepped through cyclically.
class TDiffNavigation {
 public:
  std::int32_t Count() const { return positions_->Count(); }
  std::int32_t Current() const { return current_; }
  const IIntegerList& Positions() const { return positions_; }
  // The row of the current change; -1 when there is none.
  std::int32_t Position() const;
  // Step to the next (previous) change, wrapping around; they return the
  // new Current and leave it unchanged when there are no changes.
  std::int32_t Next();
  std::int32_t Prev();
  // No positions, Current -1.
  void Reset();
  void Add(std::int32_t Row) { positions_->Add(Row); }

 private:
  IIntegerList positions_ = NewIntegerList();
  std::int32_t current_ = 0;
};

}  // namespace pelto
