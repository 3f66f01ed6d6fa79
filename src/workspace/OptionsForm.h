#pragma once
// The options window's state and operations, without widgets: the options
// being edited (a copy; the main window decides whether to save them),
// what the window enables for each comparer type, the file dialog's filter
// of each type, and the file managers' folder command with one line saying
// what it did.

#include <array>
#include <cstddef>
#include <string>

#include "settings/FolderCommand.h"
#include "settings/uOptions.h"

namespace pelto {

enum class TOptionsAction : std::size_t {
  ComparerFileName,       // the program's edit
  ChooseComparerFile,     // its "..." button
  CommandLineParameters,  // the parameters' edit
  AddUpdateFolderCommand,
  RemoveFolderCommand,
  Ok,
  Cancel,
  Count
};

// Everything the enabled state depends on.
struct TOptionsContext {
  int ComparerType = ctInternal;  // the type chosen in the list
};

class TEnabledOptionsActions {
 public:
  bool operator[](TOptionsAction a) const { return enabled_[static_cast<std::size_t>(a)]; }
  void Set(TOptionsAction a, bool on) { enabled_[static_cast<std::size_t>(a)] = on; }

 private:
  std::array<bool, static_cast<std::size_t>(TOptionsAction::Count)> enabled_{};
};

// The program's file is needed by every type but "Internal"; parameters
// only by "User Defined" (the other kinds have command lines of their own).
TEnabledOptionsActions EnabledOptionsActions(const TOptionsContext& context);

// The filter of the "..." file dialog for a comparer type, as Qt's file
// dialogs take it: the programs as they are called on this system, then
// every file. Empty for "Internal", which starts no program.
std::string ComparerFileFilter(int comparerType);

// The texts of the window's fields.
struct TOptionsFields {
  std::string UserName;
  std::string EMail;
  int ComparerType = ctInternal;
  std::string ComparerFileName;
  std::string ComparerParams;
};

class TOptionsForm {
 public:
  // Edits a copy of `options`; the folder command is written for `target`.
  TOptionsForm(const TOptions& options, TFolderCommandTarget target);
  // For this program and the user's data home.
  explicit TOptionsForm(const TOptions& options);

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
