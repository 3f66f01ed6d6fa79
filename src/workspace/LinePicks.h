#pragma once
// The lines a command of the inline view acts on, read from the view's
// rows: the changed lines among the selected rows, or every line of the
// change the cursor is in. Staging, unstaging and reverting part of a file
// take them (TWorkspace::StageLines and its kin); the numbering is the
// view's own (TLineCut::View), so the rows shown and the lines picked are
// cut the same way.

#include <cstdint>
#include <span>

#include "../diff/LineChoice.h"
#include "../diff/uDiffRows.h"

namespace pelto {

// The changed lines among the rows `rows` (indexes into view.Rows, in any
// order; unchanged rows and indexes out of range are passed over).
TLinePick PickOfRows(const TInlineView& view, std::span<const std::int32_t> rows);

// Every line of the change that row `row` is in; nothing when `row` is an
// unchanged line or out of range.
TLinePick PickOfChange(const TInlineView& view, std::int32_t row);

// How many lines `pick` names.
int PickedLines(const TLinePick& pick);

// Whether row `row` of the view is a removed or added line.
bool IsChangedRow(const TInlineView& view, std::int32_t row);

}  // namespace pelto
