/*
 * Turns the names typed on a command line into rows of a list, matching each name first as one
 * file and, failing that, as a folder holding rows.
 */
#include "cli/Selection.h"

#include <set>

#include "platform/Errors.h"
#include "workspace/Text.h"

namespace pelto::cli {

std::vector<TListItemData*> SelectRows(const std::vector<TListItemData*>& ordered,
                                       const std::vector<std::string>& typed,
                                       const TCommandNames& names, const char* what,
                                       std::vector<std::string>* unmatched) {
  std::set<const TListItemData*> chosen;
  for (const std::string& t : typed) {
    const std::string name = names.Stored(t);
    bool any = false;
    for (const TListItemData* r : ordered)
      if (SameText(r->FileName, name)) {
        chosen.insert(r);
        any = true;
      }
    if (!any) {
      // An upper-cased prefix with a backslash matches the folder's rows: "src" selects
      // "SRC\a.txt" but not "srcx.txt". An empty name (the root) gives an empty prefix, which
      // selects every row.
      const std::string folder = name.empty() ? std::string() : UpperCase(name) + "\\";
      for (const TListItemData* r : ordered)
        if (UpperCase(r->FileName).starts_with(folder)) {
          chosen.insert(r);
          any = true;
        }
    }
    if (!any && unmatched)
      unmatched->push_back(t);
    else if (!any)
      throw ENotFound(Format("'%s' has no %s", names.Shown(name).c_str(), what));
  }
  // Walking ordered, not chosen, keeps the list order, and the set gives each row once.
  std::vector<TListItemData*> out;
  for (TListItemData* r : ordered)
    if (chosen.count(r)) out.push_back(r);
  return out;
}

}  // namespace pelto::cli
