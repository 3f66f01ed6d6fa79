// Stepping through the rows where the changes of a view start, and the
// list of integers that holds them.

#include "diff/ListIndexError.h"
#include "diff/uMyDiff.h"

namespace pelto {

// ---------------------------------------------------------------------------
// TIntegerList

std::int32_t TIntegerList::Add(std::int32_t Value) {
  items_.push_back(Value);
  // The new value's index: Count() is already one larger after the push.
  return Count() - 1;
}

void TIntegerList::Insert(std::int32_t Index, std::int32_t Value) {
  // Index may equal Count(), which appends; only past that does it raise.
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  items_.insert(items_.begin() + Index, Value);
}

std::int32_t TIntegerList::Get(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return items_[static_cast<std::size_t>(Index)];
}

void TIntegerList::Set(std::int32_t Index, std::int32_t Value) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  items_[static_cast<std::size_t>(Index)] = Value;
}

// ---------------------------------------------------------------------------
// TDiffNavigation

std::int32_t TDiffNavigation::Position() const {
  // current_ is -1 before any step and after Reset, and may lie past a list that has shrunk; both
  // give -1 instead of raising in Get.
  if (current_ < 0 || current_ >= Count()) return -1;
  return positions_->Get(current_);
}

std::int32_t TDiffNavigation::Next() {
  // Wraps around: with 3 rows, current_ 2 goes to 0; from -1 it goes to 0; on an empty list it
  // stays as it is.
  if (current_ < Count() - 1)
    ++current_;
  else if (Count() > 0)
    current_ = 0;
  return current_;
}

std::int32_t TDiffNavigation::Prev() {
  // From 0 or -1 it wraps to the last row; an empty list leaves current_ unchanged.
  if (current_ >= 1)
    --current_;
  else if (Count() > 0)
    current_ = Count() - 1;
  return current_;
}

void TDiffNavigation::Reset() {
  current_ = -1;
  positions_->Clear();
}

}  // namespace pelto
