#pragma once
// The rows of a list that the names on a command line stand for.

#include <string>
#include <vector>

#include "cli/Names.h"
#include "workspace/Workspace.h"

namespace pelto::cli {

// The rows of `ordered` named by `typed` (names as the shell gave them):
// a file by its name, a folder by every row below it (the root: every
// row). In list order, each once. Raises EUsage for a name outside the
// working copy, and ENotFound naming the first name that matches no row
// ("'%s' has no <what>"), unless `unmatched` is given: such names (as
// typed) are added to it instead.
std::vector<TListItemData*> SelectRows(const std::vector<TListItemData*>& ordered,
                                       const std::vector<std::string>& typed,
                                       const TCommandNames& names, const char* what,
                                       std::vector<std::string>* unmatched = nullptr);

}  // namespace pelto::cli
