// The rows both comparison views draw.

#include <gtest/gtest.h>

#include "diff/uDiffRows.h"

namespace pelto {
namespace {

// Each row becomes its kind letter, taken from "SDAC" by Kind, then its 1-based line number or "_"
// for a placeholder, then a space; a placeholder added row gives "A_ ", and a row whose LineNo is
// -1 shows as 0.
std::string Describe(const std::vector<TDiffRow>& rows) {
  std::string out;
  for (const TDiffRow& r : rows) {
    out += "SDAC"[r.Kind];
    out += r.IsPlaceholder ? "_" : std::to_string(r.LineNo + 1);
    out += ' ';
  }
  return out;
}

std::vector<std::string_view> Lines(const char* text) {
  return ViewLines(text);
}

TEST(SideBySideRows, AlignTable) {
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    const char* leftRows;
    const char* rightRows;
  };
  // A one-for-one replacement becomes changed rows C, but three lines against two do not pair up:
  // the left side lists D2 D3 D4 and then two A_ placeholders, and the right side has D_
  // placeholders opposite them before A2 A3, so both sides keep equal length.
  const Case cases[] = {
      {"identical", "a\nb\n", "a\nb\n", "S1 S2 ", "S1 S2 "},
      {"left absent", "", "a\nb\n", "A_ A_ ", "A1 A2 "},
      {"one line changed in place", "a\nb\nc\n", "a\nX\nc\n", "S1 C2 S3 ", "S1 C2 S3 "},
      {"three lines replaced by two", "a\nb\nc\nd\ne\n", "a\nX\nY\ne\n", "S1 D2 D3 D4 A_ A_ S5 ",
       "S1 D_ D_ D_ A2 A3 S4 "},
      {"deleted block", "a\nb\nc\n", "a\nc\n", "S1 D2 S3 ", "S1 D_ S2 "},
      {"added block", "a\nc\n", "a\nb\nc\n", "S1 A_ S2 ", "S1 A2 S3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto left = Lines(c.left), right = Lines(c.right);
    const auto view = BuildSideBySideView(left, right);
    ASSERT_EQ(view->Left.size(), view->Right.size());
    EXPECT_EQ(Describe(view->Left), c.leftRows);
    EXPECT_EQ(Describe(view->Right), c.rightRows);
  }
}

// The bytes after the NUL ("c\n") are dropped, not read as a third line.
TEST(SideBySideRows, ANulByteEndsTheText) {
  const std::string withNul("a\nb\0c\n", 6);
  EXPECT_EQ(ViewLines(withNul), (std::vector<std::string_view>{"a", "b"}));
}

// Both rows of the changed pair hold DiffIndex 0, the slot in CharDiffs whose character items for
// abcd against abXd read S S M S.
TEST(SideBySideRows, ChangedPairsCarryTheirCharacterDiff) {
  const auto left = Lines("same\nabcd\n"), right = Lines("same\nabXd\n");
  const auto view = BuildSideBySideView(left, right);
  ASSERT_EQ(view->CharDiffs.Count(), 1);
  EXPECT_EQ(view->Left[1].DiffIndex, 0);
  EXPECT_EQ(view->Right[1].DiffIndex, 0);
  std::string kinds;
  for (const TDiffItem& item : view->CharDiffs[0].Items()) kinds += "SADM"[item.Kind];
  EXPECT_EQ(kinds, "SSMS");
}

// Runs written as kind letter, start and length: "S0+2 M2+1".
std::string DescribeRuns(const std::vector<TCharRun>& runs) {
  std::string out;
  for (const TCharRun& r : runs) {
    if (!out.empty()) out += ' ';
    out += "SADM"[r.Kind];
    out += std::to_string(r.Start) + "+" + std::to_string(r.Length);
  }
  return out;
}

TEST(SideBySideRows, CharacterRunsOfEachSide) {
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    bool utf8;
    const char* leftRuns;
    const char* rightRuns;
  };
  // Start and Length count bytes of that side's own text, so a removed byte leaves no run on the
  // right, and its remaining equal bytes merge into one run ("S0+2"); with utf8 a modified trail
  // byte pulls in its shared lead byte (M1+2), while as Latin-1 the lead byte stays equal (S0+2
  // M2+1).
  const Case cases[] = {
      {"one replaced", "abcd", "abXd", true, "S0+2 M2+1 S3+1", "S0+2 M2+1 S3+1"},
      {"one removed", "abc", "ac", true, "S0+1 D1+1 S2+1", "S0+2"},
      {"one inserted", "ac", "abc", true, "S0+2", "S0+1 A1+1 S2+1"},
      // e-acute against e-grave share their first byte: as UTF-8 the whole
      // character is modified, byte for byte only its second byte.
      {"character sharing its first byte", "x\xc3\xa9y", "x\xc3\xa8y", true, "S0+1 M1+2 S3+1",
       "S0+1 M1+2 S3+1"},
      {"the same bytes shown as Latin-1", "x\xc3\xa9y", "x\xc3\xa8y", false, "S0+2 M2+1 S3+1",
       "S0+2 M2+1 S3+1"},
      // Euro sign against subscript two: two bytes of three shared.
      {"three-byte character", "\xe2\x82\xac", "\xe2\x82\x82", true, "M0+3", "M0+3"},
      {"a removed character", "a\xc3\xa9", "a", true, "S0+1 D1+2", "S0+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDiff diff;
    diff.Compare(c.left, c.right);
    EXPECT_EQ(DescribeRuns(CharRuns(diff, c.left, true, c.utf8)), c.leftRuns);
    EXPECT_EQ(DescribeRuns(CharRuns(diff, c.right, false, c.utf8)), c.rightRuns);
  }
}

// A text of 200 lines against one with every third line changed, some
// removed and some added: changed pairs, and blocks that are not pairs.
struct TManyChanges {
  std::vector<std::string> left, right;
  std::vector<std::string_view> leftLines, rightLines;
  TManyChanges() {
    for (int i = 0; i < 200; ++i) {
      left.push_back("line " + std::to_string(i));
      if (i % 50 == 7) continue;  // removed
      right.push_back(i % 3 == 0 ? "LINE " + std::to_string(i) : left.back());
      if (i % 40 == 11) right.push_back("new");
    }
    leftLines.assign(left.begin(), left.end());
    rightLines.assign(right.begin(), right.end());
  }
};

TEST(SideBySideRows, ProgressCountsThePairsAndCancelStopsBetweenThem) {
  const TManyChanges t;
  // This run without progress is the baseline that the reporting run must reproduce row for row.
  const auto blocking = BuildSideBySideView(t.leftLines, t.rightLines);
  ASSERT_GT(blocking->CharDiffs.Count(), 50);

  std::vector<TProgressCounts> seen;
  TProgress progress([&](const TProgressCounts& c) { seen.push_back(c); });
  const auto view = BuildSideBySideView(t.leftLines, t.rightLines, progress);
  EXPECT_EQ(view->Left, blocking->Left);
  EXPECT_EQ(view->Right, blocking->Right);
  ASSERT_EQ(view->CharDiffs.Count(), blocking->CharDiffs.Count());
  const TProgressCounts last = progress.Counts();
  EXPECT_STREQ(last.Stage, "Comparing");
  // FilesTotal counts the changed pairs whose characters are compared, not files; BytesTotal is
  // their byte total.
  EXPECT_EQ(last.FilesTotal, static_cast<std::uint64_t>(blocking->CharDiffs.Count()));
  EXPECT_EQ(last.FilesDone, last.FilesTotal);
  EXPECT_GT(last.BytesTotal, 0u);
  EXPECT_EQ(last.BytesDone, last.BytesTotal);
  // The stage starts without totals while the lines are compared.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().FilesTotal, 0u);

  // Cancelled after the tenth pair: no further pair is compared.
  TCancelToken token;
  std::uint64_t done = 0;
  TProgress cancelling(
      [&](const TProgressCounts& c) {
        done = c.FilesDone;
        // Cancelling inside the callback for the tenth pair must make the next check throw, so
        // done never reaches 11.
        if (c.FilesDone == 10) token.Cancel();
      },
      &token);
  EXPECT_THROW(BuildSideBySideView(t.leftLines, t.rightLines, cancelling), ECancelled);
  EXPECT_EQ(done, 10u);
  // The line comparer asks too, before any pair is counted.
  TStandardTextComparer comparer;
  // The token is already cancelled here, so the line comparison alone throws; clearing Progress
  // then lets the same comparer finish.
  comparer.Progress = &cancelling;
  EXPECT_THROW(comparer.Compare(t.leftLines, t.rightLines), ECancelled);
  comparer.Progress = nullptr;
  comparer.Compare(t.leftLines, t.rightLines);
  EXPECT_GT(comparer.Count(), 0);
}

TEST(InlineRows, BlocksBecomeRowsAndNavigation) {
  const auto before = Lines("1\n2\n3\n4\n5\n6\n"), after = Lines("1\nX\n3\n5\n6\n7\n");
  TStandardTextComparer c;
  // With a limit of 50 the first match of at least 50 lines is taken; these short texts never
  // reach it.
  c.MatchLimit = 50;
  c.Compare(before, after);
  const TInlineView view = BuildInlineView(before, after, c.Blocks());
  // Deleted rows carry LineNo -1 and are not placeholders. The three changes are 2 replaced by X,
  // the lone removal of 4 and the added 7, and Position 1 is the first row of the first change.
  EXPECT_EQ(Describe(view.Rows), "S1 D0 A2 S3 D0 S4 S5 A6 ");
  EXPECT_EQ(view.Navigation.Count(), 3);
  EXPECT_EQ(view.Navigation.Current(), 0);
  EXPECT_EQ(view.Navigation.Position(), 1);
  // "2" replaced by "X" is a changed pair; the lone removal and addition
  // are not.
  std::vector<std::int32_t> partners;
  for (std::int32_t r = 0; r < static_cast<std::int32_t>(view.Rows.size()); ++r)
    partners.push_back(InlinePartner(view, r));
  EXPECT_EQ(partners, (std::vector<std::int32_t>{-1, 2, 1, -1, -1, -1, -1, -1}));
  // With no blocks every line of the texts becomes a same row and nothing is navigable.
  const TInlineView plain = BuildInlineView(before, after, {});
  EXPECT_EQ(Describe(plain.Rows), "S1 S2 S3 S4 S5 S6 ");
  EXPECT_EQ(plain.Navigation.Count(), 0);
}

TEST(InlineRows, RulerLabels) {
  std::string labels;
  for (int n = 0; n < 12; ++n) labels += LineLabel(n, n == 6) + " ";
  EXPECT_EQ(labels, "1 · · · – · 7 · · 10 · · ");
}

}  // namespace
}  // namespace pelto
