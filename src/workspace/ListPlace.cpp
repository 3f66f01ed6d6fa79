/*
 * Finds rows of a rebuilt change list by their stored names, so a list can find its place again
 * after a rescan.
 */
#include "workspace/ListPlace.h"

#include <unordered_set>

#include "workspace/Rows.h"

namespace pelto {

int IndexOfName(std::span<TListItemData* const> rows, const std::string& name) {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (StoredName(*rows[i]) == name) return static_cast<int>(i);
  return -1;
}

std::vector<int> IndexesOfNames(std::span<TListItemData* const> rows,
                                std::span<const std::string> names) {
  std::vector<int> indexes;
  if (names.empty()) return indexes;
  // Duplicates in `names` collapse; indexes follow row order, not the order of `names`.
  const std::unordered_set<std::string> wanted(names.begin(), names.end());
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (wanted.count(StoredName(*rows[i]))) indexes.push_back(static_cast<int>(i));
  return indexes;
}

}  // namespace pelto
