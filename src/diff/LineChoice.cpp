/*
 * Rebuilds a text between two versions from a choice of changed lines. LinePieces cuts both texts
 * into lines that keep their ends. AllChangedLines and OtherChangedLines turn blocks and a choice
 * into sorted line lists. MixLines checks that the blocks fit both texts, then walks the blocks in
 * order, copying matched lines, the old lines not chosen and the new lines chosen.
 */
#include "diff/LineChoice.h"

#include <algorithm>

namespace pelto {

namespace {

// The line end a piece carries: CR LF, CR or LF; empty for a last line
// without one.
std::string_view EndOf(std::string_view piece) {
  // CR LF is tested before a lone LF or CR so that it is returned as one two-byte end.
  if (piece.ends_with("\r\n")) return piece.substr(piece.size() - 2);
  if (piece.ends_with('\n') || piece.ends_with('\r')) return piece.substr(piece.size() - 1);
  return {};
}

// Marks of the lines of one side that a choice names.
std::vector<char> Marks(std::span<const std::int32_t> lines, std::size_t count) {
  std::vector<char> marks(count, 0);
  // Indices outside 0 to count-1 are ignored.
  for (const std::int32_t i : lines)
    if (i >= 0 && static_cast<std::size_t>(i) < count) marks[static_cast<std::size_t>(i)] = 1;
  return marks;
}

std::vector<TDiffBlock> Sorted(std::span<const TDiffBlock> blocks) {
  std::vector<TDiffBlock> sorted(blocks.begin(), blocks.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const TDiffBlock& a, const TDiffBlock& b) { return a.Start1 < b.Start1; });
  return sorted;
}

}  // namespace

std::vector<std::string_view> LinePieces(std::string_view text, TLineCut cut) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    // In the Patch cut a CR is ordinary text; in the View cut a lone CR ends a line too.
    // "a\r\nb\rc" gives a\r\n, b\r and c in View, but a\r\n and b\rc in Patch.
    if (c != '\n' && (cut == TLineCut::Patch || c != '\r')) continue;
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    pieces.push_back(text.substr(start, i + 1 - start));
    start = i + 1;
  }
  // A last line without an end is kept as a piece of its own; an empty text gives no pieces.
  if (start < n) pieces.push_back(text.substr(start));
  return pieces;
}

TLineChoice BlockLines(const TDiffBlock& block) {
  TLineChoice choice;
  for (std::int32_t i = block.Start1; i < block.End1; ++i) choice.Old.push_back(i);
  for (std::int32_t j = block.Start2; j < block.End2; ++j) choice.New.push_back(j);
  return choice;
}

TLineChoice AllChangedLines(std::span<const TDiffBlock> blocks) {
  TLineChoice all;
  for (const TDiffBlock& b : Sorted(blocks)) {
    const TLineChoice lines = BlockLines(b);
    all.Old.insert(all.Old.end(), lines.Old.begin(), lines.Old.end());
    all.New.insert(all.New.end(), lines.New.begin(), lines.New.end());
  }
  return all;
}

TLineChoice OtherChangedLines(const TLineChoice& choice, std::span<const TDiffBlock> blocks) {
  const TLineChoice all = AllChangedLines(blocks);
  // The marks reach one past the last listed changed line, and Marks drops any chosen index beyond
  // that.
  const std::int32_t oldEnd = all.Old.empty() ? 0 : all.Old.back() + 1;
  const std::int32_t newEnd = all.New.empty() ? 0 : all.New.back() + 1;
  const std::vector<char> oldMarks = Marks(choice.Old, static_cast<std::size_t>(oldEnd));
  const std::vector<char> newMarks = Marks(choice.New, static_cast<std::size_t>(newEnd));
  TLineChoice other;
  for (const std::int32_t i : all.Old)
    if (!oldMarks[static_cast<std::size_t>(i)]) other.Old.push_back(i);
  for (const std::int32_t j : all.New)
    if (!newMarks[static_cast<std::size_t>(j)]) other.New.push_back(j);
  return other;
}

std::string MixLines(std::string_view older, std::string_view newer, TLineCut cut,
                     std::span<const TDiffBlock> blocks, const TLineChoice& apply,
                     TMatchedSide matched) {
  const TLineChoice left = OtherChangedLines(apply, blocks);
  const TLineChoice all = AllChangedLines(blocks);
  // These two cases return the texts unchanged, byte for byte, without cutting them into lines.
  if (left == all) return std::string(older);
  if (left.Old.empty() && left.New.empty()) return std::string(newer);

  const std::vector<std::string_view> oldPieces = LinePieces(older, cut);
  const std::vector<std::string_view> newPieces = LinePieces(newer, cut);
  const std::vector<TDiffBlock> sorted = Sorted(blocks);
  // The blocks must be those of these two texts cut this way.
  std::size_t at1 = 0, at2 = 0;
  for (const TDiffBlock& b : sorted) {
    // The unchanged lines between two blocks pair off one to one, so each gap must be equal on
    // both sides. A block ending at 5 and 7 may be followed by one starting at 8 and 10, a gap of
    // 3 on each side.
    if (b.Start1 < 0 || static_cast<std::size_t>(b.Start1) < at1 || b.End1 < b.Start1 ||
        b.Start2 < 0 || b.End2 < b.Start2 ||
        static_cast<std::int64_t>(b.Start1) - static_cast<std::int64_t>(at1) !=
            static_cast<std::int64_t>(b.Start2) - static_cast<std::int64_t>(at2))
      throw EInternalError("The comparison does not fit the texts it is applied to");
    at1 = static_cast<std::size_t>(b.End1);
    at2 = static_cast<std::size_t>(b.End2);
  }
  if (oldPieces.size() < at1 || newPieces.size() < at2 ||
      oldPieces.size() - at1 != newPieces.size() - at2)
    throw EInternalError("The comparison does not fit the texts it is applied to");
  const std::vector<char> removed = Marks(apply.Old, oldPieces.size());
  const std::vector<char> added = Marks(apply.New, newPieces.size());

  // A line without an end (the last one of its side) that another line
  // follows gets one: the end of the line that follows, or else the first
  // end either text uses.
  std::string_view usual = "\n";
  // The newer text's first line end is preferred, then the older text's, and LF otherwise.
  for (const auto* pieces : {&newPieces, &oldPieces})
    if (!pieces->empty() && !EndOf(pieces->front()).empty()) {
      usual = EndOf(pieces->front());
      break;
    }
  std::string out;
  out.reserve(std::max(older.size(), newer.size()));
  bool ended = true;
  auto put = [&](std::string_view piece) {
    // A piece that follows an unended one first gives it an end. With older "a" and the added line
    // "b\n", the output is "a\nb\n".
    if (!ended) out += EndOf(piece).empty() ? usual : EndOf(piece);
    out += piece;
    ended = !EndOf(piece).empty();
  };
  auto same = [&](std::size_t from1, std::size_t to1, std::size_t from2) {
    for (std::size_t i = from1; i < to1; ++i)
      put(matched == TMatchedSide::Older ? oldPieces[i] : newPieces[from2 + (i - from1)]);
  };

  std::size_t pos1 = 0, pos2 = 0;
  for (const TDiffBlock& b : sorted) {
    same(pos1, static_cast<std::size_t>(b.Start1), pos2);
    for (auto i = static_cast<std::size_t>(b.Start1); i < static_cast<std::size_t>(b.End1); ++i)
      if (!removed[i]) put(oldPieces[i]);
    for (auto j = static_cast<std::size_t>(b.Start2); j < static_cast<std::size_t>(b.End2); ++j)
      if (added[j]) put(newPieces[j]);
    pos1 = static_cast<std::size_t>(b.End1);
    pos2 = static_cast<std::size_t>(b.End2);
  }
  same(pos1, oldPieces.size(), pos2);
  return out;
}

}  // namespace pelto
