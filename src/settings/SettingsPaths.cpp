/*
 * Resolves the config, state and shipped-data folders for portable and installed programs, and
 * builds the settings file paths from them. ResolveSettingsLocation takes the environment and home
 * folder as parameters, so the rule can be run against any environment; CurrentSettingsLocation
 * feeds it this process's own, and each file-path function resolves it afresh on every call.
 */
#include "settings/SettingsPaths.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDirs.h"

// The shipped data's folder relative to the executables' folder of an
// installed tree ("../share/pelto"), set by the build from its install
// folders.
#ifndef PELTO_DATA_FROM_BIN
#define PELTO_DATA_FROM_BIN "../share/pelto"
#endif

namespace pelto {

namespace {

// An XDG base folder: the variable when it holds an absolute path (the
// base-directory rules say to ignore a relative one), else HOME + fallback.
std::string XdgDirectory(const EnvLookup& env, const char* variable, const char* fallback,
                         const std::string& homeDir) {
  // A relative or empty value is ignored; e.g. XDG_CONFIG_HOME=cfg falls back to HOME plus
  // ".config/".
  if (auto v = env(variable); v && !v->empty() && (*v)[0] == '/')
    return platform::WithTrailingSeparator(*v);
  std::string home = homeDir;
  // A set, non-empty HOME wins over homeDir, which only stands in when HOME is unset or empty.
  if (auto h = env("HOME"); h && !h->empty()) home = *h;
  return platform::WithTrailingSeparator(home) + fallback;
}

}  // namespace

SettingsLocation ResolveSettingsLocation(const std::string& exeDir, bool portable,
                                         const EnvLookup& env, const std::string& homeDir) {
  SettingsLocation loc;
  if (portable) {
    // Portable: all three folders are the executable's own folder.
    loc.ConfigDir = loc.StateDir = loc.DataDir = platform::WithTrailingSeparator(exeDir);
  } else {
    loc.ConfigDir = XdgDirectory(env, "XDG_CONFIG_HOME", ".config/", homeDir) + "pelto/";
    loc.StateDir = XdgDirectory(env, "XDG_STATE_HOME", ".local/state/", homeDir) + "pelto/";
    // The data folder is derived from exeDir, e.g. /opt/p/bin/ gives /opt/p/bin/../share/pelto
    // passed through AbsolutePath, then given a trailing '/'.
    loc.DataDir = platform::WithTrailingSeparator(
        platform::AbsolutePath(platform::WithTrailingSeparator(exeDir) + PELTO_DATA_FROM_BIN));
  }
  // Applied after either branch, so it overrides config and state in both cases but never DataDir.
  if (auto v = env("PELTO_SETTINGS_DIR"); v && !v->empty())
    loc.ConfigDir = loc.StateDir = platform::WithTrailingSeparator(platform::AbsolutePath(*v));
  return loc;
}

bool IsPortableFolder(const std::string& exeDir) {
  // An empty exeDir is never portable, rather than probing for the marker as a relative path.
  return !exeDir.empty() &&
         platform::FileExists(platform::WithTrailingSeparator(exeDir) + kPortableMarker);
}

EnvLookup ProcessEnvironment() {
  return [](const char* name) { return platform::GetEnv(name); };
}

SettingsLocation CurrentSettingsLocation() {
  const std::string exeDir = platform::ExecutableDirectory();
  return ResolveSettingsLocation(exeDir, IsPortableFolder(exeDir), ProcessEnvironment(),
                                 platform::HomeDirectory());
}

std::string OptionsFilePath() {
  return CurrentSettingsLocation().ConfigDir + "Options.json";
}
std::string FileTypesFilePath() {
  return CurrentSettingsLocation().ConfigDir + "FileTypes.list";
}
std::string RecentProjectsFilePath() {
  return CurrentSettingsLocation().StateDir + "RecentProjects.list";
}

std::string FileTypesFileToRead() {
  const SettingsLocation loc = CurrentSettingsLocation();
  const std::string own = loc.ConfigDir + "FileTypes.list";
  // Only existence is checked: an unreadable user file is still chosen over the shipped list.
  return platform::FileExists(own) ? own : loc.DataDir + "FileTypes.list";
}

std::string DataHomeDirectory(const EnvLookup& env, const std::string& homeDir) {
  return XdgDirectory(env, "XDG_DATA_HOME", ".local/share/", homeDir);
}

std::string DataHomeDirectory() {
  return DataHomeDirectory(ProcessEnvironment(), platform::HomeDirectory());
}

}  // namespace pelto
