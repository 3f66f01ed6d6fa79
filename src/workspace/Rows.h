#pragma once
// What a front end reads of a change row: how the lists show it (its name
// as people read it, the part drawn bold, its status picture, the rename
// annotation) and what the inline view shows of it (the rows of its change,
// or a one-line notice in their place). The row itself stays the engine's;
// a front end only holds pointers to the rows the workspace lists, and
// lets go of them when the workspace says (Listener.h).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "../diff/uDiffRows.h"

namespace pelto {

class TListItemData;

struct TRowLook {
  std::string Name;         // as people read it: folders joined by '/'
  std::size_t NamePart;     // the length of the name's last part (drawn bold)
  std::string Annotation;   // ` (Renamed from "old.txt")`, ...; empty: no rename pair
  int Picture = 0;          // the status picture (an index of the status image list)
  const char* Status = "";  // the status in words: "new", "modified", ...
};

TRowLook LookOf(const TListItemData& row);
// The name of a row as the repository stores it ('\' between folders).
const std::string& StoredName(const TListItemData& row);
// The name under which the repository keeps the history of a row's file:
// a rename not yet committed has its history under the old name.
const std::string& CommittedName(const TListItemData& row);
// A stored name as people read it ('/' between folders).
std::string ShownName(std::string_view stored);

// What the inline view shows of one row: the rows of its change, or a
// notice in their place. It holds the two sides' bytes that its rows point
// into, so it stays valid whatever happens to the change row afterwards.
class TShownChange {
 public:
  TShownChange();
  ~TShownChange();
  TShownChange(const TShownChange&);
  TShownChange& operator=(const TShownChange&);

  // The rows and the changes to step through; none with a notice, or for a
  // row with nothing to show (a missing or deleted file).
  const TInlineView& View() const;
  // The whole texts of both sides, whose lines the rows are.
  std::string_view Before() const;
  std::string_view After() const;
  // The one line shown instead of rows ("Binary file: no lines to show.");
  // empty when there is none.
  const std::string& Notice() const;
  // The notice says that the file changed on disk since the scan, and a
  // rescan shows it again.
  bool OffersRescan() const;

  struct THeld;

 private:
  friend TShownChange ShowChange(const TListItemData& row);
  std::shared_ptr<const THeld> held_;
};

// Texts larger than this are not shown line by line.
inline constexpr std::size_t kMaxShownTextBytes = 50u << 20;

// What the inline view shows for `row`. A row whose working file changed or
// vanished since the scan gets the notice "NAME changed since the last
// scan: Rescan" instead of its content. Raises for damage it meets in the
// repository.
TShownChange ShowChange(const TListItemData& row);

}  // namespace pelto
