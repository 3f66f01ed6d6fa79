#pragma once
// The rows of a list that the names on a command line stand for.

#include <string>
#include <vector>

#include "engine/uListBoxData.h"

namespace pelto::cli {

// `names` as typed (either separator, relative to the working-copy root or
// absolute inside it) in the stored form. Raises EUsage for a name outside
// the root.
std::vector<std::string> StoredNames(const std::vector<std::string>& names,
                                     const std::string& rootDir);

// The rows of `ordered` named by `names`: a file by its name, a folder by
// every row below it. In list order, each once. Raises EPeltoError naming
// the first name that matches no row ("'%s' has no <what>").
std::vector<TListItemData*> SelectRows(const std::vector<TListItemData*>& ordered,
                                       const std::vector<std::string>& storedNames,
                                       const char* what);

}  // namespace pelto::cli
