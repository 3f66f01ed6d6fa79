#pragma once
// Taking some changed lines of a comparison and leaving the rest: the text
// between two versions that staging, unstaging or reverting part of a file
// makes.
//
// A comparison's lines are cut one of two ways, and a choice of lines names
// them by their index in that cut:
//   View   lines end at CR LF, a lone CR or LF and are compared without
//          their ends: the rows the comparison views show (a change row's
//          own comparison);
//   Patch  lines end at LF and are compared with their ends: the hunks of a
//          patch (what pelto-cli prints).
// The text made keeps every line's bytes, its end included: lines taken
// from a side come with the end they have there, and a last line without a
// line break keeps lacking one unless another line follows it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "uMyDiff.h"

namespace pelto {

enum class TLineCut : std::uint8_t { View, Patch };

// Changed lines of a comparison: `Old` lines of the older text (shown
// removed), `New` lines of the newer one (shown added), by 0-based index.
// Lines that are not changed are ignored wherever a choice is read.
struct TLineChoice {
  std::vector<std::int32_t> Old;
  std::vector<std::int32_t> New;
  bool operator==(const TLineChoice&) const = default;
};

// Changed lines of a comparison, with the cut that numbers them.
struct TLinePick {
  TLineCut Cut = TLineCut::View;
  TLineChoice Lines;
};

// The lines of `text` as `cut` makes them, each with its line end: the
// pieces put together are the text.
std::vector<std::string_view> LinePieces(std::string_view text, TLineCut cut);

// The lines of one block, and of all blocks.
TLineChoice BlockLines(const TDiffBlock& block);
TLineChoice AllChangedLines(std::span<const TDiffBlock> blocks);
// The changed lines of `blocks` that `choice` does not name.
TLineChoice OtherChangedLines(const TLineChoice& choice, std::span<const TDiffBlock> blocks);

// Which side the lines that the comparison matched come from: equal as the
// cut compares them, they may still differ in their line ends.
enum class TMatchedSide : std::uint8_t { Older, Newer };

// `older` with the changes `apply` names made to it: an old line of a block
// is dropped when `apply` names it, a new line comes in when `apply` names
// it; within a block the old lines that stay come before the new ones.
// `blocks` compare `older` with `newer` as `cut` makes their lines. When
// `apply` names no changed line the result is `older`, when it names them
// all `newer`, byte for byte. Raises EInternalError when `blocks` do not
// fit the two texts.
std::string MixLines(std::string_view older, std::string_view newer, TLineCut cut,
                     std::span<const TDiffBlock> blocks, const TLineChoice& apply,
                     TMatchedSide matched);

}  // namespace pelto
