#pragma once
// Renaming committed files and folders through the program: the move on
// disk and the pending renames that let the file keep its history.

#include <string_view>

namespace pelto {

class TPelto_Engine;
class TMyContaner;

// Moves the committed file `oldName` of `base` (wherever a pending rename
// has put it) to `newName` and records the rename; saves Rename.txt.
// Returns false when the names are the same. Raises "File already exists"
// when the target exists.
bool RenameCommittedFile(TPelto_Engine& engine, const TMyContaner& base, std::string_view oldName,
                         std::string_view newName);

// Moves folder `oldFolder` to `newFolder` and records a rename for every
// committed file found under it; saves Rename.txt and rebuilds the cache.
// Raises "Folder already exists" when the target exists.
bool RenameCommittedFolder(TPelto_Engine& engine, const TMyContaner& base,
                           std::string_view oldFolder, std::string_view newFolder);

}  // namespace pelto
