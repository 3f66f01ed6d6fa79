#pragma once
// A git history brought into a new working copy, and the versions of one
// taken out as a git history: what pelto-cli's import-git and export-git
// run (engine/GitHistory.h says how).

#include <functional>
#include <string_view>

#include "../engine/GitHistory.h"
#include "../store/Progress.h"

namespace pelto {

// Imports the history into the working copy `dir` (see ImportGitHistory).
TGitImportReport ImportGit(std::string_view dir, const TGitImportRequest& request,
                           TProgress& progress = NoProgress());

// Writes the versions of the working copy holding `dir` to `out` as a git
// fast-import stream (see ExportGitHistory); returns how many. Reads the
// repository only. Raises ENotFound when there is no repository.
int ExportGit(std::string_view dir, const TGitExportRequest& request,
              const std::function<void(std::string_view)>& out, TProgress& progress = NoProgress());

}  // namespace pelto
