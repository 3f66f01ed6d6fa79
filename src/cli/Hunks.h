#pragma once
// Asking hunk by hunk which changes to take, as git's add -p does: add -p,
// reset -p and revert -p.
//
// Each file's patch is shown a hunk at a time (3 lines of context) with a
// question answered by a line of standard input: y take it, n leave it,
// q quit (nothing more is taken), a take it and the rest of the file's,
// d leave it and the rest of the file's, s split it into a hunk per change,
// ? help. The end of the input answers q. What a file's answers took is
// done once its last hunk is answered, through the workspace, before the
// next file is shown. A file that only goes whole (binary, new, deleted,
// renamed) is one question about the whole file.

#include <istream>
#include <vector>

#include "cli/Cli.h"
#include "cli/Names.h"
#include "workspace/Workspace.h"

namespace pelto::cli {

enum class THunkVerb { Stage, Unstage, Revert };

// Asks about the changes of `rows` (staged rows for Unstage, else unstaged
// ones) and does what the answers take. Prints "No changes." when there is
// nothing to ask about.
void AskHunkByHunk(Context& ctx, TWorkspace& workspace, const std::vector<TListItemData*>& rows,
                   THunkVerb verb, std::istream& answers);

}  // namespace pelto::cli
