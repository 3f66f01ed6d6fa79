#pragma once
// "Show Changes": what a change row shows in a comparer, with its two
// sides written to temporary files. The engine only describes the
// comparison; the comparer kinds (compare/uCompareUtils) show it.

#include <optional>
#include <string>

namespace pelto {

class TPelto_Engine;
class TListItemData;
class TMyContaner;
class TMyFile;

// The two sides of a comparison as a comparer shows them: the older,
// "before" side on the left.
struct TComparison {
  std::string LeftTitle;
  std::string LeftFileName;  // may be empty when there is no older version
  std::string RightFileName;
  std::string RightTitle;
  bool LeftReadOnly = false;
  bool RightReadOnly = false;

  bool operator==(const TComparison&) const = default;
};

// The comparison of `row` (of the staged list when `stagedList`), with the
// temporary files it names written. None when the row has nothing to
// compare (a new, missing or deleted file). Raises "Link to renamed file
// for '%s' is not founded" for an old name without its pair.
std::optional<TComparison> PrepareComparison(TPelto_Engine& engine, const TListItemData& row,
                                             bool stagedList);

// The comparison of committed record `record` of `version` with the same
// file in the version before (the history window's), both sides read-only,
// with their temporary files written. None when the record inherits its
// content. Raises "Cannot find renamed filename '%s'" for the old name of a
// rename whose new name the version does not hold.
std::optional<TComparison> PrepareHistoryComparison(TPelto_Engine& engine, TMyContaner& version,
                                                    TMyFile& record);

}  // namespace pelto
