#include "diff/uDiff2.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "diff/ListIndexError.h"
#include "platform/Errors.h"

namespace pelto {

namespace {

constexpr std::int32_t kMinusInfinity = -2147483647;
constexpr std::int32_t kPlusInfinity = 2147483647;
constexpr std::int32_t kEventRounds = 200;
// An empty window of diagonals: every k lies above it.
constexpr std::int32_t kNoWindowLow = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kNoWindowHigh = std::numeric_limits<std::int32_t>::min();

[[noreturn]] void RaiseRecursionError() {
  throw EInternalError("oops - error in RecursiveDiffChr()");
}

std::uint64_t Load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// How many bytes a[0..] and b[0..] have in common, at most `limit`. Most
// calls fail on the first byte; the rest are the long runs of unchanged
// text, which are compared eight bytes at a time.
inline std::int32_t CommonPrefix(const char* a, const char* b, std::int32_t limit) {
  if (limit <= 0 || a[0] != b[0]) return 0;
  std::int32_t n = 1;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= limit) {
      const std::uint64_t x = Load64(a + n) ^ Load64(b + n);
      if (x != 0) return n + (std::countr_zero(x) >> 3);
      n += 8;
    }
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// How many bytes before aEnd and bEnd are equal, walking backwards, at most
// `limit`.
inline std::int32_t CommonSuffix(const char* aEnd, const char* bEnd, std::int32_t limit) {
  if (limit <= 0 || aEnd[-1] != bEnd[-1]) return 0;
  std::int32_t n = 1;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= limit) {
      const std::uint64_t x = Load64(aEnd - n - 8) ^ Load64(bEnd - n - 8);
      if (x != 0) return n + (std::countl_zero(x) >> 3);
      n += 8;
    }
  }
  while (n < limit && aEnd[-1 - n] == bEnd[-1 - n]) ++n;
  return n;
}

// One diagonal of the forward search: F[k] is the furthest first-string
// index consumed on diagonal k; step from the better neighbour, then follow
// the snake of equal bytes.
[[gnu::always_inline]] inline std::int32_t ForwardStep(std::int32_t* F, const char* a,
                                                       const char* b, std::int32_t len1,
                                                       std::int32_t len2, std::int32_t k,
                                                       std::int32_t& y) {
  std::int32_t x = std::max(F[k + 1], F[k - 1] + 1);
  y = x - k;
  const std::int32_t room = std::min(len1 - 1 - x, len2 - 1 - y);
  if (room > 0 && a[x + 1] == b[y + 1]) {
    const std::int32_t n = 1 + CommonPrefix(a + x + 2, b + y + 2, room - 1);
    x += n;
    y += n;
  }
  return F[k] = x;
}

// One diagonal of the backward search: B[k] is the next first-string index
// not yet consumed on diagonal k, walking from the ends.
[[gnu::always_inline]] inline std::int32_t BackwardStep(std::int32_t* B, const char* a,
                                                        const char* b, std::int32_t k,
                                                        std::int32_t& y) {
  std::int32_t x = std::min(B[k - 1], B[k + 1] - 1);
  y = x - k;
  const std::int32_t room = std::min(x, y) + 1;
  if (room > 0 && a[x] == b[y]) {
    const std::int32_t n = 1 + CommonSuffix(a + x, b + y, room - 1);
    x -= n;
    y -= n;
  }
  return B[k] = x;
}

// One sub-problem: Text1[Off1 .. Off1+Len1-1] against Text2[Off2 .. Off2+Len2-1].
struct TSpan {
  std::int32_t Off1, Off2, Len1, Len2;
};

}  // namespace

// The state of one comparison: the diagonal arrays and the pending
// sub-problems. The halves of every split go on an explicit stack, left half
// on top, so that changes are recorded in text order however deep the
// bisection goes.
class TDiff::TRun {
 public:
  TRun(TDiff& owner, std::int32_t len1, std::int32_t len2)
      : owner_(owner),
        // A copy, so that a handler may replace itself while it runs.
        processEvents_(owner.onProcessEvents_),
        text1_(owner.text1_),
        text2_(owner.text2_),
        maxLen1_(len1),
        maxLen2_(len2) {}

  void Solve(TSpan whole) {
    std::vector<TSpan> stack{whole};
    while (!stack.empty()) {
      const TSpan t = stack.back();
      stack.pop_back();
      TSpan left, right;
      if (Split(t, left, right)) {
        stack.push_back(right);
        stack.push_back(left);
      }
    }
  }

 private:
  void ProcessEvents() {
    if (processEvents_) processEvents_();
  }

  // Diagonal k of a sub-problem lies in [-(Len2+1), Len1+1]; every
  // sub-problem fits inside the whole comparison, so one pair of arrays
  // serves them all.
  void AllocateDiagonals() {
    if (!forwardStore_.empty()) return;
    const std::size_t size = static_cast<std::size_t>(maxLen1_) + maxLen2_ + 3;
    forwardStore_.resize(size);
    backwardStore_.resize(size);
    forward_ = forwardStore_.data() + maxLen2_ + 1;
    backward_ = backwardStore_.data() + maxLen2_ + 1;
  }

  // Records a sub-problem that needs no search and returns false, or finds
  // its middle snake and returns the two halves around it.
  bool Split(const TSpan& t, TSpan& left, TSpan& right) {
    ProcessEvents();
    const std::int32_t off1 = t.Off1, off2 = t.Off2, len1 = t.Len1, len2 = t.Len2;
    if (len1 == 0) {
      owner_.AddChange(off1, len2, dkAdded);
      return false;
    }
    if (len2 == 0) {
      owner_.AddChange(off1, len1, dkDeleted);
      return false;
    }
    if (len1 == 1 && len2 == 1) {
      owner_.AddChange(off1, 1, dkDeleted);
      owner_.AddChange(off1, 1, dkAdded);
      return false;
    }

    AllocateDiagonals();
    std::int32_t* const F = forward_;
    std::int32_t* const B = backward_;
    const char* const a = text1_ + off1;
    const char* const b = text2_ + off2;
    const std::int32_t d = std::min(std::max(len1, len2), MaxDiagonal);
    const std::int32_t delta = len1 - len2;
    const bool oddDelta = (delta & 1) != 0;

    // The arrays are initialised lazily, one diagonal further out on each
    // side per round: [fLo, fHi] and [bLo, bHi] are the diagonals set so
    // far. Outside them a value counts as never reached.
    const std::int32_t kLow = -(len2 + 1), kHigh = len1 + 1;
    std::int32_t fLo = -1, fHi = 1;
    F[-1] = F[1] = kMinusInfinity;
    F[0] = -1;
    std::int32_t bLo = delta - 1, bHi = delta + 1;
    B[bLo] = B[bHi] = kPlusInfinity;
    B[delta] = len1 - 1;

    for (std::int32_t p = 1; p <= d; ++p) {
      if (p % kEventRounds == 0) ProcessEvents();

      // Forward pass.
      if (fHi < kHigh) F[++fHi] = kMinusInfinity;
      if (fLo > kLow) F[--fLo] = kMinusInfinity;
      std::int32_t k = p;
      if (k > len1) k -= ((k - len1 + 1) / 2) * 2;
      std::int32_t kMin = std::max(-p, -len2);
      // Only diagonals the backward search has reached can meet, and only
      // when delta is odd; the loop is split so that the others skip the
      // test.
      std::int32_t lo = kNoWindowLow, hi = kNoWindowHigh;
      if (oddDelta) lo = std::max(kMin, bLo), hi = std::min(k, bHi);
      std::int32_t y;
      for (const std::int32_t end = std::max(kMin, hi + 1); k >= end; k -= 2)
        ForwardStep(F, a, b, len1, len2, k, y);
      for (; k >= lo; k -= 2) {
        const std::int32_t x = ForwardStep(F, a, b, len1, len2, k, y);
        if (x >= B[k]) {
          const std::int32_t ex = x + 1, ey = y + 1;
          if (ex < 0 || ey < 0 || ex > len1 || ey > len2) RaiseRecursionError();
          const std::int32_t n = CommonSuffix(a + ex, b + ey, std::min(ex, ey));
          left = {off1, off2, ex - n, ey - n};
          right = {off1 + ex, off2 + ey, len1 - ex, len2 - ey};
          return CheckSplit(t, left, right);
        }
      }
      for (; k >= kMin; k -= 2) ForwardStep(F, a, b, len1, len2, k, y);

      // Backward pass.
      if (bHi < kHigh) B[++bHi] = kPlusInfinity;
      if (bLo > kLow) B[--bLo] = kPlusInfinity;
      k = delta + p;
      if (k > len1) k -= ((k - len1 + 1) / 2) * 2;
      kMin = std::max(delta - p, -len2);
      // The meeting test is made whatever the parity of delta.
      lo = std::max(kMin, fLo), hi = std::min(k, fHi);
      for (const std::int32_t end = std::max(kMin, hi + 1); k >= end; k -= 2)
        BackwardStep(B, a, b, k, y);
      for (; k >= lo; k -= 2) {
        const std::int32_t x = BackwardStep(B, a, b, k, y);
        if (x <= F[k]) {
          std::int32_t sx = x + 1, sy = y + 1;
          if (sx < 0 || sy < 0 || sx > len1 || sy > len2) RaiseRecursionError();
          left = {off1, off2, sx, sy};
          const std::int32_t n = CommonPrefix(a + sx, b + sy, std::min(len1 - sx, len2 - sy));
          sx += n;
          sy += n;
          right = {off1 + sx, off2 + sy, len1 - sx, len2 - sy};
          return CheckSplit(t, left, right);
        }
      }
      for (; k >= kMin; k -= 2) BackwardStep(B, a, b, k, y);
    }
    RaiseRecursionError();
  }

  // A half as large as the whole would make the bisection loop forever.
  static bool CheckSplit(const TSpan& whole, const TSpan& left, const TSpan& right) {
    const std::int64_t size = std::int64_t{whole.Len1} + whole.Len2;
    if (std::int64_t{left.Len1} + left.Len2 >= size ||
        std::int64_t{right.Len1} + right.Len2 >= size)
      RaiseRecursionError();
    return true;
  }

  TDiff& owner_;
  const TProcessEvents processEvents_;
  const char* const text1_;
  const char* const text2_;
  const std::int32_t maxLen1_, maxLen2_;
  std::vector<std::int32_t> forwardStore_, backwardStore_;
  std::int32_t* forward_ = nullptr;
  std::int32_t* backward_ = nullptr;
};

bool TDiff::Compare(std::string_view Text1, std::string_view Text2) {
  constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
  if (Text1.size() > kMax || Text2.size() > kMax)
    throw ERefused("Texts of 2 GB or more cannot be compared");
  return Compare(Text1.data(), Text2.data(), static_cast<std::int32_t>(Text1.size()),
                 static_cast<std::int32_t>(Text2.size()));
}

bool TDiff::Compare(const char* Text1, const char* Text2, std::int32_t Len1, std::int32_t Len2) {
  if (running_) return false;
  if (Len1 < 0 || Len2 < 0)
    throw EInternalError(Format("Invalid text length %d", std::min(Len1, Len2)));

  struct TRunningScope {
    TDiff& self;
    ~TRunningScope() {
      self.running_ = false;
      self.text1_ = self.text2_ = nullptr;
    }
  } scope{*this};
  Clear();
  running_ = true;
  text1_ = Text1;
  text2_ = Text2;
  const std::int32_t fullLen1 = Len1;

  const std::int32_t suffix = CommonSuffix(Text1 + Len1, Text2 + Len2, std::min(Len1, Len2));
  Len1 -= suffix;
  Len2 -= suffix;
  if (Len1 != 0 || Len2 != 0) {
    // The common prefix is not recorded here: the first change's catch-up
    // emits it.
    const std::int32_t prefix = CommonPrefix(Text1, Text2, std::min(Len1, Len2));
    Len1 -= prefix;
    Len2 -= prefix;
    // Every item consumes a first-string character except the added ones.
    items_.reserve(static_cast<std::size_t>(fullLen1) + Len2);
    TRun run(*this, Len1, Len2);
    run.Solve({prefix, prefix, Len1, Len2});
  } else {
    items_.reserve(static_cast<std::size_t>(fullLen1));
  }

  while (last_.Index1 < fullLen1 - 1) {
    ++last_.Index1;
    ++last_.Index2;
    last_.Kind = dkSame;
    last_.Char1 = text1_[last_.Index1];
    last_.Char2 = text2_[last_.Index2];
    Append(last_);
  }
  return true;
}

TDiffItem TDiff::GetItem(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return items_[static_cast<std::size_t>(Index)];
}

void TDiff::Clear() {
  if (running_) return;
  items_.clear();
  items_.shrink_to_fit();
  last_ = TDiffItem{};
  runStart_ = 0;
}

void TDiff::Append(const TDiffItem& item) {
  if (items_.empty() || items_.back().Kind != item.Kind) runStart_ = items_.size();
  items_.push_back(item);
}

// Records Range added or deleted characters starting at first-string
// position Off1, after the unchanged characters that lead up to it. A run of
// deletions followed by insertions at the same place (or the reverse) is
// merged first with first into modified items.
void TDiff::AddChange(std::int32_t Off1, std::int32_t Range, TDiffKind Kind) {
  while (last_.Index1 < Off1 - 1) {
    ++last_.Index1;
    ++last_.Index2;
    last_.Kind = dkSame;
    last_.Char1 = text1_[last_.Index1];
    last_.Char2 = text2_[last_.Index2];
    Append(last_);
  }
  const TDiffKind opposite = Kind == dkAdded ? dkDeleted : dkAdded;
  for (std::int32_t r = 0; r < Range; ++r) {
    if (last_.Kind == opposite) {
      TDiffItem& item = items_[runStart_];
      item.Kind = dkModified;
      if (Kind == dkAdded) {
        item.Index2 = ++last_.Index2;
        item.Char2 = text2_[last_.Index2];
      } else {
        item.Index1 = ++last_.Index1;
        item.Char1 = text1_[last_.Index1];
      }
      if (runStart_ + 1 == items_.size())
        last_.Kind = dkModified;
      else
        ++runStart_;
    } else {
      last_.Kind = Kind;
      if (Kind == dkAdded) {
        ++last_.Index2;
        last_.Char1 = 0;
        last_.Char2 = text2_[last_.Index2];
      } else {
        ++last_.Index1;
        last_.Char1 = text1_[last_.Index1];
        last_.Char2 = 0;
      }
      Append(last_);
    }
  }
}

}  // namespace pelto
