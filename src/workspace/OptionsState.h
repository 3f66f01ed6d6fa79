#pragma once
// The options window's state and operations, without widgets: the options
// being edited (a copy; the main window decides whether to save them) and
// the file managers' folder command with one line saying what it did.
// What the window enables is OptionsActions.h.

#include <string>

#include "../settings/FolderCommand.h"
#include "../settings/uOptions.h"

namespace pelto {

// The texts of the window's fields.
struct TOptionsFields {
  std::string UserName;
  std::string EMail;
  int ComparerType = ctInternal;
  std::string ComparerFileName;
  std::string ComparerParams;
};

class TOptionsState {
 public:
  // Edits a copy of `options`; the folder command is written for `target`.
  TOptionsState(const TOptions& options, TFolderCommandTarget target);
  // For this program and the user's data home.
  explicit TOptionsState(const TOptions& options);

  const TOptions& Edited() const { return edited_; }

  // What the window shows when it opens. A stored type without a name
  // shows as "Internal".
  TOptionsFields Fields() const;
  // OK: the edited options take the texts without their surrounding blanks
  // and control characters, and the chosen type.
  void Accept(const TOptionsFields& fields);

  // "Add / Update" and "Remove" of the file managers' folder command; each
  // returns one line saying what was done, or what failed.
  std::string AddUpdateFolderCommand();
  std::string RemoveFolderCommand();

 private:
  TOptions edited_;
  TFolderCommandTarget target_;
};

}  // namespace pelto
