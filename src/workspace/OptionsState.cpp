/*
 * Implements the options window's state. The constructor copies the options into edited_, Fields
 * turns them into the texts shown, and Accept writes trimmed texts back into that copy only. The
 * folder-command operations register or unregister the file managers' entries for target_. They
 * count which of the four entry files exist before or after, to tell an addition from an update
 * and a full removal from one that left files behind.
 */
#include "workspace/OptionsState.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

constexpr const char* kFileManagers = "Nautilus, Dolphin and Nemo";

std::string Trimmed(const std::string& text) {
  return std::string(TrimBlanks(text));
}

// The first of several messages, for a line of its own.
std::string FirstLine(const std::vector<std::string>& errors) {
  // Keeps only the first line of the first message and counts the rest: three errors give "<first
  // line> (and 2 more)". Both callers pass a non-empty list.
  const std::string& first = errors.front();
  const std::string line = first.substr(0, first.find('\n'));
  return errors.size() == 1 ? line : line + Format(" (and %zu more)", errors.size() - 1);
}

int EntriesPresent(const std::string& dataHome) {
  const TFolderCommandFiles files = FolderCommandFiles(dataHome);
  int present = 0;
  // The result ranges from 0 to 4: the wrapper and the three file managers' entry files.
  for (const std::string* path :
       {&files.Wrapper, &files.NautilusScript, &files.DolphinMenu, &files.NemoAction})
    present += platform::FileExists(*path) ? 1 : 0;
  return present;
}

}  // namespace

TOptionsState::TOptionsState(const TOptions& options, TFolderCommandTarget target)
    : target_(std::move(target)) {
  options.AssignTo(edited_);
}

TOptionsState::TOptionsState(const TOptions& options)
    : TOptionsState(options, {platform::ExecutablePath(), DataHomeDirectory()}) {}

TOptionsFields TOptionsState::Fields() const {
  TOptionsFields f;
  f.UserName = edited_.UserName;
  f.EMail = edited_.EMail;
  // A stored value is reduced modulo 128, and anything at or above kComparerTypeCount shows as
  // ctInternal.
  const int type = edited_.ComparerType % 128;
  f.ComparerType = type < kComparerTypeCount ? type : ctInternal;
  f.ComparerFileName = edited_.ComparerFileName;
  f.ComparerParams = edited_.ComparerParams;
  return f;
}

void TOptionsState::Accept(const TOptionsFields& f) {
  edited_.UserName = Trimmed(f.UserName);
  edited_.EMail = Trimmed(f.EMail);
  // Out-of-range types, negative ones included, are stored as ctInternal before narrowing to 8
  // bits.
  edited_.ComparerType = static_cast<std::uint8_t>(
      f.ComparerType >= 0 && f.ComparerType < kComparerTypeCount ? f.ComparerType : ctInternal);
  edited_.ComparerFileName = Trimmed(f.ComparerFileName);
  edited_.ComparerParams = Trimmed(f.ComparerParams);
}

std::string TOptionsState::AddUpdateFolderCommand() {
  // Checked before registering, because afterwards the files exist either way.
  const bool existed = EntriesPresent(target_.DataHome) > 0;
  const std::vector<std::string> errors = RegisterFolderCommand(target_);
  if (!errors.empty()) return "\"Run Pelto\" could not be added: " + FirstLine(errors);
  return Format("\"Run Pelto\" %s the folder menu of %s.", existed ? "updated in" : "added to",
                kFileManagers);
}

std::string TOptionsState::RemoveFolderCommand() {
  // With none of the four files present, nothing is unregistered.
  if (EntriesPresent(target_.DataHome) == 0)
    return Format("\"Run Pelto\" is not in the folder menu of %s.", kFileManagers);
  const std::vector<std::string> errors = UnregisterFolderCommand(target_.DataHome);
  if (!errors.empty()) return "\"Run Pelto\" could not be removed: " + FirstLine(errors);
  // Files of the same names that this program did not write stay.
  if (EntriesPresent(target_.DataHome) > 0)
    return "\"Run Pelto\" removed; files of the same names that Pelto did not write were left.";
  return Format("\"Run Pelto\" removed from the folder menu of %s.", kFileManagers);
}

}  // namespace pelto
