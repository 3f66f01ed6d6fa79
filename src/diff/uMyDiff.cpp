#include "diff/uMyDiff.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

#include "diff/ListIndexError.h"
#include "diff/uDiff2.h"

namespace pelto {

// ---------------------------------------------------------------------------
// TIntegerList

std::int32_t TIntegerList::Add(std::int32_t Value) {
  items_.push_back(Value);
  return Count() - 1;
}

void TIntegerList::Insert(std::int32_t Index, std::int32_t Value) {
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
// Line hashing and the whitespace forms

std::uint32_t HashLine(std::string_view Line) {
  // h = h * 19 + c, four bytes per step: h * 19^4 + (c0 * 19^3 + c1 * 19^2 +
  // c2 * 19 + c3) is the same value modulo 2^32, with a shorter dependency
  // chain.
  constexpr std::uint32_t k1 = 19, k2 = 19 * 19, k3 = 19 * 19 * 19, k4 = 19 * 19 * 19 * 19;
  const auto* p = reinterpret_cast<const unsigned char*>(Line.data());
  const std::size_t n = Line.size();
  std::uint32_t h = static_cast<std::uint32_t>(n);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) h = h * k4 + (p[i] * k3 + p[i + 1] * k2 + p[i + 2] * k1 + p[i + 3]);
  for (; i < n; ++i) h = h * k1 + p[i];
  return h;
}

namespace {

bool IsSpace(char c) {
  return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

void LowerCase(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

}  // namespace

std::string StripSpaces(std::string_view Line) {
  std::string out;
  out.reserve(Line.size());
  for (char c : Line)
    if (!IsSpace(c)) out += c;
  return out;
}

std::string CollapseSpaces(std::string_view Line) {
  std::string out;
  out.reserve(Line.size());
  bool pending = false;
  for (char c : Line) {
    if (IsSpace(c)) {
      if (!out.empty()) pending = true;
    } else {
      if (pending) out += ' ';
      pending = false;
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The block search

namespace {

// a mod d for 32-bit operands without a division (Lemire, Kaser and Kurz,
// "Faster remainder by direct computation").
class TFastMod {
 public:
  explicit TFastMod(std::uint32_t d) : d_(d), m_(~std::uint64_t{0} / d + 1) {}
  std::uint32_t operator()(std::uint32_t a) const {
    const std::uint64_t low = m_ * a;
    __extension__ using u128 = unsigned __int128;
    return static_cast<std::uint32_t>((static_cast<u128>(low) * d_) >> 64);
  }

 private:
  std::uint32_t d_;
  std::uint64_t m_;
};

// Hash chains over keys: the positions with the same key modulo the number
// of keys, in descending order, in Chain[ChainStart[b] .. ChainStart[b+1]).
// A chain is read front to back; the part of it beyond a range is skipped by
// bisection.
struct TChains {
  const std::uint32_t* Keys = nullptr;
  std::int32_t KeyCount = 0;
  std::vector<std::int32_t> ChainStart;
  std::vector<std::int32_t> Chain;
  TFastMod Mod{1};

  TChains(const std::uint32_t* keys, std::int32_t count)
      : Keys(keys), KeyCount(count), Mod(static_cast<std::uint32_t>(std::max(count, 1))) {
    const auto n = static_cast<std::size_t>(count);
    // Count the positions of each bucket, turn the counts into bucket ends,
    // and fill every bucket from its end with the positions in ascending
    // order.
    ChainStart.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++ChainStart[Mod(keys[i])];
    std::int32_t sum = 0;
    for (auto& s : ChainStart) s = sum += s;
    Chain.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      Chain[static_cast<std::size_t>(--ChainStart[Mod(keys[i])])] = static_cast<std::int32_t>(i);
  }

  std::span<const std::int32_t> ChainOf(std::uint32_t key) const {
    const std::uint32_t b = Mod(key);
    return {Chain.data() + ChainStart[b], Chain.data() + ChainStart[b + 1]};
  }
  std::int32_t LongestChain() const {
    std::int32_t longest = 0;
    for (std::size_t b = 0; b + 1 < ChainStart.size(); ++b)
      longest = std::max(longest, ChainStart[b + 1] - ChainStart[b]);
    return longest;
  }
};

// Texts with many equal lines (blank lines, braces, generated data) have
// long chains, and a search for a match of some length would visit all of
// their lines. So such texts get further chains keyed by runs of lines: at
// level l, by the hashes of the 4^l lines starting at a position. A line
// whose run of equal hashes is shorter than the best match so far is
// rejected anyway; when the best has reached 4^l lines, the level-l chain
// lists, in the same descending order, every line that can still be
// accepted, and fewer others.
constexpr int kMaxLevels = 4;  // runs of 1, 4, 16 and 64 lines
constexpr std::int32_t kLongChain = 32;

constexpr std::int32_t LevelRun(int level) {
  return std::int32_t{1} << (2 * level);
}

std::uint32_t Combine4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint64_t h = a;
  h = (h ^ b) * 0x9E3779B97F4A7C15ull;
  h = (h ^ c) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ d) * 0x165667B19E3779F9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

// One text prepared for a comparison: the hash of every line, its hash
// chains, and the run keys of the further levels.
struct TFileInfo {
  TTextLines Lines;
  std::int32_t Count = 0;
  std::vector<std::uint32_t> Hashes;
  std::vector<std::vector<std::uint32_t>> RunKeys;  // RunKeys[l - 1]: level l
  std::vector<TChains> Levels;                      // Levels[0]: by line hash

  template <class Hash>
  TFileInfo(TTextLines lines, const Hash& hash)
      : Lines(lines), Count(static_cast<std::int32_t>(lines.size())) {
    Hashes.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) Hashes[i] = hash(lines[i]);
    Levels.emplace_back(Hashes.data(), Count);
  }

  const std::uint32_t* Keys(int level) const {
    return level == 0 ? Hashes.data() : RunKeys[static_cast<std::size_t>(level - 1)].data();
  }

  // Adds the run keys and chains of `level`.
  void AddLevel(int level) {
    const std::int32_t count = std::max(Count - LevelRun(level) + 1, 0);
    const std::uint32_t* prev = Keys(level - 1);
    const std::int32_t step = LevelRun(level - 1);
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
      keys[static_cast<std::size_t>(i)] =
          Combine4(prev[i], prev[i + step], prev[i + 2 * step], prev[i + 3 * step]);
    RunKeys.push_back(std::move(keys));
    Levels.emplace_back(RunKeys.back().data(), count);
  }
};

// Gives both texts the further levels while either has long chains at the
// level below.
void AddLevels(TFileInfo& a, TFileInfo& b) {
  for (int level = 1; level < kMaxLevels; ++level) {
    const int below = level - 1;
    if (std::max(a.Levels[below].LongestChain(), b.Levels[below].LongestChain()) <= kLongChain)
      return;
    a.AddLevel(level);
    b.AddLevel(level);
  }
}

struct TRegion {
  std::int32_t S1, E1, S2, E2;
};

}  // namespace

// Finds the blocks of A against B. The part before every match goes on an
// explicit stack (region before match on top, the rest of the region below
// it), which gives the blocks in text order however deep the nesting.
// The longest-block search examines candidates over and over on texts made
// of few distinct lines; past this much work the comparison gives up on it.
struct TTooMuchWork {};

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
  // and after it most evenly sized on the two sides.
  bool BetterPlaced(std::int32_t i, std::int32_t j) const {
    auto imbalance = [this](std::int64_t a, std::int64_t b) {
      return std::llabs((a - region_.S1) - (b - region_.S2)) +
             std::llabs((region_.E1 - a) - (region_.E2 - b));
    };
    return imbalance(i, j) < imbalance(bestA_, bestB_);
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

// The blocks of a shortest edit script of A against B, for texts on which
// the block search would take too long. Their common start and end are
// matched first; the rest, when it has few distinct lines (the texts that
// are slow to search), is compared line for line as symbols by the
// character difference engine, and otherwise kept as one block.
template <class Equal>
void FallbackBlocks(TCustomTextComparer& owner, const TFileInfo& A, const TFileInfo& B,
                    const Equal& equal) {
  std::int32_t s = 0, e1 = A.Count, e2 = B.Count;
  auto same = [&](std::int32_t i, std::int32_t j) {
    return A.Hashes[static_cast<size_t>(i)] == B.Hashes[static_cast<size_t>(j)] &&
           equal(A.Lines[static_cast<size_t>(i)], B.Lines[static_cast<size_t>(j)]);
  };
  while (s < e1 && s < e2 && same(s, s)) ++s;
  while (e1 > s && e2 > s && same(e1 - 1, e2 - 1)) --e1, --e2;
  if (s == e1 && s == e2) return;

  // One symbol per class of equal lines.
  std::unordered_map<std::uint32_t, std::vector<std::pair<std::string_view, char>>> classes;
  int next = 1;  // byte 0 is no symbol: the engine's texts are C strings too
  auto symbolize = [&](const TFileInfo& f, std::int32_t from, std::int32_t to, std::string& out) {
    for (std::int32_t i = from; i < to && next <= 255; ++i) {
      const std::string_view line = f.Lines[static_cast<size_t>(i)];
      auto& bucket = classes[f.Hashes[static_cast<size_t>(i)]];
      auto it = std::find_if(bucket.begin(), bucket.end(),
                             [&](const auto& c) { return equal(c.first, line); });
      if (it == bucket.end()) {
        if (next == 256) break;
        bucket.emplace_back(line, static_cast<char>(next++));
        it = bucket.end() - 1;
      }
      out.push_back(it->second);
    }
  };
  std::string a, b;
  symbolize(A, s, e1, a);
  symbolize(B, s, e2, b);
  TDiff diff;
  if (next > 256 || static_cast<std::int32_t>(a.size()) != e1 - s ||
      static_cast<std::int32_t>(b.size()) != e2 - s || !diff.Compare(a, b)) {
    owner.AddBlockForFallback(s, e1, s, e2);
    return;
  }
  std::int32_t i1 = s, i2 = s, b1 = -1, b2 = -1;
  for (const TDiffItem& item : diff.Items()) {
    if (item.Kind == dkSame) {
      if (b1 >= 0) owner.AddBlockForFallback(b1, i1, b2, i2);
      b1 = b2 = -1;
      ++i1;
      ++i2;
      continue;
    }
    if (b1 < 0) {
      b1 = i1;
      b2 = i2;
    }
    if (item.Kind != dkAdded) ++i1;
    if (item.Kind != dkDeleted) ++i2;
  }
  if (b1 >= 0) owner.AddBlockForFallback(b1, i1, b2, i2);
}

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
  auto run = [&](auto hash, const auto& equal) {
    TFileInfo a(Lines1, hash), b(Lines2, hash);
    AddLevels(a, b);
    try {
      TBlockFinder(*this, a, b).FindBlocks(equal);
    } catch (const TTooMuchWork&) {
      // A text of a few lines repeated thousands of times: the longest-block
      // search would take minutes. A shortest edit script marks the same
      // lines as different or not, so statuses do not change; only how a
      // change is drawn may.
      Clear();
      FallbackBlocks(*this, a, b, equal);
    }
  };
  if (OnHash && OnEqual) {
    run(OnHash, OnEqual);
  } else {
    // Lambdas rather than function pointers, so that the hot loops inline
    // them.
    run([](std::string_view line) { return HashLine(line); },
        [](std::string_view x, std::string_view y) { return x == y; });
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

// ---------------------------------------------------------------------------
// TDiffNavigation

std::int32_t TDiffNavigation::Position() const {
  if (current_ < 0 || current_ >= Count()) return -1;
  return positions_->Get(current_);
}

std::int32_t TDiffNavigation::Next() {
  if (current_ < Count() - 1)
    ++current_;
  else if (Count() > 0)
    current_ = 0;
  return current_;
}

std::int32_t TDiffNavigation::Prev() {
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
