/*
 * Reads the two files, aligns their lines into left and right rows, and keeps one current row and
 * one top row shared by both columns. Build touches only its arguments; Load hands its result
 * through a shared holder to the finish, where Take installs it and resets the position. Top rows
 * always pass through ScrollTo's clamp, and current rows come from Select's clamp or from the
 * sorted change list, so both stay within the rows.
 */
#include "workspace/SideBySideState.h"

#include <algorithm>

#include "diff/Utf8.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace pelto {

namespace {

void ReadSide(TSideText& side, const std::string& path) {
  side.Bytes = platform::ReadFile(path, TSideBySideState::kMaxFileBytes);
  // A NUL byte ends the text.
  if (const auto nul = side.Bytes.find('\0'); nul != std::string::npos) side.Bytes.resize(nul);
  side.Lines = ViewLines(side.Bytes);
  side.Utf8 = IsValidUtf8(side.Bytes);
  // Each byte is one column, except UTF-8 continuation bytes in valid UTF-8, and a tab jumps to
  // the next multiple of four: "ab\tc" reaches 2, then 4, then 5.
  for (const std::string_view line : side.Lines) {
    std::size_t columns = 0;
    for (const char c : line) {
      if (c == '\t')
        columns += 4 - columns % 4;
      else if (!(side.Utf8 && IsUtf8Continuation(c)))
        ++columns;
    }
    side.Columns = std::max(side.Columns, columns);
  }
}

}  // namespace

TSideBySideState::TSideBySideState(TComparison comparison) : comparison_(std::move(comparison)) {}

std::unique_ptr<TSideBySideRows> TSideBySideState::Build(const TComparison& comparison,
                                                         TProgress& progress) {
  auto rows = std::make_unique<TSideBySideRows>();
  // A missing or unnamed left file leaves Left with no lines; the right file is always read, and
  // its read error propagates out of Build.
  if (!comparison.LeftFileName.empty() && platform::FileExists(comparison.LeftFileName))
    ReadSide(rows->Left, comparison.LeftFileName);
  ReadSide(rows->Right, comparison.RightFileName);
  rows->View = BuildSideBySideView(rows->Left.Lines, rows->Right.Lines, progress);
  const std::vector<TDiffRow>& left = rows->View->Left;
  // A change starts at each row that is not the same and is first or follows a same row: kinds
  // same, X, X, same, X (X not same) give starts 1 and 4.
  for (std::size_t i = 0; i < left.size(); ++i)
    if (left[i].Kind != rkSame && (i == 0 || left[i - 1].Kind == rkSame))
      rows->Changes.push_back(static_cast<std::int32_t>(i));
  return rows;
}

void TSideBySideState::Take(std::unique_ptr<TSideBySideRows> rows) {
  rows_ = std::move(rows);
  loading_ = false;
  wheelLeft_ = 0;
  top_ = 0;
  // Without rows the current row is -1, which KeepCurrentVisible and Summary treat as none.
  current_ = RowCount() > 0 ? 0 : -1;
}

void TSideBySideState::Load(IRunner& runner, TDone done) {
  loading_ = true;
  // The built rows travel from the work to the finish through this holder, which both lambdas keep
  // alive whatever thread the work ran on.
  auto built = std::make_shared<std::unique_ptr<TSideBySideRows>>();
  runner.Run(
      "Comparing",
      [comparison = comparison_, built](TProgress& progress) {
        *built = Build(comparison, progress);
      },
      [this, built, done = std::move(done)](std::exception_ptr error) {
        // On failure rows_ is left as it was; only the loading flag is cleared.
        if (error)
          loading_ = false;
        else
          Take(std::move(*built));
        done(error);
      });
}

int TSideBySideState::RowCount() const {
  // Zero before any rows are taken, so moves and the wheel do nothing until then.
  return rows_ ? static_cast<int>(rows_->View->Left.size()) : 0;
}

const TDiffRow& TSideBySideState::Row(TSide side, int row) const {
  const auto& rows = side == TSide::Left ? rows_->View->Left : rows_->View->Right;
  return rows[static_cast<std::size_t>(row)];
}

const TSideText& TSideBySideState::Text(TSide side) const {
  static const TSideText kNone;
  if (!rows_) return kNone;
  return side == TSide::Left ? rows_->Left : rows_->Right;
}

std::vector<TCharRun> TSideBySideState::Runs(TSide side, int row) const {
  const TDiffRow& r = Row(side, row);
  // Only changed rows with a non-negative DiffIndex index into CharDiffs; all other rows draw no
  // runs.
  if (r.Kind != rkChanged || r.DiffIndex < 0) return {};
  return CharRuns(rows_->View->CharDiffs[r.DiffIndex], r.Text, side == TSide::Left,
                  Text(side).Utf8);
}

int TSideBySideState::GutterDigits() const {
  // 1234 rows give 4 digits plus 2, so 6.
  return DecimalDigits(static_cast<std::uint64_t>(RowCount())) + 2;
}

const std::vector<std::int32_t>& TSideBySideState::Changes() const {
  static const std::vector<std::int32_t> kNone;
  return rows_ ? rows_->Changes : kNone;
}

void TSideBySideState::SetPageRows(int rows) {
  pageRows_ = std::max(1, rows);
  // A new page height can leave the top past the last full page, so it is clamped again.
  ScrollTo(top_);
}

void TSideBySideState::ScrollTo(int top) {
  // With 100 rows and 30 per page the top lies in 0..70; with fewer rows than a page it is 0.
  top_ = std::clamp(top, 0, std::max(0, RowCount() - pageRows_));
}

void TSideBySideState::KeepCurrentVisible() {
  if (current_ < 0) return;
  // Scrolls as little as needed: the current row lands on the top row when above, on the bottom
  // row when below.
  if (current_ < top_)
    ScrollTo(current_);
  else if (current_ >= top_ + pageRows_)
    ScrollTo(current_ - pageRows_ + 1);
}

void TSideBySideState::Select(int row) {
  if (RowCount() == 0) return;
  current_ = std::clamp(row, 0, RowCount() - 1);
  KeepCurrentVisible();
}

void TSideBySideState::Move(TMove move) {
  if (RowCount() == 0) return;
  const int last = RowCount() - 1;
  switch (move) {
    case TMove::Up:
      Select(current_ - 1);
      break;
    case TMove::Down:
      Select(current_ + 1);
      break;
    case TMove::PageUp:
      // A page step scrolls a whole page first, then moves the current row by a page, and Select
      // scrolls again only if that row fell outside.
      ScrollTo(top_ - pageRows_);
      Select(current_ - pageRows_);
      break;
    case TMove::PageDown:
      ScrollTo(top_ + pageRows_);
      Select(std::min(last, current_ + pageRows_));
      break;
    case TMove::Home:
      Select(0);
      break;
    case TMove::End:
      Select(last);
      break;
  }
}

void TSideBySideState::Wheel(int delta, int rowHeight) {
  if (RowCount() == 0 || rowHeight <= 0) return;
  // A notch is 120; it moves 120 / row height rows (six rows of 18
  // pixels). Finer wheels send parts of a notch, which add up.
  const int perNotch = std::max(1, 120 / rowHeight);
  // wheelLeft_ keeps the remainder in 120ths: with 18-pixel rows perNotch is 6, so a delta of 40
  // adds 240 and moves 2 rows, a delta of 20 adds 120 and moves 1; rows over 120 pixels still move
  // one per notch.
  wheelLeft_ += delta * perNotch;
  const int rows = wheelLeft_ / 120;  // truncated toward zero
  wheelLeft_ -= rows * 120;
  if (rows == 0) return;
  // Away from the user (a positive delta) goes up.
  Select(rows > 0 ? std::max(0, current_ - rows) : std::min(RowCount() - 1, current_ - rows));
}

void TSideBySideState::NextChange() {
  const auto& changes = Changes();
  if (changes.empty()) return;
  // upper_bound finds the first start strictly after the current row; past the last it wraps to
  // the first, and a current row of -1 gives the first.
  const auto next = std::upper_bound(changes.begin(), changes.end(), current_);
  const int row = next == changes.end() ? changes.front() : *next;
  current_ = row;
  // Aims for three rows above the change; ScrollTo's clamp and KeepCurrentVisible adjust near the
  // ends or on a short page.
  ScrollTo(row - kContextRows);
  KeepCurrentVisible();
}

void TSideBySideState::PrevChange() {
  const auto& changes = Changes();
  if (changes.empty()) return;
  // lower_bound stops at a start equal to the current row, so the step goes to the start before
  // it, wrapping to the last when none is earlier.
  const auto prev = std::lower_bound(changes.begin(), changes.end(), current_);
  const int row = prev == changes.begin() ? changes.back() : *std::prev(prev);
  current_ = row;
  ScrollTo(row - kContextRows);
  KeepCurrentVisible();
}

std::string TSideBySideState::Summary() const {
  if (!rows_) return {};
  const auto& changes = Changes();
  if (changes.empty()) return "No differences";
  const int count = static_cast<int>(changes.size());
  // The change the current row is in: the last that starts at or above it,
  // when the current row is a changed one.
  if (current_ >= 0 && Row(TSide::Left, current_).Kind != rkSame) {
    // The number of starts at or before the current row is its change's one-based index: starts 2,
    // 8, 15 with current row 9 give "Change 2 of 3".
    const auto at = std::upper_bound(changes.begin(), changes.end(), current_);
    const int index = static_cast<int>(at - changes.begin());
    return Format("Change %d of %d", index, count);
  }
  // Off a changed row the total is shown, singular for exactly one.
  return count == 1 ? std::string("1 change") : Format("%d changes", count);
}

TSideBySideContext TSideBySideState::Context() const {
  return {Loaded(), static_cast<int>(Changes().size())};
}

}  // namespace pelto
