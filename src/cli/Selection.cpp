#include "cli/Selection.h"

#include <algorithm>
#include <set>

#include "cli/Cli.h"
#include "platform/Paths.h"
#include "store/Names.h"

namespace pelto::cli {

std::vector<std::string> StoredNames(const std::vector<std::string>& names,
                                     const std::string& rootDir) {
  std::vector<std::string> out;
  for (std::string n : names) {
    if (!n.empty() && n[0] == '/') {
      const std::string abs = platform::AbsolutePath(n);
      if (abs.compare(0, rootDir.size(), rootDir) != 0)
        throw EUsage(Format("'%s' is outside the working copy", n.c_str()));
      n = abs.substr(rootDir.size());
    }
    std::string stored = StoredNameArg(n);
    while (!stored.empty() && stored.back() == '\\') stored.pop_back();
    if (stored.empty() || stored == ".")
      throw EUsage(Format("'%s' names no file of the working copy", n.c_str()));
    out.push_back(stored);
  }
  return out;
}

std::vector<TListItemData*> SelectRows(const std::vector<TListItemData*>& ordered,
                                       const std::vector<std::string>& storedNames,
                                       const char* what) {
  std::set<const TListItemData*> chosen;
  for (const std::string& name : storedNames) {
    bool any = false;
    for (const TListItemData* r : ordered)
      if (SameText(r->FileName, name)) {
        chosen.insert(r);
        any = true;
      }
    if (!any) {
      const std::string folder = UpperCase(name) + "\\";
      for (const TListItemData* r : ordered)
        if (UpperCase(r->FileName).compare(0, folder.size(), folder) == 0) {
          chosen.insert(r);
          any = true;
        }
    }
    if (!any) throw EPeltoError(Format("'%s' has no %s", name.c_str(), what));
  }
  std::vector<TListItemData*> out;
  for (TListItemData* r : ordered)
    if (chosen.count(r)) out.push_back(r);
  return out;
}

}  // namespace pelto::cli
