#pragma once
// The journal (.Pelto/Journal.txt): how a write that spans several files
// counts completely or not at all.
//
// Such a write (a commit, a change of the last commit, a rename through the
// program, the revert of a pending rename) prepares everything, writes the
// journal, then makes the one change that decides whether it happened (its
// point): History.txt listing the new version, the newest container
// rewritten, a file or folder moved. Then it tidies up: the pending renames
// and the staged snapshot follow. Whoever finds a journal looks at the
// point: reached, the tidying is done (in memory at once, on disk when the
// writer lock can be taken); not reached, the journal just goes. The
// engine that wrote it finishes a tidying that failed before its next
// write.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/Digest.h"

namespace pelto {

struct TJournal {
  using TPair = std::pair<std::string, std::string>;  // old name, new name

  enum TPoint { ptHolds, ptMoved };
  TPoint Point = ptHolds;
  std::string File;  // ptHolds: below the repository folder ("History.txt", "Objects\3.dat")
  TDigest Holds{};   // ptHolds: what the file holds once the write counts
  TPair Move;        // ptMoved: stored names, from and to

  // The tidying after the point.
  std::vector<TPair> Forget;      // pending renames that leave Rename.txt
  std::vector<TPair> Record;      // pending renames that join it, or take a new name
  bool DeleteIndex = false;       // Index.dat goes
  std::vector<TPair> IndexMoves;  // staged records that take another name

  bool TouchesRenames() const { return !Forget.empty() || !Record.empty(); }
  bool TouchesIndex() const { return DeleteIndex || !IndexMoves.empty(); }

  std::string ToText() const;
  // None when the text is not a journal this program wrote (damaged, or a
  // name that would lead outside the working copy).
  static std::optional<TJournal> FromText(std::string_view text);
};

}  // namespace pelto
