#pragma once
// The words status uses for a row, shared by the verbs that list rows.

#include <string>

#include "workspace/Workspace.h"

namespace pelto::cli {

// The word of a row, the same in both lists: what the commit would do with
// the file (staged), or what happened to it since it was staged or
// committed (unstaged).
//
//   status                  unstaged                 staged
//   lsNew                   new                      new
//   lsAdded                 modified after staging   new
//   lsMissing               deleted                  deleted (back on disk)
//   lsDeleted               deleted                  deleted
//   lsModified              modified                 modified
//   lsModifiedAfterStaging  modified after staging   modified
//   lsRenamedNew/Old        renamed / renamed, modified (one line a pair)
//   lsRenamedModified       modified after staging   -
std::string StatusWord(const TListItemData& r, bool staged);

}  // namespace pelto::cli
