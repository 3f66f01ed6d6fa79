// The character difference engine on two strings from any bytes (cut at
// the first NUL): the items walk both strings in order, each character
// once, so that applying them to the first string gives the second.

#include "FuzzSupport.h"
#include "diff/uDiff2.h"
#include "platform/Errors.h"

namespace pelto::fuzz {

namespace {

// Larger inputs are skipped: the engine is O(N·D), and under the fuzzer's
// instrumentation, which traces every byte comparison, the three
// comparisons of two unrelated 2 KB strings already take about 4 seconds
// (a normal build compares two unrelated 8 KB strings in 75 ms). The
// side-by-side window runs it on one line at a time.
constexpr std::size_t kMaxInput = 4096;

void CheckItems(const TDiff& diff, std::string_view a, std::string_view b) {
  std::int32_t i1 = 0, i2 = 0;
  std::string rebuilt;
  for (const TDiffItem& item : diff.Items()) {
    const std::string at = "at item " + std::to_string(&item - diff.Items().data());
    switch (item.Kind) {
      case dkSame:
        FUZZ_CHECK(item.Index1 == i1 && item.Index2 == i2, at);
        FUZZ_CHECK(i1 < static_cast<std::int32_t>(a.size()), at);
        FUZZ_CHECK(item.Char1 == a[i1] && item.Char2 == item.Char1, at);
        ++i1, ++i2;
        rebuilt += item.Char2;
        break;
      case dkModified:
        FUZZ_CHECK(item.Index1 == i1 && item.Index2 == i2, at);
        FUZZ_CHECK(i1 < static_cast<std::int32_t>(a.size()), at);
        FUZZ_CHECK(item.Char1 == a[i1], at);
        ++i1, ++i2;
        rebuilt += item.Char2;
        break;
      case dkDeleted:
        // The other index is where the second string stood when the item
        // was recorded; merging may have moved on since.
        FUZZ_CHECK(item.Index1 == i1 && item.Index2 >= -1 && item.Index2 < i2, at);
        FUZZ_CHECK(i1 < static_cast<std::int32_t>(a.size()), at);
        FUZZ_CHECK(item.Char1 == a[i1] && item.Char2 == 0, at);
        ++i1;
        break;
      case dkAdded:
        FUZZ_CHECK(item.Index2 == i2 && item.Index1 >= -1 && item.Index1 < i1, at);
        FUZZ_CHECK(item.Char1 == 0, at);
        ++i2;
        rebuilt += item.Char2;
        break;
      default:
        Fail("an item of no kind " + at);
    }
  }
  FUZZ_CHECK(i1 == static_cast<std::int32_t>(a.size()), "the first string is not used up");
  FUZZ_CHECK(rebuilt == b, "the items do not give the second string");
}

}  // namespace

void FuzzCharDiff(std::string_view data) {
  if (data.size() > kMaxInput) return;
  const auto cut = data.find('\0');
  const std::string_view a = data.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? "" : data.substr(cut + 1);

  TDiff diff;
  // The window lets pending events run during a comparison; one of them
  // may try to start another on the same engine, which must be refused.
  int events = 0;
  diff.SetOnProcessEvents([&] {
    if (++events % 7 == 1) FUZZ_CHECK(!diff.Compare("x", "y"), "a nested comparison ran");
  });
  try {
    FUZZ_CHECK(diff.Compare(a, b), "the comparison did not run");
  } catch (const EPeltoError& e) {
    Fail(std::string("the comparison failed: ") + e.what());
  }
  FUZZ_CHECK(!diff.Running(), "still running");
  CheckItems(diff, a, b);

  // Both ways round, and again on the same engine.
  TDiff reverse;
  FUZZ_CHECK(reverse.Compare(b, a), "the comparison did not run");
  CheckItems(reverse, b, a);
  FUZZ_CHECK(diff.Compare(a, b), "the comparison did not run again");
  CheckItems(diff, a, b);
}

}  // namespace pelto::fuzz
