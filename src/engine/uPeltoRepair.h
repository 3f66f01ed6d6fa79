#pragma once
// Repairing History.txt: the list of versions rebuilt from the containers
// themselves, each of which names the version before it and the one after.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

struct TRepairReport {
  // The versions History.txt lists afterwards, oldest first.
  std::vector<std::int32_t> Versions;
  // History.txt was written (it did not list exactly these already).
  bool Rewritten = false;
  // Where the file it replaced is kept, relative to the root with '/'
  // (".Pelto/History-damaged.txt"); empty when there was none.
  std::string KeptAs;
  // What it could not mend, one line each: containers that do not read or
  // are not linked to the others, versions that are gone.
  std::vector<std::string> Notes;
};

// Rebuilds History.txt of the repository holding `dir` from the containers
// in Objects: from the first version (the one naming no previous version),
// each next one is the container its predecessor names as next and that
// names it back (or, where that link was never written, the one naming it
// as previous; past a version that is gone, the one naming that version).
// Containers off that chain are left where they are and noted. The file it
// replaces is kept beside it under a free name (History-damaged.txt,
// History-damaged-2.txt, ...), and the status cache is rebuilt. Runs under
// the writer lock, after a journal left by a write that was cut short is
// finished. Raises ENotFound without a repository, and what the lock and
// the writes raise.
TRepairReport RepairHistory(std::string_view dir);

}  // namespace pelto
