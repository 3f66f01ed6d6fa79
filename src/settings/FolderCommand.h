#pragma once
// The file managers' folder command "Run &Pelto": a per-user menu entry in
// Nautilus (GNOME Files), Dolphin and Nemo that starts the program with the
// single argument open=<folder> for each chosen folder.
//
// Every entry runs one small wrapper script that receives the folders as
// separate arguments from the file manager, so that names with spaces and
// quotes arrive intact. Nothing makes the program the default handler of
// folders.

#include <string>
#include <vector>

namespace pelto {

struct TFolderCommandTarget {
  std::string ExePath;   // the program the entries start
  std::string DataHome;  // $XDG_DATA_HOME, with a trailing '/'
};

// The files that make up the folder command under a data home.
struct TFolderCommandFiles {
  std::string Wrapper;         // pelto/pelto-open-folder.sh
  std::string NautilusScript;  // nautilus/scripts/Run Pelto
  std::string DolphinMenu;     // kio/servicemenus/pelto-open-folder.desktop
  std::string NemoAction;      // nemo/actions/pelto-open-folder.nemo_action
};
TFolderCommandFiles FolderCommandFiles(const std::string& dataHome);

// Writes (or rewrites) the wrapper and the three entries. An entry that
// cannot be written is skipped; the messages say which and why, and are
// empty when everything was written.
std::vector<std::string> RegisterFolderCommand(const TFolderCommandTarget& target);
// For this program and the user's data home.
std::vector<std::string> RegisterFolderCommand();

// Deletes the wrapper and the entries, but only files this program wrote.
std::vector<std::string> UnregisterFolderCommand(const std::string& dataHome);
std::vector<std::string> UnregisterFolderCommand();

}  // namespace pelto
