#pragma once
// Renaming committed files and folders through the program: the move on
// disk and the pending renames that let the file keep its history.

#include <string_view>

namespace pelto {

class TPelto_Engine;
class TMyContaner;

// Moves the committed file `oldName` of `base` (wherever a pending rename
// has put it) to `newName` and records the rename, or forgets it when the
// file goes back to its committed name; saves Rename.txt. Returns false when
// the file is at `newName` already. Raises "File already exists" when the
// target exists, and refuses a name that differs from the committed one in
// letter case only or that another pending rename has vacated, and a file
// whose rename is staged. With `alreadyMoved` the file was moved already
// (by the user, outside the program): only the rename is recorded, and the
// file must be at `newName` and gone from where it was.
bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName, bool alreadyMoved = false);

// Moves folder `oldFolder` to `newFolder` and records a rename for every
// committed file that is under it in the working copy; saves Rename.txt and
// rebuilds the cache. Refuses as RenameCommittedFile does for each of them.
// Raises "Folder already exists" when the target exists. With
// `alreadyMoved` the folder was moved already: the renames of the
// committed files now under `newFolder` are recorded.
bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder,
                           bool alreadyMoved = false);

}  // namespace pelto
