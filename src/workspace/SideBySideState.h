#pragma once
// The side-by-side comparison window's state and operations, without
// widgets: the two files of a comparison read and aligned row by row (the
// rows of diff/uDiffRows), the one current row and top row both columns
// share, the moves of the keys and the mouse wheel, and the steps between
// changes. What the window enables is SideBySideActions.h.
//
// Loading reads both files and compares them, changed pairs character by
// character; that is the long part and may run on another thread (Build),
// after which the window's thread takes the rows in (Take).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../diff/uDiffRows.h"
#include "../engine/uShowChanges.h"
#include "../store/Progress.h"
#include "Runner.h"
#include "SideBySideActions.h"

namespace pelto {

enum class TSide : std::uint8_t { Left, Right };

// One file of the comparison as the window shows it.
struct TSideText {
  std::string Bytes;                    // as read, up to a NUL byte
  std::vector<std::string_view> Lines;  // views into Bytes
  bool Utf8 = true;                     // shown as UTF-8, else byte for byte
  std::size_t Columns = 0;              // the widest line, tabs expanded
};

// Both files read and aligned. Its views point into its own bytes: it is
// made on the heap and never moved.
struct TSideBySideRows {
  TSideText Left, Right;
  std::unique_ptr<TSideBySideView> View;
  std::vector<std::int32_t> Changes;  // rows where a run of changed rows starts

  TSideBySideRows() = default;
  TSideBySideRows(const TSideBySideRows&) = delete;
  TSideBySideRows& operator=(const TSideBySideRows&) = delete;
};

class TSideBySideState {
 public:
  // Files larger than this are not compared line by line.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{50} << 20;
  // A change jumped to is shown with up to this many rows above it.
  static constexpr int kContextRows = 3;

  explicit TSideBySideState(TComparison comparison);

  const TComparison& Comparison() const { return comparison_; }

  // Reads both files and aligns them: the left file only when it exists
  // (otherwise every right line is added), the right one always, raising
  // the reader's error when it cannot be read. Touches nothing but its
  // arguments, so it may run on any thread; cancelled through `progress`.
  static std::unique_ptr<TSideBySideRows> Build(const TComparison& comparison,
                                                TProgress& progress = NoProgress());
  // Takes built rows in: row 0 becomes the current row (none without rows).
  void Take(std::unique_ptr<TSideBySideRows> rows);
  // Build on `runner`, then Take; `done` follows on the window's thread
  // with what failed (the rows then stay empty). Nothing of this object is
  // touched until the work has ended.
  void Load(IRunner& runner, TDone done);

  bool Loading() const { return loading_; }
  bool Loaded() const { return rows_ != nullptr; }
  int RowCount() const;
  // Row `row` of one side; `row` must be within 0..RowCount()-1.
  const TDiffRow& Row(TSide side, int row) const;
  const TSideText& Text(TSide side) const;
  // The pieces a changed row draws on its side; empty for other rows.
  std::vector<TCharRun> Runs(TSide side, int row) const;
  // The gutter holds this many digit widths: the digits of the row count
  // plus two.
  int GutterDigits() const;
  // Rows where changes start, in order.
  const std::vector<std::int32_t>& Changes() const;

  // The current row (-1: none) and the top row, the same on both sides.
  int Current() const { return current_; }
  int Top() const { return top_; }
  // How many rows the columns show at once (at least 1).
  void SetPageRows(int rows);
  int PageRows() const { return pageRows_; }

  // Selects `row` (clamped to the rows) and scrolls it into view.
  void Select(int row);
  // Scrolls so that `top` (clamped) is the top row; the current row stays.
  void ScrollTo(int top);

  enum class TMove : std::uint8_t { Up, Down, PageUp, PageDown, Home, End };
  void Move(TMove move);
  // The mouse wheel: a notch (a `delta` of 120, positive away from the
  // user) moves the current row up by 120 / `rowHeight` rows, six rows of
  // 18 pixels; a finer wheel's parts of a notch add up to that.
  void Wheel(int delta, int rowHeight);

  // The first change below the current row (after the last: the first),
  // and the last above it (before the first: the last), shown with a few
  // rows above it.
  void NextChange();
  void PrevChange();

  // One line about the rows: the number of changes, the change the current
  // row is in, or that the files do not differ. Empty until loaded.
  std::string Summary() const;

  TSideBySideContext Context() const;

 private:
  void KeepCurrentVisible();

  TComparison comparison_;
  std::unique_ptr<TSideBySideRows> rows_;
  bool loading_ = false;
  int current_ = -1;
  int top_ = 0;
  int pageRows_ = 1;
  int wheelLeft_ = 0;  // wheel turns not yet a whole row, times rows per notch
};

}  // namespace pelto
