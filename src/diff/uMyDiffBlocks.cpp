// The line comparer's block search: the longest run of equal lines in a
// region (or the first of MatchLimit lines), the part before it handled
// first, then the part after it.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "diff/uMyDiffStages.h"

namespace pelto::mydiff {

namespace {

struct TRegion {
  std::int32_t S1, E1, S2, E2;
};

}  // namespace

// Finds the blocks of A against B. The part before every match goes on an
// explicit stack (region before match on top, the rest of the region below
// it), which gives the blocks in text order however deep the nesting.
class TBlockFinder {
 public:
  TBlockFinder(TCustomTextComparer& owner, const TFileInfo& a, const TFileInfo& b)
      : owner_(owner),
        A(a),
        B(b),
        limit_(owner.MatchLimit),
        levels_(static_cast<int>(std::min(a.Levels.size(), b.Levels.size()))),
        budget_(100 * (static_cast<std::int64_t>(a.Count) + b.Count) + 5'000'000) {}

  template <class Equal>
  void FindBlocks(const Equal& equal) {
    std::vector<TRegion> stack{{0, A.Count, 0, B.Count}};
    while (!stack.empty()) {
      TRegion& r = stack.back();
      if (r.S1 < r.E1 && r.S2 < r.E2) {
        region_ = r;
        best_ = 0;
        bestA_ = bestB_ = -1;
        if (r.E1 - r.S1 < r.E2 - r.S2)
          Scan<false>(equal);
        else
          Scan<true>(equal);
        if (best_ > 0) {
          const TRegion before{r.S1, bestA_, r.S2, bestB_};
          r.S1 = bestA_ + best_;
          r.S2 = bestB_ + best_;
          stack.push_back(before);
          continue;
        }
      }
      owner_.AddBlock(r.S1, r.E1, r.S2, r.E2);
      stack.pop_back();
    }
  }

 private:
  bool LimitReached() const { return limit_ > 0 && best_ >= limit_; }

  // The highest level whose runs are no longer than the best match so far.
  int LevelFor(std::int32_t best) const {
    int level = 0;
    while (level + 1 < levels_ && LevelRun(level + 1) <= best) ++level;
    return level;
  }

  // Scans the shorter range from its start (text 1 unless Mirror) and looks
  // up each of its lines in the hash chains of the other text, from the
  // highest line down.
  template <bool Mirror, class Equal>
  void Scan(const Equal& equal) {
    const TFileInfo& P = Mirror ? B : A;
    const TFileInfo& Q = Mirror ? A : B;
    const std::int32_t sp = Mirror ? region_.S2 : region_.S1;
    const std::int32_t ep = Mirror ? region_.E2 : region_.E1;
    const std::int32_t sq = Mirror ? region_.S1 : region_.S2;
    const std::int32_t eq = Mirror ? region_.E1 : region_.E2;
    const std::uint32_t* const hp = P.Hashes.data();
    const std::uint32_t* const hq = Q.Hashes.data();

    for (std::int32_t p = sp; p < ep - best_; ++p) {
      const std::uint32_t h = hp[p];
      // A candidate must leave room for a match of the best length so far,
      // and of at least one line: a line at the very end of the range is
      // outside it, and taking it would produce blocks that overlap the
      // match after the range.
      std::int32_t top = eq - std::max(best_, 1);
      int level = LevelFor(best_);
      while (level >= 0) {
        const TChains& chains = Q.Levels[static_cast<std::size_t>(level)];
        const std::uint32_t key = P.Keys(level)[p];
        const std::span<const std::int32_t> chain = chains.ChainOf(key);
        const std::int32_t* c = chain.data();
        const std::int32_t* const end = c + chain.size();
        if (end - c > 16)
          c = std::lower_bound(c, end, top, std::greater<>());
        else
          while (c != end && *c > top) ++c;
        const int current = level;
        level = -1;
        for (; c != end; ++c) {
          const std::int32_t q = *c;
          if (q < sq) break;
          if (++work_ > budget_) throw TTooMuchWork{};
          if (q + best_ > eq || q >= eq || hq[q] != h) continue;
          if (current > 0 && chains.Keys[q] != key) continue;
          if (best_ > 0 && hp[p + best_ - 1] != hq[q + best_ - 1]) continue;
          const std::int32_t i = Mirror ? q : p;
          const std::int32_t j = Mirror ? p : q;
          const std::int32_t n = MatchLength(i, j, equal);
          if (n > best_ || (n == best_ && n > 0 && BetterPlaced(i, j))) {
            best_ = n;
            bestA_ = i;
            bestB_ = j;
            if (LimitReached()) break;
            // Go on below this line in the chain of a higher level.
            if (LevelFor(best_) > current) {
              level = LevelFor(best_);
              top = q - 1;
              break;
            }
          }
        }
      }
      if (LimitReached()) break;
    }
  }

  // The number of equal lines from (i, j): the run of equal hashes, 0 when
  // it is shorter than the best so far, else how much of it the equality
  // test confirms.
  template <class Equal>
  std::int32_t MatchLength(std::int32_t i, std::int32_t j, const Equal& equal) const {
    const std::uint32_t* const ha = A.Hashes.data() + i;
    const std::uint32_t* const hb = B.Hashes.data() + j;
    const std::int32_t limit = std::min(region_.E1 - i, region_.E2 - j);
    std::int32_t n = 1;
    while (n < limit && ha[n] == hb[n]) ++n;
    work_ += n >> 4;  // comparing hashes is cheap next to finding candidates
    if (n < best_) return 0;
    std::int32_t m = 0;
    while (m < n && equal(A.Lines[static_cast<std::size_t>(i + m)],
                          B.Lines[static_cast<std::size_t>(j + m)]))
      ++m;
    return m;
  }

  // Of two matches of the same length, the one that leaves the parts before
  // and after it most evenly sized on the two sides; of those, the one
  // nearest the middle of the region. Without the second rule, a text with
  // many evenly spread edits (all its matches equally long) is split one
  // match at a time from the top, and every split scans the whole rest
  // again: the search then goes over its budget and the fallback calls the
  // whole stretch one changed block.
  bool BetterPlaced(std::int32_t i, std::int32_t j) const {
    auto imbalance = [this](std::int64_t a, std::int64_t b) {
      return std::llabs((a - region_.S1) - (b - region_.S2)) +
             std::llabs((region_.E1 - a) - (region_.E2 - b));
    };
    auto offCentre = [this](std::int64_t a, std::int64_t b) {
      return std::llabs((a - region_.S1) - (region_.E1 - a - best_)) +
             std::llabs((b - region_.S2) - (region_.E2 - b - best_));
    };
    const std::int64_t mine = imbalance(i, j), theirs = imbalance(bestA_, bestB_);
    return mine < theirs || (mine == theirs && offCentre(i, j) < offCentre(bestA_, bestB_));
  }

  TCustomTextComparer& owner_;
  const TFileInfo& A;
  const TFileInfo& B;
  const std::int32_t limit_;
  const int levels_;
  TRegion region_{};
  std::int32_t best_ = 0, bestA_ = -1, bestB_ = -1;
  const std::int64_t budget_;
  mutable std::int64_t work_ = 0;
};

void FindBlocks(TCustomTextComparer& owner, const TFileInfo& a, const TFileInfo& b,
                const TLineEqualFunc* equal) {
  TBlockFinder finder(owner, a, b);
  if (equal)
    finder.FindBlocks(*equal);
  else
    // A lambda rather than a function pointer, so that the hot loops
    // inline it.
    finder.FindBlocks([](std::string_view x, std::string_view y) { return x == y; });
}

}  // namespace pelto::mydiff
