/*
 * Derives the options window's enabled controls from the chosen comparer type alone, and gives the
 * file dialog's filter string for each type. Both are pure functions of their input.
 */
#include "workspace/OptionsActions.h"

namespace pelto {

namespace {
constexpr const char* kAllFiles = "All files (*)";
}  // namespace

TEnabledOptionsActions EnabledOptionsActions(const TOptionsContext& c) {
  TEnabledOptionsActions on;
  // Every type other than ctInternal names an outside program, so its file edit and "..." button
  // are enabled; only ctUserDefined also takes parameters.
  const bool outside = c.ComparerType != ctInternal;
  on.Set(TOptionsAction::ComparerFileName, outside);
  on.Set(TOptionsAction::ChooseComparerFile, outside);
  on.Set(TOptionsAction::CommandLineParameters, c.ComparerType == ctUserDefined);
  // The folder-command buttons, OK and Cancel are enabled whatever the type.
  for (TOptionsAction always :
       {TOptionsAction::AddUpdateFolderCommand, TOptionsAction::RemoveFolderCommand,
        TOptionsAction::Ok, TOptionsAction::Cancel})
    on.Set(always, true);
  return on;
}

std::string ComparerFileFilter(int comparerType) {
  switch (comparerType) {
    case ctUserDefined:
      return kAllFiles;
    case ctAraxisMerge:
      return std::string("araxisgitdiff (araxisgitdiff);;") + kAllFiles;
    case ctBeyondCompare3:
    case ctBeyondCompare4:
    case ctBeyondCompareLight:
      return std::string("bcompare (bcompare);;") + kAllFiles;
    // Types not listed above, ctInternal among them, get an empty filter.
    default:
      return {};
  }
}

}  // namespace pelto
