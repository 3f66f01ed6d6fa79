// The line comparer on two texts from any bytes: an options byte, then the
// two texts cut at the first NUL. Each input is compared with the longest
// match searched for (MatchLimit 0), with MatchLimit 50 and with a small
// limit, and every result must be a true alignment: blocks in order, not
// overlapping, apart from each other, and the lines between them equal.

#include <functional>

#include "FuzzSupport.h"
#include "diff/uMyDiff.h"
#include "store/TextLines.h"

namespace pelto::fuzz {

namespace {

// The block search is quadratic in the lines, and worse where many lines
// are equal (a text of blank lines): 2000 equal lines against 2000 take
// about a second even without the sanitizers, and some fifty times that
// with them. So inputs whose line counts multiply to more than this are
// skipped (300 lines each); the search with a hash that tells nothing is
// run only up to the smaller bound.
constexpr std::size_t kMaxLinePairs = 300 * 300;
constexpr std::size_t kMaxLinePairsCustom = 150 * 150;

using LineForm = std::function<std::string(std::string_view)>;

void CheckBlocks(const TCustomTextComparer& comparer, TTextLines a, TTextLines b,
                 const LineForm& form, const std::string& how) {
  const auto n1 = static_cast<std::int32_t>(a.size());
  const auto n2 = static_cast<std::int32_t>(b.size());
  auto checkEqualRun = [&](std::int32_t from1, std::int32_t from2, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k)
      FUZZ_CHECK(form(a[static_cast<std::size_t>(from1 + k)]) ==
                     form(b[static_cast<std::size_t>(from2 + k)]),
                 how + ": unequal lines matched at " + std::to_string(from1 + k) + "/" +
                     std::to_string(from2 + k));
  };
  std::int32_t i1 = 0, i2 = 0;
  for (std::int32_t i = 0; i < comparer.Count(); ++i) {
    const TDiffBlock blk = comparer.GetBlock(i);
    const std::string at = how + ": block " + std::to_string(i);
    FUZZ_CHECK(blk.Start1 <= blk.End1 && blk.Start2 <= blk.End2, at);
    FUZZ_CHECK(blk.Start1 < blk.End1 || blk.Start2 < blk.End2, at + " is empty");
    FUZZ_CHECK(blk.Start1 >= i1 && blk.Start2 >= i2, at + " overlaps or is out of order");
    FUZZ_CHECK(blk.End1 <= n1 && blk.End2 <= n2, at + " ends past its text");
    // Between two blocks lie matched lines, as many on each side.
    FUZZ_CHECK(blk.Start1 - i1 == blk.Start2 - i2, at + " unaligned");
    FUZZ_CHECK(i == 0 || blk.Start1 > i1, at + " touches the block before");
    checkEqualRun(i1, i2, blk.Start1 - i1);
    FUZZ_CHECK(comparer.IsChanged(i) + comparer.IsAdded(i) + comparer.IsDeleted(i) == 1, at);
    i1 = blk.End1;
    i2 = blk.End2;
  }
  FUZZ_CHECK(n1 - i1 == n2 - i2, how + ": the ends are unaligned");
  checkEqualRun(i1, i2, n1 - i1);
  FUZZ_CHECK(comparer.Capacity() >= comparer.Count(), how);
}

}  // namespace

void FuzzTextComparer(std::string_view data) {
  InputBytes in(data);
  const std::uint8_t options = in.Byte();
  const std::string_view texts = in.Rest();
  const auto cut = texts.find('\0');
  const std::string_view text1 = texts.substr(0, cut);
  const std::string_view text2 = cut == std::string_view::npos ? "" : texts.substr(cut + 1);
  const std::vector<std::string_view> a = SplitLines(text1), b = SplitLines(text2);
  const std::size_t pairs = std::max<std::size_t>(a.size(), 1) * std::max<std::size_t>(b.size(), 1);
  if (pairs > kMaxLinePairs) return;

  TStandardTextComparer comparer;
  comparer.IgnoreCase = options & 1;
  comparer.IgnoreAllSpace = options & 2;
  comparer.IgnoreSpaceChange = options & 4;
  LineForm form = [&](std::string_view line) {
    std::string s = comparer.IgnoreAllSpace      ? StripSpaces(line)
                    : comparer.IgnoreSpaceChange ? CollapseSpaces(line)
                                                 : std::string(line);
    if (comparer.IgnoreCase)
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  const std::int32_t smallLimit = 1 + (options >> 3) % 4;
  for (std::int32_t limit : {0, 50, smallLimit}) {
    comparer.MatchLimit = limit;
    comparer.Compare(a, b);
    CheckBlocks(comparer, a, b, form, "limit " + std::to_string(limit));
  }

  // A caller's own hash and equality, with a hash that puts every line in
  // one chain: the search must stay correct when hashes say nothing.
  if (pairs > kMaxLinePairsCustom) return;
  TCustomTextComparer custom;
  custom.MatchLimit = options & 64 ? 0 : 50;
  custom.OnHash = [](std::string_view line) { return line.empty() ? 0u : 7u; };
  custom.OnEqual = LinesEqual;
  custom.Compare(a, b);
  CheckBlocks(
      custom, a, b, [](std::string_view l) { return std::string(l); }, "custom hash");
}

}  // namespace pelto::fuzz
