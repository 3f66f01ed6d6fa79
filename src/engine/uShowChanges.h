#pragma once
// "Show Changes": hands a change row to the configured comparer, with its
// two sides written to temporary files and the titles and protections the
// comparer shows.

#include <string>

namespace pelto {

class TPelto_Engine;
class TListItemData;
class TExternalComparer;

// Fills `comparer`'s titles, files and read-only flags for `row` (of the
// staged list when `stagedList`) and writes the temporary files. Returns
// false when the row has nothing to compare (a new, missing or deleted
// file). Raises "Link to renamed file for '%s' is not founded" for an old
// name without its pair.
bool PrepareComparison(TPelto_Engine& engine, const TListItemData& row, bool stagedList,
                       TExternalComparer& comparer);

}  // namespace pelto
