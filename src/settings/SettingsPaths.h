#pragma once
// Where the settings files live.
//
// Beside the executable when that folder is writable (a portable copy);
// otherwise Options.json and FileTypes.list in $XDG_CONFIG_HOME/pelto/
// (default ~/.config/pelto/) and RecentProjects.list in
// $XDG_STATE_HOME/pelto/ (default ~/.local/state/pelto/). PELTO_SETTINGS_DIR,
// when set, holds all three instead, so that a test or a script can give
// the program settings of its own.

#include <functional>
#include <optional>
#include <string>

namespace pelto {

// Reads one environment variable; none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

struct SettingsLocation {
  std::string ConfigDir;  // Options.json and FileTypes.list; ends with '/'
  std::string StateDir;   // RecentProjects.list; ends with '/'
};

// The rule above for an executable in `exeDir`; `homeDir` stands in for an
// unset or empty HOME.
SettingsLocation ResolveSettingsLocation(const std::string& exeDir, bool exeDirWritable,
                                         const EnvLookup& env, const std::string& homeDir);

// The rule for this process and its environment.
SettingsLocation CurrentSettingsLocation();

std::string OptionsFilePath();
std::string FileTypesFilePath();
std::string RecentProjectsFilePath();
// The file types list a program reads: the user's own (FileTypesFilePath())
// where there is one, else the list shipped beside the executable.
std::string FileTypesFileToRead();

// $XDG_DATA_HOME, or ~/.local/share, with a trailing '/': where the file
// managers look for per-user menu entries.
std::string DataHomeDirectory(const EnvLookup& env, const std::string& homeDir);
std::string DataHomeDirectory();

// The lookup of the process environment.
EnvLookup ProcessEnvironment();

}  // namespace pelto
