#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "diff/ListIndexError.h"
#include "diff/uMyDiff.h"

namespace pelto {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<TDiffBlock>;

std::vector<std::string_view> Views(const Lines& lines) {
  return std::vector<std::string_view>(lines.begin(), lines.end());
}

Blocks CompareLines(TCustomTextComparer& comparer, const Lines& a, const Lines& b) {
  const auto va = Views(a), vb = Views(b);
  comparer.Compare(va, vb);
  return comparer.Blocks();
}

Blocks CompareLines(const Lines& a, const Lines& b, int matchLimit = 0) {
  TStandardTextComparer comparer;
  comparer.MatchLimit = matchLimit;
  return CompareLines(comparer, a, b);
}

std::string Show(const Blocks& blocks) {
  std::string s;
  for (const auto& b : blocks)
    s += "(" + std::to_string(b.Start1) + "," + std::to_string(b.End1) + "," +
         std::to_string(b.Start2) + "," + std::to_string(b.End2) + ")";
  return s;
}

// The comparer as a plain transcription: linked hash chains and recursion
// (and a candidate must lie inside its range).
// The real one lays the chains out flat and keeps its own stack; both must
// give the same blocks.
class ReferenceComparer {
 public:
  ReferenceComparer(const Lines& a, const Lines& b, int matchLimit,
                    uint32_t (*hash)(std::string_view))
      : A(Prepare(a, hash)), B(Prepare(b, hash)), limit(matchLimit) {
    FindBlocks(0, A.Count, 0, B.Count);
  }
  Blocks Result;

 private:
  struct Info {
    const Lines* L;
    int Count;
    std::vector<uint32_t> Hashes;
    std::vector<int> Buckets, Links;
  };
  static Info Prepare(const Lines& lines, uint32_t (*hash)(std::string_view)) {
    Info f{&lines, static_cast<int>(lines.size()), {}, {}, {}};
    f.Buckets.assign(2 * lines.size(), -1);
    f.Links.assign(2 * lines.size(), -1);
    int o = f.Count - 1;
    for (int i = 0; i < f.Count; ++i) {
      f.Hashes.push_back(hash(lines[i]));
      const int b = static_cast<int>(f.Hashes[i] % static_cast<uint32_t>(f.Count));
      if (f.Buckets[b] == -1) {
        f.Buckets[b] = i;
      } else {
        ++o;
        f.Buckets[o] = f.Buckets[b];
        f.Links[o] = f.Links[b];
        f.Buckets[b] = i;
        f.Links[b] = o;
      }
    }
    return f;
  }
  int MatchLength(int i, int E1, int j, int E2, int best) {
    int n = 1;
    while (i + n < E1 && j + n < E2 && A.Hashes[i + n] == B.Hashes[j + n]) ++n;
    if (n < best) return 0;
    int m = 0;
    while (m < n && (*A.L)[i + m] == (*B.L)[j + m]) ++m;
    return m;
  }
  void FindBlocks(int S1, int E1, int S2, int E2) {
    while (S1 < E1 && S2 < E2) {
      int best = 0, bestA = -1, bestB = -1;
      auto imbalance = [&](int a, int b) {
        return std::abs((a - S1) - (b - S2)) + std::abs((E1 - a) - (E2 - b));
      };
      auto offCentre = [&](int a, int b) {
        return std::abs((a - S1) - (E1 - a - best)) + std::abs((b - S2) - (E2 - b - best));
      };
      auto better = [&](int i, int j) {
        const int mine = imbalance(i, j), theirs = imbalance(bestA, bestB);
        return mine < theirs || (mine == theirs && offCentre(i, j) < offCentre(bestA, bestB));
      };
      auto consider = [&](int i, int j) {
        if (best > 0 && A.Hashes[i + best - 1] != B.Hashes[j + best - 1]) return;
        const int n = MatchLength(i, E1, j, E2, best);
        if (n > best || (n == best && best > 0 && better(i, j))) {
          best = n;
          bestA = i;
          bestB = j;
        }
      };
      auto limitReached = [&] { return limit > 0 && best >= limit; };
      if (E1 - S1 < E2 - S2) {
        for (int i = S1; i < E1 - best && !limitReached(); ++i)
          for (int s = static_cast<int>(A.Hashes[i] % static_cast<uint32_t>(B.Count)); s != -1;
               s = B.Links[s]) {
            const int j = B.Buckets[s];
            if (j < S2) break;
            if (j + best > E2 || j >= E2 || B.Hashes[j] != A.Hashes[i]) continue;
            consider(i, j);
            if (limitReached()) break;
          }
      } else {
        for (int j = S2; j < E2 - best && !limitReached(); ++j)
          for (int s = static_cast<int>(B.Hashes[j] % static_cast<uint32_t>(A.Count)); s != -1;
               s = A.Links[s]) {
            const int i = A.Buckets[s];
            if (i < S1) break;
            if (i + best > E1 || i >= E1 || A.Hashes[i] != B.Hashes[j]) continue;
            consider(i, j);
            if (limitReached()) break;
          }
      }
      if (best == 0) break;
      FindBlocks(S1, bestA, S2, bestB);
      S1 = bestA + best;
      S2 = bestB + best;
    }
    if (E1 > S1 || E2 > S2) Result.push_back({S1, E1, S2, E2});
  }
  Info A, B;
  int limit;
};

// The invariants of any result: ordered, non-overlapping, non-empty blocks
// separated by matched lines, and the unmatched stretches equal line for line.
void CheckInvariants(const Blocks& blocks, const Lines& a, const Lines& b) {
  int p1 = 0, p2 = 0;
  auto matched = [&](int e1, int e2) {
    ASSERT_EQ(e1 - p1, e2 - p2);
    for (int k = 0; k < e1 - p1; ++k) ASSERT_EQ(a[p1 + k], b[p2 + k]);
  };
  for (size_t n = 0; n < blocks.size(); ++n) {
    const TDiffBlock& x = blocks[n];
    ASSERT_TRUE(x.Start1 <= x.End1 && x.Start2 <= x.End2);
    ASSERT_TRUE(x.End1 > x.Start1 || x.End2 > x.Start2);
    ASSERT_GE(x.Start1, p1);
    ASSERT_GE(x.Start2, p2);
    if (n > 0) {
      ASSERT_GT(x.Start1, p1);  // at least one matched line between blocks
    }
    matched(x.Start1, x.Start2);
    p1 = x.End1;
    p2 = x.End2;
  }
  matched(static_cast<int>(a.size()), static_cast<int>(b.size()));
}

TEST(TTextComparer, EdgeCases) {
  const Lines abc{"a", "b", "c", "d", "e"};
  const Lines changed{"a", "b", "X", "d", "e"};
  struct Case {
    Lines A, B;
    std::string Expected;
    int MatchLimit = 0;
  } cases[] = {
      {{}, {}, ""},
      {abc, abc, ""},
      {{}, abc, "(0,0,0,5)"},
      {abc, {}, "(0,5,0,0)"},
      {abc, changed, "(2,3,2,3)"},
      {abc, {"a", "b", "d", "e"}, "(2,3,2,2)"},
      {{"a", "b", "d", "e"}, abc, "(2,2,2,3)"},
      {{"a"}, {"b"}, "(0,1,0,1)"},
      // "AT" and "BA" share a hash; lines are still compared in full.
      {{"x", "AT", "y"}, {"x", "BA", "y"}, "(1,2,1,2)"},
      // Repeated blank lines: of the equally long matches the better placed
      // one wins, and of equally placed ones the first found (the other
      // text's candidates from the highest line down) stays.
      {{"", "a", ""}, {"", "b", "", "c", ""}, "(0,0,0,2)(1,2,3,4)"},
      // After the match (1,1) of length 2, the region before it is a vs b:
      // the b just past that region (the match's first line) is no candidate.
      {{"a", "b", "b"}, {"b", "b", "b", "a"}, "(0,1,0,1)(3,3,3,4)", 2},
  };
  for (const auto& c : cases) {
    TStandardTextComparer comparer;
    comparer.MatchLimit = c.MatchLimit;
    EXPECT_EQ(Show(CompareLines(comparer, c.A, c.B)), c.Expected);
    for (int i = 0; i < comparer.Count(); ++i) {
      const TDiffBlock x = comparer.GetBlock(i);
      EXPECT_EQ(comparer.IsAdded(i), x.Start1 == x.End1);
      EXPECT_EQ(comparer.IsDeleted(i), x.Start2 == x.End2);
      EXPECT_EQ(comparer.IsChanged(i), x.Start1 != x.End1 && x.Start2 != x.End2);
    }
  }
  EXPECT_EQ(HashLine("AT"), HashLine("BA"));
}

TEST(TTextComparer, HashLineIsLengthThenTimes19PlusByte) {
  EXPECT_EQ(HashLine(""), 0u);
  EXPECT_EQ(HashLine("a"), 1u * 19 + 97);
  EXPECT_EQ(HashLine("\xff\x01"), (2u * 19 + 255) * 19 + 1);  // bytes are unsigned
  std::mt19937 rng(3);
  for (int len = 0; len < 40; ++len) {
    std::string s(static_cast<size_t>(len), 0);
    for (auto& c : s) c = static_cast<char>(rng());
    uint32_t h = static_cast<uint32_t>(len);
    for (unsigned char c : s) h = h * 19 + c;
    EXPECT_EQ(HashLine(s), h) << len;
  }
}

Lines Numbered(const std::string& prefix, int n) {
  Lines out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(TTextComparer, MatchLimitTakesTheFirstLongEnoughRun) {
  const Lines shortRun = Numbered("s", 60), longRun = Numbered("l", 100);
  const Lines a = Concat({longRun, {"sep-a"}, shortRun});
  const Lines b = Concat({shortRun, {"sep-b"}, longRun});
  // The scan runs over text 2 here (not the longer range) and meets the
  // 60-line run first.
  EXPECT_EQ(Show(CompareLines(a, b, 50)), "(0,101,0,0)(161,161,60,161)");
  EXPECT_EQ(Show(CompareLines(a, b, 0)), "(0,0,0,61)(100,161,161,161)");
  // A run shorter than the limit does not stop the search.
  EXPECT_EQ(Show(CompareLines(a, b, 61)), "(0,0,0,61)(100,161,161,161)");
}

TEST(TTextComparer, Options) {
  struct Case {
    bool Case_, All, Change;
    Lines A, B;
    std::string Expected;
  } cases[] = {
      {false, false, false, {"Ab", " x  y "}, {"ab", "x y"}, "(0,2,0,2)"},
      {true, false, false, {"Ab", "x"}, {"aB", "y"}, "(1,2,1,2)"},
      {true, false, false, {"\xc4"}, {"\xe4"}, "(0,1,0,1)"},  // ASCII letters only
      {false, true, false, {" x \t y\r", "a"}, {"xy", "b"}, "(1,2,1,2)"},
      {false, false, true, {"  x \t y  ", "x y"}, {"x y", "xy"}, "(1,2,1,2)"},
      {false, true, true, {"x y"}, {"xy"}, ""},  // IgnoreAllSpace wins
      {true, false, true, {" A  B", "q"}, {"a b ", "r"}, "(1,2,1,2)"},
      {true, true, false, {"A B"}, {"ab"}, ""},
  };
  for (const auto& c : cases) {
    TStandardTextComparer comparer;
    comparer.IgnoreCase = c.Case_;
    comparer.IgnoreAllSpace = c.All;
    comparer.IgnoreSpaceChange = c.Change;
    EXPECT_EQ(Show(CompareLines(comparer, c.A, c.B)), c.Expected) << c.A[0];
  }
  EXPECT_EQ(CollapseSpaces(std::string("\0 a\t\tb  c \r", 11)), "a b c");
  EXPECT_EQ(StripSpaces(std::string(" a\0b\nc", 6)), "abc");
}

TEST(TTextComparer, OwnHashAndEqualityAreUsedOnlyAsAPair) {
  const Lines a{"one", "TWO"}, b{"one", "two"};
  TCustomTextComparer comparer;
  int hashes = 0;
  comparer.OnHash = [&](std::string_view) {
    ++hashes;
    return 7u;
  };
  EXPECT_EQ(Show(CompareLines(comparer, a, b)), "(1,2,1,2)");  // OnEqual unset: defaults
  EXPECT_EQ(hashes, 0);
  comparer.OnEqual = [](std::string_view x, std::string_view y) { return x.size() == y.size(); };
  EXPECT_EQ(Show(CompareLines(comparer, a, b)), "");
  EXPECT_EQ(hashes, 4);
}

// The standard comparer installs the pair its options call for (none
// without options) for one Compare, and puts the caller's pair back.
TEST(TTextComparer, StandardComparerUsesItsOptionsNotTheCallersPair) {
  TStandardTextComparer comparer;
  int calls = 0;
  comparer.OnHash = [&](std::string_view) { return static_cast<uint32_t>(++calls * 0); };
  comparer.OnEqual = [&](std::string_view, std::string_view) { return ++calls > 0; };
  const Lines a{"x", "TWO"}, b{"y", "two"};
  EXPECT_EQ(Show(CompareLines(comparer, a, b)), "(0,2,0,2)");
  comparer.IgnoreCase = true;
  EXPECT_EQ(Show(CompareLines(comparer, a, b)), "(0,1,0,1)");
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(comparer.OnHash && comparer.OnEqual);
  comparer.OnHash("z");
  EXPECT_EQ(calls, 1);
}

TEST(TTextComparer, BadIndexAndCapacity) {
  TStandardTextComparer comparer;
  // 33 separate changes: 33 blocks.
  Lines a, b;
  for (int i = 0; i < 33; ++i) {
    a.insert(a.end(), {"same" + std::to_string(i), "old"});
    b.insert(b.end(), {"same" + std::to_string(i), "new"});
  }
  CompareLines(comparer, a, b);
  EXPECT_EQ(comparer.Count(), 33);
  EXPECT_EQ(comparer.Capacity(), 64);
  for (int bad : {-1, 33}) {
    for (auto call : {&TCustomTextComparer::IsChanged, &TCustomTextComparer::IsAdded,
                      &TCustomTextComparer::IsDeleted}) {
      try {
        (comparer.*call)(bad);
        ADD_FAILURE() << "no error for " << bad;
      } catch (const ETextComparerError& e) {
        EXPECT_STREQ(e.what(), "Invalid item index");
      }
    }
    EXPECT_THROW(comparer.GetBlock(bad), ETextComparerError);
  }
  comparer.Clear();
  EXPECT_EQ(comparer.Count(), 0);
  EXPECT_EQ(comparer.Capacity(), 0);
}

// Random texts over small line alphabets (many repeated lines, many equal
// matches to break ties between, long hash chains) and larger ones, with and
// without a limit.
TEST(TTextComparer, RandomTextsMatchTheReferenceAndKeepTheInvariants) {
  std::mt19937 rng(42);
  TStandardTextComparer comparer;
  for (int round = 0; round < 4000; ++round) {
    const bool longText = round % 20 == 0;
    const int distinct = 1 + static_cast<int>(rng() % (round % 4 == 1 ? 200 : longText ? 4 : 6));
    auto line = [&] { return "L" + std::to_string(rng() % static_cast<unsigned>(distinct)); };
    Lines a(rng() % (longText ? 3000 : 60));
    for (auto& l : a) l = line();
    Lines b = a;
    for (int e = static_cast<int>(rng() % (longText ? 200 : 12)); e > 0; --e) {
      const size_t pos = rng() % (b.size() + 1);
      if (rng() % 2 == 0 || pos == b.size()) {
        b.insert(b.begin() + static_cast<long>(pos), line());
      } else {
        b.erase(b.begin() + static_cast<long>(pos));
      }
    }
    if (round % 2) std::swap(a, b);
    const int limit = longText ? static_cast<int>(rng() % 3) * 20 : static_cast<int>(rng() % 4);
    comparer.MatchLimit = limit;
    const Blocks got = CompareLines(comparer, a, b);
    ASSERT_EQ(Show(got), Show(ReferenceComparer(a, b, limit, HashLine).Result)) << round;
    CheckInvariants(got, a, b);
  }
}

// Colliding hashes: every candidate passes the hash tests and only the
// equality test tells lines apart.
TEST(TTextComparer, CollidingHashesMatchTheReference) {
  std::mt19937 rng(5);
  TCustomTextComparer comparer;
  auto weakHash = [](std::string_view s) { return static_cast<uint32_t>(s.size() % 3); };
  comparer.OnHash = weakHash;
  comparer.OnEqual = LinesEqual;
  for (int round = 0; round < 1000; ++round) {
    Lines a(rng() % 40), b(rng() % 40);
    for (auto& l : a) l = std::string(rng() % 4, static_cast<char>('a' + rng() % 3));
    for (auto& l : b) l = std::string(rng() % 4, static_cast<char>('a' + rng() % 3));
    comparer.MatchLimit = static_cast<int>(rng() % 3);
    const Blocks got = CompareLines(comparer, a, b);
    ASSERT_EQ(Show(got), Show(ReferenceComparer(a, b, comparer.MatchLimit, weakHash).Result));
    CheckInvariants(got, a, b);
  }
}

// Runs of growing length after each changed line: the longest match of
// every region is its last run, so the regions before the matches nest one
// inside the other, one level per run.
TEST(TTextComparer, NestedRegions) {
  Lines a, b;
  int runs = 0;
  while (a.size() < 20000) {
    ++runs;
    a.push_back("a" + std::to_string(runs));
    b.push_back("b" + std::to_string(runs));
    for (int k = 0; k < runs; ++k) {
      a.push_back(std::to_string(runs) + "." + std::to_string(k));
      b.push_back(a.back());
    }
  }
  TStandardTextComparer comparer;
  const Blocks got = CompareLines(comparer, a, b);
  EXPECT_EQ(static_cast<int>(got.size()), runs);
  ASSERT_EQ(Show(got), Show(ReferenceComparer(a, b, 0, HashLine).Result));
  CheckInvariants(got, a, b);
}

// A long text with one line in twenty edited: every match is equally
// long, and each edit is still a block of its own (the search splits the
// text in halves instead of going over the rest once per edit and giving
// up).
TEST(TTextComparer, EvenlySpreadEditsAreBlocksOfTheirOwn) {
  Lines a, b;
  for (int i = 0; i < 20000; ++i) {
    a.push_back("line " + std::to_string(i));
    b.push_back(a.back() + (i % 20 == 7 ? " edited" : ""));
  }
  TStandardTextComparer comparer;
  const Blocks got = CompareLines(comparer, a, b);
  EXPECT_EQ(got.size(), size_t{1000});
  ASSERT_EQ(Show(got), Show(ReferenceComparer(a, b, 0, HashLine).Result));
  CheckInvariants(got, a, b);
}

TEST(TIntegerList, AddInsertAccess) {
  IIntegerList list = NewIntegerList();
  IIntegerList shared = list;
  EXPECT_EQ(list->Add(5), 0);
  EXPECT_EQ(list->Add(7), 1);
  list->Insert(0, 3);
  list->Insert(3, 9);
  list->Set(1, 6);
  ASSERT_EQ(shared->Count(), 4);
  EXPECT_EQ((*shared)[0], 3);
  EXPECT_EQ(shared->Get(1), 6);
  EXPECT_EQ(shared->Get(2), 7);
  EXPECT_EQ(shared->Get(3), 9);
  EXPECT_THROW(list->Get(4), EListError);
  EXPECT_THROW(list->Insert(5, 1), EListError);
  EXPECT_THROW(list->Set(-1, 1), EListError);
}

TEST(TDiffNavigation, StepsCyclically) {
  TDiffNavigation nav;
  EXPECT_EQ(nav.Current(), 0);
  EXPECT_EQ(nav.Position(), -1);  // no changes: no position, and no error
  EXPECT_EQ(nav.Next(), 0);
  EXPECT_EQ(nav.Prev(), 0);
  nav.Reset();
  EXPECT_EQ(nav.Current(), -1);
  EXPECT_EQ(nav.Position(), -1);
  EXPECT_EQ(nav.Next(), -1);
  EXPECT_EQ(nav.Prev(), -1);

  for (int row : {4, 10, 17}) nav.Add(row);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(nav.Next());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(nav.Position(), 4);

  nav.Reset();
  for (int row : {4, 10, 17}) nav.Add(row);
  seen.clear();
  for (int i = 0; i < 4; ++i) seen.push_back(nav.Prev());
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 2}));
  EXPECT_EQ(nav.Position(), 17);
  EXPECT_EQ(nav.Count(), 3);
  EXPECT_EQ(nav.Positions()->Count(), 3);
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// A few lines repeated thousands of times make the longest-block search
// examine every pairing again and again; past a budget of work a shortest
// edit script is taken instead, which still marks exactly as many lines.
TEST(TTextComparer, ManyEqualLinesStillCompareLineForLine) {
  Lines a(8000, "x"), b(8000, "x");
  for (int i = 0; i < 8000; i += 100) b[static_cast<size_t>(i)] = "y";
  b.erase(b.begin() + 4050);  // and one line fewer
  for (int limit : {0, 50}) {
    TStandardTextComparer c;
    c.MatchLimit = limit;
    const Blocks got = CompareLines(c, a, b);
    CheckInvariants(got, a, b);
    if (limit > 0) continue;  // the first long-enough match is taken, wherever it is
    int removed = 0, added = 0;
    for (const TDiffBlock& blk : got) {
      removed += blk.End1 - blk.Start1;
      added += blk.End2 - blk.Start2;
    }
    EXPECT_EQ(removed, 81);  // 8000 x against 7919 x and 80 y
    EXPECT_EQ(added, 80);
  }
}

}  // namespace
}  // namespace pelto
