#pragma once
// Many files of the working copy written at once: the files of an imported
// version, the changes a shelf takes away or brings back.

#include <optional>
#include <span>
#include <string>

#include "../store/Content.h"

namespace pelto {

class TPelto_Engine;

struct TWorkingFileChange {
  std::string Name;                 // stored name
  std::optional<TContent> Content;  // none: the file goes
};

// Writes each file with its content into a temporary file (in the
// repository's Temp folder, see TPelto_Engine::WriteWorkingFile), makes
// them all durable with one sync and renames them into place, then deletes
// the files that go, and the folders that leaves empty. Nothing is written
// through a symbolic link: a name whose way leads through one, or that is
// one, is refused (ERefused) before anything is written. A failure before
// the renames leaves the working copy as it was (folders made for it
// included); one during them leaves the files renamed so far in place.
void ChangeWorkingFiles(TPelto_Engine& engine, std::span<const TWorkingFileChange> changes);

}  // namespace pelto
