#include "workspace/LinePicks.h"

#include <algorithm>

namespace pelto {

namespace {

// The older text's line of every row up to `last`: unchanged and removed
// rows are its lines in order (a removed row carries no number of its own).
std::vector<std::int32_t> OlderLines(const TInlineView& view, std::int32_t last) {
  std::vector<std::int32_t> older(static_cast<std::size_t>(last) + 1, -1);
  std::int32_t line = 0;
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::uint8_t kind = view.Rows[static_cast<std::size_t>(i)].Kind;
    if (kind == rkSame || kind == rkDeleted) older[static_cast<std::size_t>(i)] = line++;
  }
  return older;
}

std::int32_t RowCount(const TInlineView& view) {
  return static_cast<std::int32_t>(view.Rows.size());
}

}  // namespace

bool IsChangedRow(const TInlineView& view, std::int32_t row) {
  if (row < 0 || row >= RowCount(view)) return false;
  const std::uint8_t kind = view.Rows[static_cast<std::size_t>(row)].Kind;
  return kind == rkDeleted || kind == rkAdded;
}

TLinePick PickOfRows(const TInlineView& view, std::span<const std::int32_t> rows) {
  TLinePick pick{TLineCut::View, {}};
  std::vector<std::int32_t> changed;
  for (std::int32_t r : rows)
    if (IsChangedRow(view, r)) changed.push_back(r);
  if (changed.empty()) return pick;
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  const std::vector<std::int32_t> older = OlderLines(view, changed.back());
  for (std::int32_t r : changed) {
    const TDiffRow& row = view.Rows[static_cast<std::size_t>(r)];
    if (row.Kind == rkDeleted)
      pick.Lines.Old.push_back(older[static_cast<std::size_t>(r)]);
    else
      pick.Lines.New.push_back(row.LineNo);
  }
  return pick;
}

TLinePick PickOfChange(const TInlineView& view, std::int32_t row) {
  if (!IsChangedRow(view, row)) return {TLineCut::View, {}};
  // The change begins at the last start at or before `row` (two changes
  // may touch) and runs up to the next start or the next unchanged row.
  const IIntegerList& starts = view.Navigation.Positions();
  std::int32_t first = 0, next = RowCount(view);
  for (std::int32_t i = 0; i < starts->Count(); ++i) {
    const std::int32_t start = starts->Get(i);
    if (start <= row)
      first = std::max(first, start);
    else
      next = std::min(next, start);
  }
  while (first < row && !IsChangedRow(view, first)) ++first;
  std::vector<std::int32_t> rows;
  for (std::int32_t r = first; r < next && IsChangedRow(view, r); ++r) rows.push_back(r);
  return PickOfRows(view, rows);
}

int PickedLines(const TLinePick& pick) {
  return static_cast<int>(pick.Lines.Old.size() + pick.Lines.New.size());
}

}  // namespace pelto
