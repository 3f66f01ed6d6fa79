#pragma once
// The rows the comparison views show, built without any widget: the inline
// view (one column, the newer file's line numbers) and the side-by-side
// view (two aligned columns, changed pairs compared by character). The
// windows and pelto-cli draw the same rows.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "../store/OwningList.h"
#include "../store/Progress.h"
#include "uDiff2.h"
#include "uMyDiff.h"

namespace pelto {

enum TRowKind : std::uint8_t { rkSame = 0, rkDeleted = 1, rkAdded = 2, rkChanged = 3 };

struct TDiffRow {
  std::uint8_t Kind = rkSame;
  std::int32_t LineNo = -1;     // 0-based in this row's text; -1 for none
  std::int32_t DiffIndex = -1;  // rkChanged: the pair's character diff
  std::string_view Text;        // empty for a placeholder
  bool IsPlaceholder = false;   // stands opposite a line of the other side

  bool operator==(const TDiffRow&) const = default;
};

// A changed block of as many removed lines as added ones: its removed row
// k and its added row k are a changed pair, whose characters are compared.
struct TInlinePairs {
  std::int32_t First = 0;  // the block's first removed row
  std::int32_t Count = 0;  // removed rows, followed by as many added rows
};

struct TInlineView {
  std::vector<TDiffRow> Rows;
  TDiffNavigation Navigation;       // rows where changes start; at the first one
  std::vector<TInlinePairs> Pairs;  // in row order
};

// The row that `row` is paired with in a changed pair; -1 when it is in
// none.
std::int32_t InlinePartner(const TInlineView& view, std::int32_t row);

// The inline rows of `before` against `after` from the blocks a comparer
// found (none: every line of `before` unchanged).
TInlineView BuildInlineView(std::span<const std::string_view> before,
                            std::span<const std::string_view> after,
                            std::span<const TDiffBlock> blocks);

struct TSideBySideView {
  std::vector<TDiffRow> Left;
  std::vector<TDiffRow> Right;  // row i stands opposite Left[i]
  OwningList<TDiff> CharDiffs;
};

// Compares `left` with `right` (every line: MatchLimit 0) and aligns them;
// a changed block of equal size on both sides becomes changed pairs with
// their character differences. The character comparisons are the long
// part on texts with many changed lines: `progress` counts them (stage
// "Comparing": pairs as files, the bytes of both lines as bytes; no totals
// while the lines are still being compared), and a cancellation is seen
// between the line comparer's steps and between pairs (ECancelled).
std::unique_ptr<TSideBySideView> BuildSideBySideView(std::span<const std::string_view> left,
                                                     std::span<const std::string_view> right,
                                                     TProgress& progress = NoProgress());

// One piece of a changed line as its side draws it: bytes [Start, Start +
// Length) of the line, all of one kind.
struct TCharRun {
  std::size_t Start = 0;
  std::size_t Length = 0;
  TDiffKind Kind = dkSame;

  bool operator==(const TCharRun&) const = default;
};

// The pieces of one side's line of a changed pair, from the pair's
// character diff: the left side's bytes are same, deleted or modified, the
// right side's same, added or modified, and each maximal run of one kind is
// one piece. When the line is shown as UTF-8 (`utf8`), a character whose
// bytes differ in kind takes the kind of its changed bytes (modified before
// deleted or added), so that no piece starts or ends inside a character.
std::vector<TCharRun> CharRuns(const TDiff& diff, std::string_view line, bool left, bool utf8);

// A text as the side-by-side view reads it: lines ended by CR LF, CR or
// LF, and nothing after a NUL byte.
std::vector<std::string_view> ViewLines(std::string_view text);

// The ruler label of a line: its number at 1, every tenth and the current
// row; a dash at every fifth; a dot otherwise (as UTF-8).
std::string LineLabel(std::int32_t lineNo, bool current);

// How many decimal digits `n` takes (1 for 0): the width of a column of
// line numbers up to `n`, in the views and in pelto-cli's output.
int DecimalDigits(std::uint64_t n);

}  // namespace pelto
