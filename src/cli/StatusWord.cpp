/*
 * Maps a row's status to the word status prints, which depends on whether the row is in the staged
 * or the unstaged list.
 */
#include "cli/StatusWord.h"

namespace pelto::cli {

std::string StatusWord(const TListItemData& r, bool staged) {
  switch (r.Status) {
    case lsNew:
      return "new";
    case lsAdded:
      return staged ? "new" : "modified after staging";
    case lsMissing:
    case lsDeleted:
      return "deleted";
    case lsModified:
      return "modified";
    case lsModifiedAfterStaging:
      return staged ? "modified" : "modified after staging";
    case lsRenamedNew:
    case lsRenamedOld: {
      // lsRenamedOld with a RenameLink is judged by its linked row, so both rows of a pair get the
      // same word.
      const TListItemData& pair = r.Status == lsRenamedNew || !r.RenameLink ? r : *r.RenameLink;
      return pair.DigestsEqual() ? "renamed" : "renamed, modified";
    }
    case lsRenamedModified:
      return "modified after staging";
    default:
      return "unknown";
  }
}

}  // namespace pelto::cli
