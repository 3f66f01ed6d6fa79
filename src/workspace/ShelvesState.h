#pragma once
// The shelves window without its widgets: the shelves of the open working
// copy (newest first), the files of the one the user is on, and its
// operations, each one call through the workspace. Applying is long work
// on the window's runner; the workspace then rescans and replaces its rows,
// so the main window's lists follow. What the window enables is
// ShelvesActions.h.

#include <string>
#include <vector>

#include "Runner.h"
#include "ShelvesActions.h"
#include "Workspace.h"

namespace pelto {

class TShelvesState {
 public:
  explicit TShelvesState(TWorkspace& workspace);

  // Reads the shelves again.
  void Refresh();
  const std::vector<TShelfInfo>& Shelves() const { return shelves_; }
  // The shelf at `row`; null for none.
  const TShelfInfo* At(int row) const;
  // The row of shelf `id`; -1 when it is not listed.
  int RowOf(int id) const;

  // The texts of a row: the number, the first line of the comment, the
  // date as the program shows dates, and "1 file" / "3 files".
  static std::string NumberText(const TShelfInfo& shelf);
  static std::string CommentText(const TShelfInfo& shelf);
  static std::string DateText(const TShelfInfo& shelf);
  static std::string FilesText(const TShelfInfo& shelf);
  // The files of the shelf at `row`, one line each: its kind letter (M, A,
  // D, R), the name shown with '/' (a rename "old -> new") and "(staged)"
  // when the shelf holds a staged change of it.
  std::vector<std::string> FileLines(int row) const;

  // Brings the shelf at `row` back; `done` hears the outcome, which names
  // the files changed since when it was refused over them (then
  // ForceQuestion asks whether to write over them). Reads the shelves
  // again when it ends.
  void Apply(int row, bool force, IRunner& runner, TShelfCompletion done);
  std::string ForceQuestion(const TShelfDone& outcome) const;
  // The question before Drop, and Drop itself (the shelves are read again).
  std::string DropQuestion(int row) const;
  void Drop(int row);

  // What the last operation did, for the main window's status bar
  // ("Applied shelf 2: 3 files", "Dropped shelf 2"); empty until one did.
  const std::string& LastDone() const { return lastDone_; }

  TShelvesContext Context(int current, bool busy) const;

 private:
  TWorkspace& workspace_;
  std::vector<TShelfInfo> shelves_;
  std::string lastDone_;
};

// "Shelved 3 files as shelf 2", "Applied shelf 2: 1 file": what the status
// bar says after each.
std::string ShelvedText(const TShelfDone& done);
std::string AppliedText(const TShelfDone& done);

}  // namespace pelto
