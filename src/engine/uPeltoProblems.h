#pragma once
// What loading found wrong with a repository that still opens. Each problem
// says what was found (naming the file) and what to do about it, in words a
// front end shows as they are; the kind lets it choose how (a banner, an
// offer to repair).

#include <cstdint>
#include <string>
#include <vector>

namespace pelto {

enum class TProblemKind : std::uint8_t {
  // History.txt does not account for the versions in Objects (lines it
  // cannot use, versions it does not list, listed versions that are gone).
  // Commits, changes of the last commit, reverts and history rewrites are
  // refused until it is repaired; looking still works.
  DamagedHistory,
  // Versions History.txt lists, older than the newest, whose containers
  // are gone: what later versions inherit from them cannot be read.
  LostVersions,
  // Index.dat could not be read: it is kept aside under another name and
  // nothing is shown as staged.
  IndexSetAside,
  // Rename.txt holds pending renames that cannot all hold (two files
  // renamed to one name, or one file renamed twice).
  ConflictingRenames,
  // Journal.txt proved nothing (or is not a file): set aside, or in the way
  // of every write.
  DamagedJournal,
  // The repository folder cannot be written: it can be looked at, and
  // every write is refused.
  ReadOnly,
};

struct TRepositoryProblem {
  TProblemKind Kind = TProblemKind::DamagedHistory;
  std::string What;    // what was found, one sentence naming the file
  std::string Remedy;  // what to do about it
  // Whether commits (and the other writes of committed contents) are
  // refused while it lasts.
  bool RefusesCommits = false;
};

using TRepositoryProblems = std::vector<TRepositoryProblem>;

}  // namespace pelto
