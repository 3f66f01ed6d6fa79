// The side-by-side window's state without its window: what loading reads,
// the moves both columns make together, the steps between changes, and
// what the window enables, as a table.

#include <gtest/gtest.h>

#include <set>

#include "support/TestSupport.h"
#include "workspace/SideBySideState.h"

namespace pelto {
namespace {

using TMove = TSideBySideState::TMove;

// A state loaded with `left` and `right` written to files (no left file
// when `left` is null), showing `page` rows at once.
struct Loaded {
  test::TempDir dir;
  TSideBySideState state;

  Loaded(const char* left, const std::string& right, int page = 10)
      : state(Comparison(left, right)) {
    TInlineRunner runner;
    state.Load(runner, RaiseFailure);
    state.SetPageRows(page);
  }
  TComparison Comparison(const char* left, const std::string& right) {
    TComparison c;
    c.LeftFileName = dir / "left.txt";
    if (left) dir.Write("left.txt", left);
    dir.Write("right.txt", right);
    c.RightFileName = dir / "right.txt";
    return c;
  }
};

std::string Lines(int n, const std::set<int>& changed = {}) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += (changed.count(i) ? "changed " : "line ") + std::to_string(i) + "\n";
  return text;
}

TEST(SideBySideState, ReadsBothFilesAsTheViewShowsThem) {
  // No left file: every right line is added, opposite placeholders.
  Loaded absent(nullptr, "a\nb\n");
  ASSERT_EQ(absent.state.RowCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(absent.state.Row(TSide::Right, i).Kind, rkAdded);
    EXPECT_TRUE(absent.state.Row(TSide::Left, i).IsPlaceholder);
  }
  EXPECT_EQ(absent.state.Changes(), (std::vector<std::int32_t>{0}));

  // A NUL byte ends the text; tabs and UTF-8 characters count as the
  // columns they take; a text that is not UTF-8 is shown byte for byte.
  Loaded nul("x\n", std::string("ab\tc\n\xc3\xa9\xc3\xa9\nhidden\0after\n", 20));
  EXPECT_EQ(nul.state.Text(TSide::Right).Lines,
            (std::vector<std::string_view>{"ab\tc", "\xc3\xa9\xc3\xa9", "hidden"}));
  EXPECT_EQ(nul.state.Text(TSide::Right).Columns, 6u);
  EXPECT_TRUE(nul.state.Text(TSide::Right).Utf8);
  Loaded latin1("\xe9t\xe9\n", "x\n");
  EXPECT_FALSE(latin1.state.Text(TSide::Left).Utf8);
  EXPECT_EQ(latin1.state.Text(TSide::Left).Columns, 3u);
}

TEST(SideBySideState, AnUnreadableRightFileIsTheReadersError) {
  test::TempDir dir;
  TComparison c;
  c.RightFileName = dir / "gone.txt";
  TSideBySideState state(c);
  TInlineRunner runner;
  std::exception_ptr failed;
  state.Load(runner, [&](std::exception_ptr error) { failed = error; });
  EXPECT_THROW(std::rethrow_exception(failed), EFileError);
  EXPECT_FALSE(state.Loading());
  EXPECT_FALSE(state.Loaded());
  EXPECT_EQ(state.Current(), -1);
  EXPECT_EQ(state.Summary(), "");
  state.Move(TMove::Down);  // nothing to move over
  state.NextChange();
  EXPECT_EQ(state.Current(), -1);
}

TEST(SideBySideState, KeysMoveTheOneCurrentRowAndKeepItInView) {
  struct Case {
    const char* what;
    int current, top;  // before
    TMove move;
    int expectCurrent, expectTop;
  };
  // 100 rows, 10 on screen.
  const Case cases[] = {
      {"down inside the page", 3, 0, TMove::Down, 4, 0},
      {"down off the bottom scrolls one", 9, 0, TMove::Down, 10, 1},
      {"down at the last row stays", 99, 90, TMove::Down, 99, 90},
      {"up off the top scrolls one", 20, 20, TMove::Up, 19, 19},
      {"up at the first row stays", 0, 0, TMove::Up, 0, 0},
      {"page down moves a page", 5, 0, TMove::PageDown, 15, 10},
      {"page down near the end stops at the last", 95, 90, TMove::PageDown, 99, 90},
      {"page up moves a page", 25, 20, TMove::PageUp, 15, 10},
      {"page up near the start stops at the first", 4, 0, TMove::PageUp, 0, 0},
      {"home", 50, 45, TMove::Home, 0, 0},
      {"end", 3, 0, TMove::End, 99, 90},
  };
  Loaded t(Lines(100).c_str(), Lines(100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.state.ScrollTo(c.top);
    t.state.Select(c.current);
    ASSERT_EQ(t.state.Top(), c.top);
    t.state.Move(c.move);
    EXPECT_EQ(t.state.Current(), c.expectCurrent);
    EXPECT_EQ(t.state.Top(), c.expectTop);
  }
}

TEST(SideBySideState, OneWheelNotchMovesSixRows) {
  Loaded t(Lines(100).c_str(), Lines(100));
  t.state.Select(50);
  t.state.Wheel(-120, 18);  // towards the user: down
  EXPECT_EQ(t.state.Current(), 56);
  t.state.Wheel(120, 18);
  EXPECT_EQ(t.state.Current(), 50);
  // A finer wheel: eight steps of 15 make one notch.
  for (int i = 0; i < 8; ++i) t.state.Wheel(15, 18);
  EXPECT_EQ(t.state.Current(), 44);
  // Held to the rows.
  t.state.Select(2);
  t.state.Wheel(120, 18);
  EXPECT_EQ(t.state.Current(), 0);
  t.state.Select(97);
  t.state.Wheel(-120, 18);
  EXPECT_EQ(t.state.Current(), 99);
}

TEST(SideBySideState, StepsBetweenChangesWrapAndShowRowsAbove) {
  // Changes at rows 19 (line 20), 49 and 79, each one changed pair.
  Loaded t(Lines(100).c_str(), Lines(100, {20, 50, 80}));
  EXPECT_EQ(t.state.Changes(), (std::vector<std::int32_t>{19, 49, 79}));
  EXPECT_EQ(t.state.Current(), 0);
  EXPECT_EQ(t.state.Summary(), "3 changes");
  t.state.NextChange();
  EXPECT_EQ(t.state.Current(), 19);
  EXPECT_EQ(t.state.Top(), 19 - TSideBySideState::kContextRows);
  EXPECT_EQ(t.state.Summary(), "Change 1 of 3");
  t.state.NextChange();
  t.state.NextChange();
  EXPECT_EQ(t.state.Current(), 79);
  t.state.NextChange();
  EXPECT_EQ(t.state.Current(), 19);  // wrapped to the first
  t.state.PrevChange();
  EXPECT_EQ(t.state.Current(), 79);  // wrapped to the last
  t.state.Select(60);
  EXPECT_EQ(t.state.Summary(), "3 changes");
  t.state.PrevChange();
  EXPECT_EQ(t.state.Current(), 49);
  t.state.Select(49 + 1);  // inside no change: the row below a one-row change
  t.state.PrevChange();
  EXPECT_EQ(t.state.Current(), 49);

  Loaded same("a\nb\n", "a\nb\n");
  EXPECT_TRUE(same.state.Changes().empty());
  EXPECT_EQ(same.state.Summary(), "No differences");
  same.state.NextChange();
  EXPECT_EQ(same.state.Current(), 0);
}

TEST(SideBySideActions, EnabledExactlyAsTheTableSays) {
  using A = TSideBySideAction;
  const struct {
    const char* what;
    TSideBySideContext context;
    std::set<A> on;
  } table[] = {
      {"loading", {false, 0}, {A::Close}},
      {"identical files", {true, 0}, {A::Close}},
      {"one change", {true, 1}, {A::NextChange, A::PrevChange, A::Close}},
      {"many changes", {true, 40}, {A::NextChange, A::PrevChange, A::Close}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    const TEnabledSideBySideActions on = EnabledSideBySideActions(row.context);
    for (std::size_t i = 0; i < static_cast<std::size_t>(A::Count); ++i)
      EXPECT_EQ(on[static_cast<A>(i)], row.on.count(static_cast<A>(i)) > 0) << "action " << i;
  }
  Loaded t(Lines(10).c_str(), Lines(10, {3}));
  EXPECT_TRUE(EnabledSideBySideActions(t.state.Context())[A::NextChange]);
}

}  // namespace
}  // namespace pelto
