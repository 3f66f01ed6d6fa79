#pragma once
// The rename dialog's state and its one operation, without widgets: the
// committed file or folder the user picked in the files browser, the name
// the dialog shows with the part it selects, and the rename itself (the
// move on disk and the pending rename that lets the file keep its
// history). The main window rescans after a rename.

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

class TWorkspace;

// The part of a name the dialog selects, in bytes of the name.
struct TPreselection {
  std::size_t Start = 0;
  std::size_t Length = 0;
  bool operator==(const TPreselection&) const = default;
};

// For a file, its bare name: after the folder part and before the
// extension (the last '.' of the name part), or all of a name with neither
// folder nor extension; for a folder, all of it. `name` is a stored or a
// shown name ('\' or '/' between folders).
TPreselection RenamePreselection(std::string_view name, bool folder);

class TRenameState {
 public:
  // `committedName`: a file of the workspace's base (as stored), or a
  // folder with such files (without a trailing '\').
  TRenameState(TWorkspace& workspace, std::string committedName, bool folder);

  bool Folder() const { return folder_; }
  // The name the dialog shows ('/' between folders) and what it selects.
  std::string ShownName() const;
  TPreselection Preselection() const { return RenamePreselection(name_, folder_); }

  // Renames to `typed` (a name relative to the project, '/' or '\' between
  // folders; blanks and control characters at both ends dropped): moves the
  // file or folder and records the rename (a file renamed before moves from
  // its pending name, and its rename is updated; a folder records one
  // rename per committed file below it). False when the name is the one
  // shown (nothing happens). Raises ERefused "File already exists" or
  // "Folder already exists" when the target is there, the system's message
  // when the move fails; nothing is moved then, and nothing recorded.
  bool Apply(std::string_view typed);

 private:
  TWorkspace& workspace_;
  std::string name_;
  bool folder_;
};

}  // namespace pelto
