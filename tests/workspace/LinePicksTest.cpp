// What the inline view's commands pick: the changed lines of the selected
// rows, or the change under the cursor, numbered as the workspace's calls
// read them (old lines of the older text, new lines of the newer one).

#include <gtest/gtest.h>

#include "workspace/LinePicks.h"

namespace pelto {
namespace {

using Ints = std::vector<std::int32_t>;

struct TView {
  std::vector<std::string_view> Before, After;
  std::vector<TDiffBlock> Blocks;
  TInlineView Build() const { return BuildInlineView(Before, After, Blocks); }
};

// a b c d e against a B c D D2 e. Rows: 0 a, 1 -b, 2 +B, 3 c, 4 -d, 5 +D,
// 6 +D2, 7 e.
const TView kTwoChanges{
    {"a", "b", "c", "d", "e"}, {"a", "B", "c", "D", "D2", "e"}, {{1, 2, 1, 2}, {3, 4, 3, 5}}};
// Two changes that touch: a b c against A X Y c. Rows: 0 -a, 1 +A, 2 -b,
// 3 +X, 4 +Y, 5 c.
const TView kTouching{{"a", "b", "c"}, {"A", "X", "Y", "c"}, {{0, 1, 0, 1}, {1, 2, 1, 3}}};
// The last line removed. Rows: 0 a, 1 -b.
const TView kRemovedAtEnd{{"a", "b"}, {"a"}, {{1, 2, 1, 1}}};

TEST(LinePicks, SelectedRowsPickTheirChangedLines) {
  const struct {
    const char* What;
    const TView& View;
    Ints Rows;
    Ints Old, New;
  } cases[] = {
      {"a selection spanning context", kTwoChanges, {0, 1, 2, 3}, {1}, {1}},
      {"the whole text", kTwoChanges, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 3}, {1, 3, 4}},
      {"an added line alone, cutting a change", kTwoChanges, {6}, {}, {4}},
      {"a removed line alone", kTwoChanges, {4}, {3}, {}},
      {"across two changes, in any order", kTwoChanges, {5, 2, 3}, {}, {1, 3}},
      {"context alone", kTwoChanges, {0, 3, 7}, {}, {}},
      {"rows past the end are passed over", kTwoChanges, {1, 8, -1}, {1}, {}},
      {"touching changes", kTouching, {1, 2}, {1}, {0}},
      {"the last line removed", kRemovedAtEnd, {0, 1}, {1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TInlineView view = c.View.Build();
    const TLinePick pick = PickOfRows(view, c.Rows);
    EXPECT_EQ(pick.Cut, TLineCut::View);
    EXPECT_EQ(pick.Lines.Old, c.Old);
    EXPECT_EQ(pick.Lines.New, c.New);
    EXPECT_EQ(PickedLines(pick), static_cast<int>(c.Old.size() + c.New.size()));
  }
}

TEST(LinePicks, TheCursorPicksTheWholeChangeItIsIn) {
  const struct {
    const char* What;
    const TView& View;
    std::int32_t Cursor;
    Ints Old, New;
  } cases[] = {
      {"on the removed line of a change", kTwoChanges, 1, {1}, {1}},
      {"on the last added line of a change", kTwoChanges, 6, {3}, {3, 4}},
      {"on context: nothing", kTwoChanges, 3, {}, {}},
      {"no cursor: nothing", kTwoChanges, -1, {}, {}},
      {"past the end: nothing", kTwoChanges, 8, {}, {}},
      {"the first of two touching changes", kTouching, 1, {0}, {0}},
      {"the second of two touching changes", kTouching, 2, {1}, {1, 2}},
      {"the last line removed", kRemovedAtEnd, 1, {1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TInlineView view = c.View.Build();
    const TLinePick pick = PickOfChange(view, c.Cursor);
    EXPECT_EQ(pick.Lines.Old, c.Old);
    EXPECT_EQ(pick.Lines.New, c.New);
    EXPECT_EQ(IsChangedRow(view, c.Cursor), !c.Old.empty() || !c.New.empty());
  }
}

}  // namespace
}  // namespace pelto
