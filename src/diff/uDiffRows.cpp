/*
 * Builds the rows of the inline and side-by-side comparison views, plus helpers that draw them.
 * Both builders walk the line blocks in order, keeping a cursor into the first text. For each
 * block they emit the unchanged lines up to its start, then its own rows, and finally the
 * unchanged tail. BuildSideBySideView runs the line comparer itself, then one character TDiff per
 * changed pair, stored in CharDiffs and referenced by the rows' DiffIndex. CharRuns turns such a
 * diff into pieces to draw, and the remaining functions split text and label the ruler.
 */
#include "diff/uDiffRows.h"

#include <algorithm>
#include <iterator>

#include "diff/Utf8.h"
#include "platform/Errors.h"
#include "store/TextLines.h"

namespace pelto {

TInlineView BuildInlineView(std::span<const std::string_view> before,
                            std::span<const std::string_view> after,
                            std::span<const TDiffBlock> blocks) {
  TInlineView view;
  auto& rows = view.Rows;
  std::int32_t pos = 0, offset = 0;
  auto same = [&](std::int32_t to) {
    for (std::int32_t i = pos; i < to; ++i)
      rows.push_back({rkSame, offset + i, -1, before[static_cast<size_t>(i)], false});
  };
  auto deleted = [&](const TDiffBlock& b) {
    for (std::int32_t i = b.Start1; i < b.End1; ++i)
      rows.push_back({rkDeleted, -1, -1, before[static_cast<size_t>(i)], false});
  };
  auto added = [&](const TDiffBlock& b) {
    for (std::int32_t j = b.Start2; j < b.End2; ++j)
      rows.push_back({rkAdded, j, -1, after[static_cast<size_t>(j)], false});
  };
  view.Navigation.Reset();
  for (const TDiffBlock& b : blocks) {
    same(b.Start1);
    // The change's navigation row is the first row of the block, before its deleted rows.
    view.Navigation.Add(static_cast<std::int32_t>(rows.size()));
    // Only non-empty blocks of equal size are recorded. Their removed rows start at rows.size()
    // and the same number of added rows follow, which is the layout InlinePartner relies on.
    if (b.End1 > b.Start1 && b.End1 - b.Start1 == b.End2 - b.Start2)
      view.Pairs.push_back({static_cast<std::int32_t>(rows.size()), b.End1 - b.Start1});
    deleted(b);
    added(b);
    offset += (b.End2 - b.Start2) - (b.End1 - b.Start1);
    pos = b.End1;
  }
  same(static_cast<std::int32_t>(before.size()));
  // Reset leaves Current at -1, so one Next puts it on the first change.
  if (view.Navigation.Count() > 0) view.Navigation.Next();
  return view;
}

std::int32_t InlinePartner(const TInlineView& view, std::int32_t row) {
  // The last block of pairs starting at or before `row`.
  auto it = std::upper_bound(view.Pairs.begin(), view.Pairs.end(), row,
                             [](std::int32_t r, const TInlinePairs& p) { return r < p.First; });
  // No pairs block starts at or before `row`.
  if (it == view.Pairs.begin()) return -1;
  const TInlinePairs& p = *std::prev(it);
  // With First 5 and Count 2, rows 5 and 6 are removed and rows 7 and 8 are added. So row 6 gives
  // 8, row 8 gives 6, and row 9 gives -1.
  if (row < p.First + p.Count) return row + p.Count;
  if (row < p.First + 2 * p.Count) return row - p.Count;
  return -1;
}

std::unique_ptr<TSideBySideView> BuildSideBySideView(std::span<const std::string_view> left,
                                                     std::span<const std::string_view> right,
                                                     TProgress& progress) {
  auto view = std::make_unique<TSideBySideView>();
  // No totals yet: the line comparison runs first, and its cancellation checks go through
  // comparer.Progress.
  progress.Begin("Comparing", 0, 0);
  TStandardTextComparer comparer;
  comparer.MatchLimit = 0;
  comparer.Progress = &progress;
  comparer.Compare(left, right);

  // The changed pairs: those of blocks of equal size on both sides.
  const auto isPairs = [](const TDiffBlock& b) {
    return b.End1 > b.Start1 && b.End1 - b.Start1 == b.End2 - b.Start2;
  };
  const auto pairBytes = [&](const TDiffBlock& b, std::int32_t k) {
    return std::uint64_t{left[static_cast<size_t>(b.Start1 + k)].size()} +
           right[static_cast<size_t>(b.Start2 + k)].size();
  };
  std::uint64_t pairs = 0, bytes = 0;
  for (const TDiffBlock& b : comparer.Blocks())
    if (isPairs(b))
      for (std::int32_t k = 0; k < b.End1 - b.Start1; ++k, ++pairs) bytes += pairBytes(b, k);
  // The stage restarts with the totals counted above, and each pair then advances it by one file
  // and the bytes of both lines.
  progress.Begin("Comparing", pairs, bytes);

  std::int32_t pos = 0, rightOffset = 0;
  auto run = [&](std::int32_t count) {
    // Unchanged lines come from `left` on both sides. rightOffset maps a left index to its right
    // line number.
    if (count > 0 && pos + count > static_cast<std::int32_t>(left.size()))
      throw EInternalError(Format("PrintRightLines: aFrom(%d) + aCount(%d) > aLines.Count(%d)", pos,
                                  count, static_cast<int>(left.size())));
    for (std::int32_t i = pos; i < pos + count; ++i) {
      const std::string_view text = left[static_cast<size_t>(i)];
      view->Right.push_back({rkSame, rightOffset + i, -1, text, false});
      view->Left.push_back({rkSame, i, -1, text, false});
    }
  };
  auto deletedLines = [&](const TDiffBlock& b) {
    for (std::int32_t i = b.Start1; i < b.End1; ++i) {
      view->Right.push_back({rkDeleted, -1, -1, {}, true});
      view->Left.push_back({rkDeleted, i, -1, left[static_cast<size_t>(i)], false});
    }
  };
  auto addedLines = [&](const TDiffBlock& b) {
    for (std::int32_t j = b.Start2; j < b.End2; ++j) {
      view->Right.push_back({rkAdded, j, -1, right[static_cast<size_t>(j)], false});
      view->Left.push_back({rkAdded, -1, -1, {}, true});
    }
  };

  for (const TDiffBlock& b : comparer.Blocks()) {
    run(b.Start1 - pos);
    const std::int32_t n1 = b.End1 - b.Start1, n2 = b.End2 - b.Start2;
    // Other blocks put deleted rows opposite placeholders, then added rows opposite placeholders,
    // so Left and Right always stay the same length. Pairs leave rightOffset unchanged because
    // their counts are equal.
    if (isPairs(b)) {
      for (std::int32_t k = 0; k < n1; ++k) {
        progress.CheckCancelled();
        auto diff = std::make_unique<TDiff>();
        diff->Compare(left[static_cast<size_t>(b.Start1 + k)],
                      right[static_cast<size_t>(b.Start2 + k)]);
        // The index is taken before Add, so it is the new diff's position in CharDiffs.
        const auto index = static_cast<std::int32_t>(view->CharDiffs.Count());
        view->CharDiffs.Add(std::move(diff));
        view->Left.push_back(
            {rkChanged, b.Start1 + k, index, left[static_cast<size_t>(b.Start1 + k)], false});
        view->Right.push_back(
            {rkChanged, b.Start2 + k, index, right[static_cast<size_t>(b.Start2 + k)], false});
        progress.Advance(1, pairBytes(b, k));
      }
    } else {
      deletedLines(b);
      addedLines(b);
      rightOffset += n2 - n1;
    }
    pos = b.End1;
  }
  run(static_cast<std::int32_t>(left.size()) - pos);
  return view;
}

std::vector<TCharRun> CharRuns(const TDiff& diff, std::string_view line, bool left, bool utf8) {
  std::vector<TDiffKind> kinds(line.size(), dkSame);
  for (const TDiffItem& item : diff.Items()) {
    // Items with no byte on this side are skipped, because an added item's Index1 is the preceding
    // left position and would mark the wrong byte.
    if (item.Kind == (left ? dkAdded : dkDeleted)) continue;  // not on this side
    const std::int32_t at = left ? item.Index1 : item.Index2;
    // Positions of -1 (an insertion at the start) or past the line are ignored.
    if (at >= 0 && static_cast<std::size_t>(at) < kinds.size())
      kinds[static_cast<std::size_t>(at)] = item.Kind;
  }
  if (utf8) {
    // One kind per character: the strongest of its bytes.
    const auto strength = [](TDiffKind k) { return k == dkModified ? 2 : k == dkSame ? 0 : 1; };
    for (std::size_t i = 0; i < line.size();) {
      std::size_t end = i + 1;
      while (end < line.size() && IsUtf8Continuation(line[end])) ++end;
      TDiffKind kind = kinds[i];
      for (std::size_t k = i + 1; k < end; ++k)
        if (strength(kinds[k]) > strength(kind)) kind = kinds[k];
      std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(i),
                kinds.begin() + static_cast<std::ptrdiff_t>(end), kind);
      i = end;
    }
  }
  std::vector<TCharRun> runs;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // A new run starts whenever the kind changes, so an empty line gives no runs.
    if (runs.empty() || runs.back().Kind != kinds[i])
      runs.push_back({i, 1, kinds[i]});
    else
      ++runs.back().Length;
  }
  return runs;
}

std::vector<std::string_view> ViewLines(std::string_view text) {
  // Everything from the first NUL byte on is dropped before splitting.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  return SplitLines(text);
}

std::string LineLabel(std::int32_t lineNo, bool current) {
  const std::int32_t n = lineNo + 1;
  // lineNo 0 gives "1", lineNo 9 gives "10", lineNo 4 (n 5) gives the dash, and lineNo 2 gives the
  // dot.
  if (lineNo == 0 || n % 10 == 0 || current) return std::to_string(n);
  return n % 5 == 0 ? "\xe2\x80\x93" : "\xc2\xb7";
}

// For 1000 the loop runs three times and returns 4.
int DecimalDigits(std::uint64_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace pelto
