// The line comparer itself: Compare runs the stages (uMyDiffStages.h) in
// turn and keeps the blocks they find; the options of the standard
// comparer become a hash and an equality of lines.

#include "diff/uMyDiff.h"

#include <functional>
#include <limits>
#include <utility>

#include "diff/uMyDiffStages.h"
#include "store/Progress.h"

namespace pelto {

namespace {

void LowerCase(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomTextComparer

void TCustomTextComparer::Clear() {
  std::vector<TDiffBlock>().swap(blocks_);
  capacity_ = 0;
}

void TCustomTextComparer::Compare(TTextLines Lines1, TTextLines Lines2) {
  Clear();
  constexpr std::size_t kMaxLines = std::numeric_limits<std::int32_t>::max() / 2;
  if (Lines1.size() > kMaxLines || Lines2.size() > kMaxLines)
    throw ETextComparerError("Too many lines to compare");
  // The caller's pair when both are set; the stages use HashLine and
  // byte equality otherwise.
  const bool own = OnHash && OnEqual;
  const TLineHashFunc* hash = own ? &OnHash : nullptr;
  const TLineEqualFunc* equal = own ? &OnEqual : nullptr;
  const auto checkCancelled = [this] {
    if (Progress) Progress->CheckCancelled();
  };
  checkCancelled();
  mydiff::TFileInfo a(Lines1, hash);
  checkCancelled();
  mydiff::TFileInfo b(Lines2, hash);
  checkCancelled();
  mydiff::AddLevels(a, b);
  checkCancelled();
  try {
    mydiff::FindBlocks(*this, a, b, equal);
  } catch (const mydiff::TTooMuchWork&) {
    checkCancelled();
    // A text of a few lines repeated thousands of times: the longest-block
    // search would take minutes. A shortest edit script marks the same
    // lines as different or not, so statuses do not change; only how a
    // change is drawn may.
    Clear();
    mydiff::FallbackBlocks(*this, a, b, equal);
  }
}

void TCustomTextComparer::AddBlock(std::int32_t S1, std::int32_t E1, std::int32_t S2,
                                   std::int32_t E2) {
  if (E1 <= S1 && E2 <= S2) return;
  // The slot count follows the 32-at-a-time rule; the vector itself grows
  // geometrically so that many blocks do not cost quadratic copying.
  if (Count() == capacity_) capacity_ += 32;
  blocks_.push_back({S1, E1, S2, E2});
}

TDiffBlock TCustomTextComparer::GetBlock(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw ETextComparerError("Invalid item index");
  return blocks_[static_cast<std::size_t>(Index)];
}

bool TCustomTextComparer::IsChanged(std::int32_t Index) const {
  const TDiffBlock b = GetBlock(Index);
  return b.Start1 != b.End1 && b.Start2 != b.End2;
}

bool TCustomTextComparer::IsDeleted(std::int32_t Index) const {
  const TDiffBlock b = GetBlock(Index);
  return b.Start1 != b.End1 && b.Start2 == b.End2;
}

bool TCustomTextComparer::IsAdded(std::int32_t Index) const {
  const TDiffBlock b = GetBlock(Index);
  return b.Start1 == b.End1 && b.Start2 != b.End2;
}

// ---------------------------------------------------------------------------
// TStandardTextComparer

void TStandardTextComparer::Compare(TTextLines Lines1, TTextLines Lines2) {
  // The caller's own pair is put back afterwards, also after an error.
  struct TRestore {
    TStandardTextComparer& self;
    TLineHashFunc hash;
    TLineEqualFunc equal;
    ~TRestore() {
      self.OnHash = std::move(hash);
      self.OnEqual = std::move(equal);
    }
  } restore{*this, std::move(OnHash), std::move(OnEqual)};
  OnHash = nullptr;
  OnEqual = nullptr;

  std::function<std::string(std::string_view)> form;
  if (IgnoreAllSpace)
    form = StripSpaces;
  else if (IgnoreSpaceChange)
    form = CollapseSpaces;
  if (IgnoreCase) {
    form = [inner = std::move(form)](std::string_view line) {
      std::string s = inner ? inner(line) : std::string(line);
      LowerCase(s);
      return s;
    };
  }
  if (form) {
    OnHash = [form](std::string_view line) { return HashLine(form(line)); };
    OnEqual = [form](std::string_view a, std::string_view b) { return form(a) == form(b); };
  }
  TCustomTextComparer::Compare(Lines1, Lines2);
}

}  // namespace pelto
