#pragma once
// Shelves: work put aside for a while. A shelf keeps what was staged and
// what was changed in the working copy, exactly, and the working copy and
// the staged snapshot go back to the newest version; applying the shelf
// brings both back, byte for byte, renames included.
//
// A shelf is a folder .Pelto/Shelves/N (N = 1, 2, ...; a new one takes the
// highest number plus one) of three containers (format of the versions):
//
//   Working.dat  one record per file that the shelf changes in the working
//                copy: the bytes the file had, or Deleted when it was not
//                there. A pending rename's two records are marked as a
//                renamed pair, as a version marks one. Its header holds the
//                shelf's comment and date, and as PrevVersion the newest
//                version when the shelf was made.
//   Base.dat     the same names: the file as that version held it (the
//                bytes the working copy goes back to), or Deleted.
//   Staged.dat   the staged snapshot as Index.dat held it.
//
// The folder is written aside and moved into place in one step, which is
// the point of a journal (engine/uPeltoJournal.h): the working files going
// back, the staged snapshot and the pending renames follow it, finished by
// whoever comes next when that is cut short. Applying writes its journal
// first, and that is its point: the staged records, the pending renames
// and the working files follow, each file only while it is as the shelf
// left it or already as the shelf holds it. So an interruption at any step
// leaves the shelving or the applying done whole or not at all.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform/Errors.h"
#include "../platform/Time.h"
#include "../store/Content.h"
#include "../store/Progress.h"

namespace pelto {

class TPelto_Engine;
class TPeltoEngine_Loader;
class TMyContaner;

// One file of a shelf, as a list shows it.
struct TShelfFile {
  enum TKind : char { sfModified = 'M', sfAdded = 'A', sfDeleted = 'D', sfRenamed = 'R' };
  std::string Name;  // stored name
  std::string From;  // a rename's old name
  TKind Kind = sfModified;
  bool Staged = false;  // the shelf holds a staged change of it
};

struct TShelfInfo {
  int Id = 0;
  std::string Comment;
  FileTime Date = 0;
  std::int32_t BaseVersion = 0;  // the newest version when it was made; 0 none
  std::vector<TShelfFile> Files;
};

// A change a shelf makes, as a patch shows it: the file as the version it
// was made on held it, and as the shelf holds it.
struct TShelfChange {
  std::string OldName, NewName;  // they differ for a rename
  std::optional<TContent> Old, New;
  bool Staged = false;
};

// The shelves, newest first. A shelf that cannot be read is left out.
std::vector<TShelfInfo> ListShelves(TPelto_Engine& engine);
// One shelf; ENotFound "Shelf %d not found".
TShelfInfo ReadShelfInfo(TPelto_Engine& engine, int id);
// What applying it would change in the working copy, by name.
std::vector<TShelfChange> ShelfChanges(TPelto_Engine& engine, int id);

// Puts aside what `loader` (scanned in New Commit mode on `engine`) lists
// as staged or changed, and new files when `includeNew`, then takes the
// working copy, the staged snapshot and the pending renames back to the
// newest version. Returns the new shelf's number; ERefused "No local
// changes to shelve" when there is nothing, and for a file that is a
// symbolic link or a folder. The loader is stale afterwards.
struct TShelveOutcome {
  int Id = 0;
  std::vector<std::string> Warnings;
};
TShelveOutcome Shelve(TPelto_Engine& engine, const TPeltoEngine_Loader& loader,
                      const std::string& comment, bool includeNew,
                      TProgress& progress = NoProgress());

// The refusal of applying a shelf over files changed since it was made:
// their stored names, for a front end that offers to write over them.
class EShelfFilesChanged : public ERefused {
 public:
  EShelfFilesChanged(const std::string& message, std::vector<std::string> files)
      : ERefused(message), Files(std::move(files)) {}
  std::vector<std::string> Files;
};

// Brings shelf `id` back: its staged records join the staged snapshot, its
// pending renames Rename.txt, and its working files take the bytes it
// holds. Refuses (EShelfFilesChanged, naming the files) when a file it would write
// changed since it was made, or the staged snapshot or the pending renames
// hold a change of its files, unless `force`; and always when a staged or
// pending rename's old name is no longer a file of the newest version.
// With `drop` the shelf goes once applied.
std::vector<std::string> ApplyShelf(TPelto_Engine& engine, int id, bool force, bool drop);

// Removes shelf `id` (ENotFound when there is none).
void DropShelf(TPelto_Engine& engine, int id);

// ---- for the journal -------------------------------------------------------------

// Gives `index` the staged records of shelf `id` (each replacing a record
// of its name, with a renamed pair's partner); false when the shelf is
// gone.
bool MergeShelfIndex(TPelto_Engine& engine, int id, TMyContaner& index);
// Takes the working files of shelf `id` to the bytes it holds
// (`toShelved`) or back to its base: each file only when it is as the other
// side, or with `force` whatever it is. Returns the files left as they
// were.
std::vector<std::string> MoveShelfFiles(TPelto_Engine& engine, int id, bool toShelved, bool force);

// The folder of the shelves, with a trailing '/'.
std::string ShelvesDir(const TPelto_Engine& engine);

}  // namespace pelto
