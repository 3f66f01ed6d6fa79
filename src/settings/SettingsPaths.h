#pragma once
// Where the settings files live, and where the data shipped with the
// program is read from. The same rule for pelto and pelto-cli.
//
// A program run from its build folder or from an unpacked portable folder
// is told by a marker file, kPortableMarker, beside its executable (the
// build writes one; `cmake --install` never installs it). Such a program
// keeps everything beside the executable: Options.json, FileTypes.list and
// RecentProjects.list.
//
// An installed program (no marker) never writes beside its executable. It
// keeps Options.json and the user's own FileTypes.list in
// $XDG_CONFIG_HOME/pelto/ (default ~/.config/pelto/), RecentProjects.list
// and other remembered state in $XDG_STATE_HOME/pelto/ (default
// ~/.local/state/pelto/), and reads the FileTypes.list it was shipped with
// from PREFIX/share/pelto/ (found from the executable in PREFIX/bin, so an
// installed tree may be moved).
//
// PELTO_SETTINGS_DIR, when set, holds the settings (config and state)
// instead, so that a test or a script can give the program settings of its
// own; the shipped data is read as above.

#include <functional>
#include <optional>
#include <string>

namespace pelto {

// The file beside the executable that makes a folder portable.
inline constexpr const char* kPortableMarker = "pelto.portable";

// Reads one environment variable; none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

struct SettingsLocation {
  std::string ConfigDir;  // Options.json, the user's FileTypes.list; ends with '/'
  std::string StateDir;   // RecentProjects.list; ends with '/'
  std::string DataDir;    // the shipped FileTypes.list, read only; ends with '/'
};

// The rule above for an executable in `exeDir` (ending with '/'), portable
// or installed; `homeDir` stands in for an unset or empty HOME.
SettingsLocation ResolveSettingsLocation(const std::string& exeDir, bool portable,
                                         const EnvLookup& env, const std::string& homeDir);

// Whether the folder `exeDir` holds the portable marker.
bool IsPortableFolder(const std::string& exeDir);

// The rule for this process and its environment.
SettingsLocation CurrentSettingsLocation();

std::string OptionsFilePath();
std::string FileTypesFilePath();
std::string RecentProjectsFilePath();
// The file types list a program reads: the user's own (FileTypesFilePath())
// where there is one, else the list shipped with the program.
std::string FileTypesFileToRead();

// $XDG_DATA_HOME, or ~/.local/share, with a trailing '/': where the file
// managers look for per-user menu entries.
std::string DataHomeDirectory(const EnvLookup& env, const std::string& homeDir);
std::string DataHomeDirectory();

// The lookup of the process environment.
EnvLookup ProcessEnvironment();

}  // namespace pelto
