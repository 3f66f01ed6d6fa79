#pragma once
// What a workspace tells the windows that show its rows. The change rows
// belong to the workspace's loader; a list model or view only points at
// them. Before any operation frees, moves or replaces rows the workspace
// says so, and says again when the lists hold their new rows (perhaps none,
// perhaps the same ones after a failure), so that no view ever reads a row
// that is gone, not even while a message box about the failure is up.

namespace pelto {

class IWorkspaceListener {
 public:
  virtual ~IWorkspaceListener() = default;

  // The rows listed so far may be freed from now on: let go of every
  // pointer to them (a model resets to no rows).
  virtual void RowsAboutToBeReplaced() = 0;
  // The workspace's lists hold what they hold now: show them. Always
  // follows RowsAboutToBeReplaced, also when the operation failed.
  virtual void RowsReplaced() = 0;
};

}  // namespace pelto
