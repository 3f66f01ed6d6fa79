#pragma once
// A repository check: reads every file of the repository folder and tests
// each against its own record and against the others, without changing
// anything. A damaged repository is described, never raised: each problem
// is one line, naming the file it was found in.

#include <string>
#include <string_view>
#include <vector>

#include "../store/Progress.h"

namespace pelto {

struct TVerifyReport {
  std::string RootDir;         // the working-copy root that was checked
  bool HasRepository = false;  // a .Pelto folder was found
  int Versions = 0;            // committed versions listed in History.txt
  std::vector<std::string> Problems;

  bool Healthy() const { return Problems.empty(); }
};

// Checks the repository that holds `dir` (the same upward search as an
// engine): the layout of every container and the digest of every content
// it holds, each inherited record against the version that holds its
// content, the PrevVersion/NextVersion chain, History.txt against the
// containers, renamed pairs, record names, Index.dat, Cache.dat against
// the version it copies, the pending renames and the shelves. Reports each version, the
// index and the cache as done; ECancelled between them when asked.
TVerifyReport VerifyRepository(std::string_view dir, TProgress& progress = NoProgress());

}  // namespace pelto
