#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "diff/ListIndexError.h"
#include "diff/uDiff2.h"

namespace pelto {
namespace {

// One item as "K c1 c2 i1 i2", with '_' for a zero character.
std::string Show(const TDiffItem& item) {
  static const char kKinds[] = "SADM";
  auto ch = [](char c) { return c == 0 ? '_' : c; };
  return std::string{kKinds[item.Kind], ' ', ch(item.Char1), ' ', ch(item.Char2), ' '} +
         std::to_string(item.Index1) + " " + std::to_string(item.Index2);
}

std::vector<std::string> DiffItems(const std::string& a, const std::string& b) {
  TDiff diff;
  EXPECT_TRUE(diff.Compare(a, b));
  std::vector<std::string> out;
  for (int i = 0; i < diff.Count(); ++i) out.push_back(Show(diff.GetItem(i)));
  return out;
}

struct Example {
  std::string A, B;
  std::vector<std::string> Items;
};

TEST(TDiff, Examples) {
  const Example examples[] = {
      {"", "", {}},
      {"abc", "abc", {"S a a 0 0", "S b b 1 1", "S c c 2 2"}},
      {"abc", "abd", {"S a a 0 0", "S b b 1 1", "M c d 2 2"}},
      {"ab", "b", {"D a _ 0 -1", "S b b 1 0"}},
      {"", "xy", {"A _ x -1 0", "A _ y -1 1"}},
      {"xy", "", {"D x _ 0 -1", "D y _ 1 -1"}},
      // Three deletions then two insertions at the same place: merged first
      // with first; the left-over deletion keeps the Index2 it was recorded
      // with.
      {"abc", "xy", {"M a x 0 0", "M b y 1 1", "D c _ 2 -1"}},
      {"xy", "abc", {"M x a 0 0", "M y b 1 1", "A _ c 1 2"}},
      {"a", "b", {"M a b 0 0"}},
      {"ab", "abxy", {"S a a 0 0", "S b b 1 1", "A _ x 1 2", "A _ y 1 3"}},
      {"xab", "ab", {"D x _ 0 -1", "S a a 1 0", "S b b 2 1"}},
  };
  for (const auto& e : examples) EXPECT_EQ(DiffItems(e.A, e.B), e.Items) << e.A << " / " << e.B;
}

// Checks that the items are a complete alignment of `a` with `b`, and
// returns the number of edits (a modified item counts as two).
int CheckAlignment(const TDiff& diff, const std::string& a, const std::string& b) {
  std::string first, second;
  int edits = 0, i1 = -1, i2 = -1;
  for (const TDiffItem& it : diff.Items()) {
    if (it.Kind != dkAdded) {
      EXPECT_EQ(it.Index1, i1 + 1);
      i1 = it.Index1;
      EXPECT_EQ(it.Char1, a[static_cast<size_t>(i1)]);
      first += it.Char1;
    } else {
      EXPECT_EQ(it.Char1, 0);
    }
    if (it.Kind != dkDeleted) {
      EXPECT_EQ(it.Index2, i2 + 1);
      i2 = it.Index2;
      EXPECT_EQ(it.Char2, b[static_cast<size_t>(i2)]);
      second += it.Char2;
    } else {
      EXPECT_EQ(it.Char2, 0);
    }
    if (it.Kind == dkSame) {
      EXPECT_EQ(it.Char1, it.Char2);
    }
    edits += it.Kind == dkModified ? 2 : it.Kind == dkSame ? 0 : 1;
  }
  EXPECT_EQ(first, a);
  EXPECT_EQ(second, b);
  return edits;
}

int EditDistance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j)
      next[j] = a[i - 1] == b[j - 1] ? row[j - 1] : std::min(row[j], next[j - 1]) + 1;
    std::swap(row, next);
  }
  return row[b.size()];
}

std::string RandomText(std::mt19937& rng, int len, int alphabet) {
  std::string s(static_cast<size_t>(len), 'a');
  for (auto& c : s) c = static_cast<char>('a' + rng() % static_cast<unsigned>(alphabet));
  return s;
}

// Applying the items to the first string gives the second, and the script
// is a shortest one.
TEST(TDiff, RandomPairsAreShortestAlignments) {
  std::mt19937 rng(20240611);
  TDiff diff;  // reused: every Compare starts afresh
  for (int round = 0; round < 3000; ++round) {
    const int alphabet = 1 + static_cast<int>(rng() % 6);
    std::string a = RandomText(rng, static_cast<int>(rng() % 40), alphabet);
    std::string b;
    if (round % 2 == 0) {
      b = RandomText(rng, static_cast<int>(rng() % 40), alphabet);
    } else {  // a few edits of a
      b = a;
      for (int e = static_cast<int>(rng() % 5); e > 0; --e) {
        const size_t pos = b.empty() ? 0 : rng() % (b.size() + 1);
        switch (rng() % 3) {
          case 0:
            b.insert(pos, 1, static_cast<char>('a' + rng() % 6));
            break;
          case 1:
            if (pos < b.size()) b.erase(pos, 1);
            break;
          default:
            if (pos < b.size()) b[pos] = static_cast<char>('a' + rng() % 6);
        }
      }
    }
    ASSERT_TRUE(diff.Compare(a, b));
    ASSERT_EQ(CheckAlignment(diff, a, b), EditDistance(a, b)) << a << " / " << b;
  }
}

// Long inputs with many scattered changes split into thousands of
// sub-problems, and whole replacements merge long runs: neither may take
// quadratic time in the merging nor overflow the stack.
TEST(TDiff, LongInputs) {
  std::mt19937 rng(7);
  const std::string a = RandomText(rng, 200000, 26);
  std::string b = a;
  for (int i = 0; i < 2000; ++i) b[rng() % b.size()] = static_cast<char>('A' + rng() % 26);
  TDiff diff;
  ASSERT_TRUE(diff.Compare(a, b));
  CheckAlignment(diff, a, b);

  const std::string c(10000, 'x'), d(10000, 'y');
  ASSERT_TRUE(diff.Compare(c, d));
  ASSERT_EQ(diff.Count(), 10000);
  EXPECT_EQ(Show(diff.GetItem(9999)), "M x y 9999 9999");
}

TEST(TDiff, NestedCompareFromEventHandlerIsRefused) {
  const std::string a = "the quick brown fox jumps", b = "the quack brown fix jumped";
  TDiff diff;
  int calls = 0;
  bool nestedResult = true;
  diff.SetOnProcessEvents([&] {
    ++calls;
    EXPECT_TRUE(diff.Running());
    nestedResult = diff.Compare("zzz", "yyy");
    diff.Clear();                      // must not disturb the comparison either
    diff.SetOnProcessEvents(nullptr);  // nor replacing the handler while it runs
  });
  ASSERT_TRUE(diff.Compare(a, b));
  EXPECT_GT(calls, 1);
  EXPECT_FALSE(nestedResult);
  EXPECT_FALSE(diff.Running());
  CheckAlignment(diff, a, b);
}

TEST(TDiff, ErrorFromEventHandlerLeavesInstanceUsable) {
  TDiff diff;
  diff.SetOnProcessEvents([] { throw EPeltoError("stop"); });
  EXPECT_THROW(diff.Compare("abc", "xbz"), EPeltoError);
  EXPECT_FALSE(diff.Running());
  diff.SetOnProcessEvents(nullptr);
  ASSERT_TRUE(diff.Compare("abc", "xbz"));
  EXPECT_EQ(diff.Count(), 3);
}

TEST(TDiff, GetItemOutOfRangeRaisesListIndexError) {
  TDiff diff;
  ASSERT_TRUE(diff.Compare("ab", "ac"));
  EXPECT_NO_THROW(diff.GetItem(1));
  EXPECT_THROW(diff.GetItem(2), EListError);
  EXPECT_THROW(diff.GetItem(-1), EListError);
  diff.Clear();
  EXPECT_EQ(diff.Count(), 0);
  EXPECT_THROW(diff.GetItem(0), EListError);
}

TEST(TDiff, BytesAreComparedAsBytes) {
  // NUL and high bytes are ordinary characters; no case folding.
  const std::string a(
      "a\0\xff"
      "B",
      4),
      b("a\0\xfe"
        "b",
        4);
  TDiff diff;
  ASSERT_TRUE(diff.Compare(a, b));
  ASSERT_EQ(diff.Count(), 4);
  EXPECT_EQ(diff.GetItem(1).Kind, dkSame);
  EXPECT_EQ(diff.GetItem(2).Kind, dkModified);
  EXPECT_EQ(diff.GetItem(3).Kind, dkModified);
}

}  // namespace
}  // namespace pelto
