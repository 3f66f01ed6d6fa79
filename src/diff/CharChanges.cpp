#include "diff/CharChanges.h"

#include <algorithm>

#include "diff/Utf8.h"
#include "diff/uDiff2.h"
#include "diff/uDiffRows.h"

namespace pelto {

TCharChanges CompareChars(std::string_view before, std::string_view after, bool utf8) {
  // The common start and end are unchanged; only what lies between them is
  // compared. In UTF-8 text that part begins and ends on whole characters.
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  if (utf8) {
    while (prefix > 0 && prefix < before.size() && IsUtf8Continuation(before[prefix])) --prefix;
    while (suffix > 0 && IsUtf8Continuation(before[before.size() - suffix])) --suffix;
  }
  const std::string_view middle1 = before.substr(prefix, before.size() - prefix - suffix);
  const std::string_view middle2 = after.substr(prefix, after.size() - prefix - suffix);

  TCharChanges changes;
  const auto whole = [&] {
    if (!middle1.empty()) changes.Before.push_back({prefix, middle1.size()});
    if (!middle2.empty()) changes.After.push_back({prefix, middle2.size()});
    return changes;
  };
  if (middle1.empty() || middle2.empty() || middle1.size() + middle2.size() > kMaxCharCompared)
    return whole();
  TDiff diff;
  diff.Compare(middle1, middle2);
  std::size_t same = 0;
  for (const TDiffItem& item : diff.Items()) same += item.Kind == dkSame;
  // Two different lines share letters here and there; marking around them
  // would scatter marks over the whole line. When less than half of the
  // part between the common start and end stayed, that part changed.
  if (2 * same < std::max(middle1.size(), middle2.size())) return whole();

  const auto changed = [&](std::string_view middle, bool left) {
    std::vector<TByteRun> runs;
    for (const TCharRun& r : CharRuns(diff, middle, left, utf8)) {
      if (r.Kind == dkSame) continue;
      if (!runs.empty() && runs.back().Start + runs.back().Length == prefix + r.Start)
        runs.back().Length += r.Length;
      else
        runs.push_back({prefix + r.Start, r.Length});
    }
    return runs;
  };
  changes.Before = changed(middle1, true);
  changes.After = changed(middle2, false);
  return changes;
}

}  // namespace pelto
