#pragma once
// The journal (.Pelto/Journal.txt): how a write that spans several files
// counts completely or not at all.
//
// Such a write (a commit, a change of the last commit, a rename through the
// program, the revert of a pending rename) prepares everything, writes the
// journal, then makes the one change that decides whether it happened (its
// point): History.txt listing the new version, the newest container
// rewritten, a file or folder moved. Then it tidies up: the pending renames
// and the staged snapshot follow. The engine that wrote it finishes a
// tidying that failed before its next write.
//
// Whoever finds a journal left by a writer that is gone trusts it only as
// far as it proves itself: the point is on disk or not (a commit's new
// container, made before its point, is taken away again only when it holds
// the bytes the journal names and History.txt does not list it), and each
// file the tidying changes is changed only while it still holds what the
// journal says the write found there (the digests of Index.dat and
// Rename.txt). What it cannot prove is left undone, and the journal is
// then set aside with a warning rather than deleted. Every name in it is
// checked as the engine checks names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../store/Digest.h"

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
  // Containers the write puts in place before its point ("Objects\5.dat"),
  // with what each holds: when the point is not reached, each goes again.
  struct TCreated {
    std::string File;
    TDigest Holds{};
  };
  std::vector<TCreated> Creates;

  // The tidying after the point.
  std::vector<TPair> Forget;      // pending renames that leave Rename.txt
  std::vector<TPair> Record;      // pending renames that join it, or take a new name
  bool DeleteIndex = false;       // Index.dat goes
  std::vector<TPair> IndexMoves;  // staged records that take another name
  // Shelves (engine/Shelves.h), by number; 0 none.
  int ShelfReset = 0;       // its working files go back to its base
  int ShelfApply = 0;       // its staged records join the index, its files come back
  bool ShelfForce = false;  // ShelfApply over files that changed since
  int ShelfDrop = 0;        // the shelf goes

  // What a file held when the write began (none: it was not there), and
  // what Rename.txt holds once tidied: the proof that a file is still as
  // the write left it. Filled by TPelto_Engine::BeginJournal.
  struct TProof {
    bool Known = false;
    std::optional<TDigest> Digest;  // none: no file
    bool operator==(const TProof&) const = default;
  };
  TProof IndexWas, RenamesWas, RenamesBecome;
  // What the dropped shelf's Working.dat holds: only that shelf goes.
  TProof ShelfDropWas;

  bool TouchesRenames() const { return !Forget.empty() || !Record.empty(); }
  bool TouchesIndex() const { return DeleteIndex || !IndexMoves.empty() || ShelfApply > 0; }

  std::string ToText() const;
  // None when the text is not a journal this program wrote (damaged, a
  // line it does not know, or a name the engine would refuse: outside the
  // working copy or inside the repository folder). `why` says what is wrong.
  static std::optional<TJournal> FromText(std::string_view text, std::string* why = nullptr);
};

// What a journal left by a writer that is gone proves, as judged against
// the files as they are now (TPelto_Engine::Recover).
struct TJournalRecovery {
  bool Counted = false;        // the point is on disk: the write happened
  bool RemoveCreated = false;  // not counted: the containers it created go
  bool Renames = false;        // the pending renames are to be tidied
  bool Index = false;          // the staged snapshot is to be tidied
  bool DropShelf = false;      // the shelf it names goes
  // What the journal says but cannot prove, left undone; when not empty the
  // journal is set aside instead of deleted.
  std::vector<std::string> Unproven;
};

}  // namespace pelto
