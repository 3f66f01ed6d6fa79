/*
 * Works out which part of a name a rename box preselects, and applies a rename typed for a
 * committed file or folder through the engine. Apply normalizes the typed name, refuses while the
 * workspace is busy or nothing is committed, and leaves the rescan to the caller.
 */
#include "workspace/RenameState.h"

#include <algorithm>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "engine/uPeltoRenameWizard.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "workspace/Rows.h"
#include "workspace/Workspace.h"

namespace pelto {

TPreselection RenamePreselection(std::string_view name, bool folder) {
  // Folders are selected whole; files select their last segment without its extension. "src/a.txt"
  // gives {4, 1}, "src/.bashrc" gives {4, 7}, and "a.txt" gives {0, 1}.
  if (folder) return {0, name.size()};
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos &&
                            dot > start;  // a leading dot (".bashrc") starts no extension
  if (start == 0 && !hasExtension) return {0, name.size()};
  return {start, (hasExtension ? dot : name.size()) - start};
}

TRenameState::TRenameState(TWorkspace& workspace, std::string committedName, bool folder)
    : workspace_(workspace), name_(std::move(committedName)), folder_(folder) {}

std::string TRenameState::ShownName() const {
  return pelto::ShownName(name_);
}

bool TRenameState::Apply(std::string_view typed) {
  std::string target(TrimControls(typed));
  // Slashes become backslashes before the comparison, so typing "a/b" for a stored "a\b" counts as
  // unchanged and returns false without touching the engine.
  std::replace(target.begin(), target.end(), '/', '\\');
  if (target == name_) return false;
  if (workspace_.Busy()) throw ERefused("Wait until the work under way has ended");
  TPelto_Engine* engine = workspace_.Engine();
  const TPeltoEngine_Loader* loader = workspace_.Loader();
  // A workspace without an engine, a loader or a base has nothing committed to rename.
  if (!engine || !loader || !loader->Base)
    throw ERefused("Only committed files can be renamed: nothing is committed yet");
  // The main window rescans afterwards, through its runner: the lists stay
  // as they are until then.
  return folder_ ? RenameCommittedFolder(*engine, *loader->Base, name_, target)
                 : RenameCommittedFile(*engine, *loader->Base, name_, target);
}

}  // namespace pelto
