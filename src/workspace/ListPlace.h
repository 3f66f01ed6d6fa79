#pragma once
// Where a change list stood (its selected rows, its current row, the first
// row in sight), by the rows' names: a rescan replaces every row, and the
// list finds its place again among the new ones by name.

#include <span>
#include <string>
#include <vector>

namespace pelto {

class TListItemData;

struct TListPlace {
  std::vector<std::string> Selected;  // stored names, in list order
  std::string Current;                // empty: no current row
  std::string Top;                    // the first row in sight; empty: none
  int TopIndex = 0;                   // where that row was, for when it is gone
};

// The index of the row named `name` (compared exactly) in `rows`; -1 when
// no row has it (or `name` is empty).
int IndexOfName(std::span<TListItemData* const> rows, const std::string& name);
// The indexes of the rows of `names` that `rows` still holds, in list order.
std::vector<int> IndexesOfNames(std::span<TListItemData* const> rows,
                                std::span<const std::string> names);

}  // namespace pelto
