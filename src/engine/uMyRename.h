#pragma once
// Pending renames: files moved through the program and not yet committed
// (Rename.txt, one "old"->"new" pair per line).

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../store/NameTable.h"
#include "../store/OwningList.h"

namespace pelto {

class TMyRenameData;
struct TMyRenameItem;

// The names are changed through TMyRenameData::SetNewName, which keeps the
// list's lookup by name true.
struct TMyRenameItem {
  TMyRenameData* Owner = nullptr;
  std::string NewName;
  std::string OldName;
  int Line = 0;  // the line of Rename.txt it was read from; 0 when made here
};

class TMyRenameData : public OwningList<TMyRenameItem> {
 public:
  TMyRenameData() = default;
  TMyRenameData(const TMyRenameData&) = delete;
  TMyRenameData& operator=(const TMyRenameData&) = delete;

  TMyRenameItem& Add(std::string_view oldName, std::string_view newName);
  // The first item whose name equals `name`, ignoring case. Looked up by a
  // hash of the names, so that a scan asking for every file of a tree with
  // many pending renames stays linear.
  TMyRenameItem* FindByNew(std::string_view name) const;
  TMyRenameItem* FindByOld(std::string_view name) const;
  // Removes and frees the item.
  void Remove(const TMyRenameItem* item);
  void SetNewName(TMyRenameItem& item, std::string_view newName);

  // Appends the pairs of Rename.txt text. Raises EUnsafeName for a name
  // that would lead outside the working copy.
  void LoadFromText(std::string_view text);
  void LoadFromFile(const std::string& path);
  // Raises EPeltoError, writing nothing, when a pair cannot be written
  // (see CanHold).
  std::string SaveToText() const;
  void SaveToFile(const std::string& path) const;

  // Whether the pair, written as a line of Rename.txt, reads back as
  // itself. A line has no escapes: a name holding a line break, or a '"->"'
  // that the reader would take for the separator, cannot be kept there.
  static bool CanHold(std::string_view oldName, std::string_view newName);
  // Raises EPeltoError naming the pair when CanHold says no.
  static void CheckCanHold(std::string_view oldName, std::string_view newName);

  // Pairs that cannot all hold, one message each naming the lines: a
  // second file renamed to a name, or one file renamed a second time (only
  // a damaged or hand-edited Rename.txt holds such pairs).
  std::vector<std::string> Conflicts() const;
  // Whether another item has the same new name, or the same old name, as
  // `item`; `counts` is what CountNames made of this list (for one pass
  // over many items).
  struct TNameCounts;
  static bool Conflicting(const TMyRenameItem& item, const TNameCounts& counts);
  TNameCounts CountNames() const;

 protected:
  void Changed() override;

 private:
  // The items' positions by the hash of one of their names; built when
  // first asked for after a change.
  TMyRenameItem* Find(std::string_view name, bool byNew) const;
  mutable std::mutex indexLock_;
  mutable bool indexValid_ = false;
  mutable TNameTable byNew_, byOld_;
};

// How often each name is an old and a new name (upper-cased).
struct TMyRenameData::TNameCounts {
  std::unordered_map<std::string, int> Old, New;
};

}  // namespace pelto
