#include "diff/CharChanges.h"

#include <algorithm>

#include "diff/uDiff2.h"

namespace pelto {

namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Collects changed byte positions, given in ascending order, into runs.
class TRunBuilder {
 public:
  TRunBuilder(std::string_view line, bool utf8) : line_(line), utf8_(utf8) {}

  void Add(std::size_t start, std::size_t length) {
    if (length == 0) return;
    std::size_t end = start + length;
    if (utf8_) {
      while (start > 0 && IsContinuation(line_[start])) --start;
      while (end < line_.size() && IsContinuation(line_[end])) ++end;
    }
    if (!runs_.empty() && runs_.back().Start + runs_.back().Length >= start) {
      TByteRun& last = runs_.back();
      last.Length = std::max(last.Start + last.Length, end) - last.Start;
    } else {
      runs_.push_back({start, end - start});
    }
  }
  std::vector<TByteRun> Take() { return std::move(runs_); }

 private:
  std::string_view line_;
  bool utf8_;
  std::vector<TByteRun> runs_;
};

}  // namespace

TCharChanges CompareChars(std::string_view before, std::string_view after, bool utf8) {
  // The common start and end are unchanged; only what lies between them is
  // compared.
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const std::string_view middle1 = before.substr(prefix, before.size() - prefix - suffix);
  const std::string_view middle2 = after.substr(prefix, after.size() - prefix - suffix);

  TRunBuilder left(before, utf8), right(after, utf8);
  if (middle1.empty() || middle2.empty() || middle1.size() + middle2.size() > kMaxCharCompared) {
    left.Add(prefix, middle1.size());
    right.Add(prefix, middle2.size());
    return {left.Take(), right.Take()};
  }
  TDiff diff;
  diff.Compare(middle1, middle2);
  std::size_t same = 0;
  for (const TDiffItem& item : diff.Items()) same += item.Kind == dkSame;
  // Two different lines share letters here and there; marking around them
  // would scatter marks over the whole line. When less than half of the
  // part between the common start and end stayed, that part changed.
  if (2 * same < std::max(middle1.size(), middle2.size())) {
    left.Add(prefix, middle1.size());
    right.Add(prefix, middle2.size());
    return {left.Take(), right.Take()};
  }
  for (const TDiffItem& item : diff.Items()) {
    if (item.Kind == dkDeleted || item.Kind == dkModified)
      left.Add(prefix + static_cast<std::size_t>(item.Index1), 1);
    if (item.Kind == dkAdded || item.Kind == dkModified)
      right.Add(prefix + static_cast<std::size_t>(item.Index2), 1);
  }
  return {left.Take(), right.Take()};
}

}  // namespace pelto
