#pragma once
// What the options window enables, decided in one place: a pure function of
// the comparer type chosen in its list. Also the "..." file dialog's filter
// for each type.

#include <array>
#include <cstddef>
#include <string>

#include "../settings/uOptions.h"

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

}  // namespace pelto
