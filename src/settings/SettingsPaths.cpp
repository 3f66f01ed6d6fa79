#include "settings/SettingsPaths.h"

#include "platform/Access.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDirs.h"

namespace pelto {

namespace {

// An XDG base folder: the variable when it holds an absolute path (the
// base-directory rules say to ignore a relative one), else HOME + fallback.
std::string XdgDirectory(const EnvLookup& env, const char* variable, const char* fallback,
                         const std::string& homeDir) {
  if (auto v = env(variable); v && !v->empty() && (*v)[0] == '/')
    return platform::WithTrailingSeparator(*v);
  std::string home = homeDir;
  if (auto h = env("HOME"); h && !h->empty()) home = *h;
  return platform::WithTrailingSeparator(home) + fallback;
}

}  // namespace

SettingsLocation ResolveSettingsLocation(const std::string& exeDir, bool exeDirWritable,
                                         const EnvLookup& env, const std::string& homeDir) {
  if (auto v = env("PELTO_SETTINGS_DIR"); v && !v->empty()) {
    const std::string dir = platform::WithTrailingSeparator(platform::AbsolutePath(*v));
    return {dir, dir};
  }
  if (exeDirWritable && !exeDir.empty()) {
    const std::string dir = platform::WithTrailingSeparator(exeDir);
    return {dir, dir};
  }
  return {XdgDirectory(env, "XDG_CONFIG_HOME", ".config/", homeDir) + "pelto/",
          XdgDirectory(env, "XDG_STATE_HOME", ".local/state/", homeDir) + "pelto/"};
}

EnvLookup ProcessEnvironment() {
  return [](const char* name) { return platform::GetEnv(name); };
}

SettingsLocation CurrentSettingsLocation() {
  const std::string exeDir = platform::ExecutableDirectory();
  return ResolveSettingsLocation(exeDir, platform::IsDirectoryWritable(exeDir),
                                 ProcessEnvironment(), platform::HomeDirectory());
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
  const std::string own = FileTypesFilePath();
  return platform::FileExists(own) ? own : platform::ExecutableDirectory() + "FileTypes.list";
}

std::string DataHomeDirectory(const EnvLookup& env, const std::string& homeDir) {
  return XdgDirectory(env, "XDG_DATA_HOME", ".local/share/", homeDir);
}

std::string DataHomeDirectory() {
  return DataHomeDirectory(ProcessEnvironment(), platform::HomeDirectory());
}

}  // namespace pelto
