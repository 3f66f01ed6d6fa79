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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/Digest.h"

namespace pelto {

struct TJournal {
  using TPair = std::pair<std::string, std::string>;  // old name, new name

  // ptWritten: the journal itself; once it is written the write counts,
  // and whoever comes next finishes it.
  enum TPoint { ptHolds, ptMoved, ptWritten };
  TPoint Point = ptHolds;
  // ptHolds: below the repository folder ("History.txt", "Objects\3.dat",
  // "Shelves\2\Working.dat")
  std::string File;
  TDigest Holds{};  // ptHolds: what the file holds once the write counts
  TPair Move;       // ptMoved: stored names, from and to

  // The tidying after the point.
  std::vector<TPair> Forget;      // pending renames that leave Rename.txt
  std::vector<TPair> Record;      // pending renames that join it, or take a new name
  bool DeleteIndex = false;       // Index.dat goes
  std::vector<TPair> IndexMoves;  // staged records that take another name
  // Versions FirstVersion..LastVersion whose containers the write puts in
  // place before its point (an import's batch): when the point is not
  // reached they are nobody's, and go.
  std::int32_t FirstVersion = 0, LastVersion = 0;
  // Shelves (engine/Shelves.h), by number; 0 none.
  int ShelfReset = 0;       // its working files go back to its base
  int ShelfApply = 0;       // its staged records join the index, its files come back
  bool ShelfForce = false;  // ShelfApply over files that changed since
  int ShelfDrop = 0;        // the shelf goes

  bool TouchesRenames() const { return !Forget.empty() || !Record.empty(); }
  bool TouchesIndex() const { return DeleteIndex || !IndexMoves.empty() || ShelfApply > 0; }

  std::string ToText() const;
  // None when the text is not a journal this program wrote (damaged, or a
  // name that would lead outside the working copy).
  static std::optional<TJournal> FromText(std::string_view text);
};

}  // namespace pelto
