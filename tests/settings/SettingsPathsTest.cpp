/*
 * Checks how the configuration, state and shipped-data folders are worked out from the program
 * folder, the portable flag and the environment. Lookups are fed from a map, so no real variable
 * is read. It then checks the portable marker, the data home, the settings file names, and the
 * writability test on a real scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/Access.h"
#include "settings/SettingsPaths.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// The map is copied into the lambda so the lookup outlives the call; a name missing from the map
// reads as unset (nullopt), which differs from a variable set to an empty string.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// In portable mode, configuration, state and data all sit in the program folder, and XDG variables
// are ignored. Installed, XDG_CONFIG_HOME and XDG_STATE_HOME count only when absolute. An empty or
// relative value falls back to HOME/.config and HOME/.local/state, and HOME itself falls back to
// the last argument. Data goes to share/pelto beside bin, so '/opt/pelto/bin/' gives
// '/opt/pelto/share/pelto/'. PELTO_SETTINGS_DIR moves configuration and state together but not
// data.
TEST(SettingsPaths, Rule) {
  struct Case {
    const char* what;
    bool portable;
    std::map<std::string, std::string> env;
    const char* config;
    const char* state;
    const char* data;
  };
  const Case cases[] = {
      {"portable",
       true,
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}},
       "/opt/pelto/bin/",
       "/opt/pelto/bin/",
       "/opt/pelto/bin/"},
      {"installed",
       false,
       {{"HOME", "/home/ann"}},
       "/home/ann/.config/pelto/",
       "/home/ann/.local/state/pelto/",
       "/opt/pelto/share/pelto/"},
      {"xdg",
       false,
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg/"}, {"XDG_STATE_HOME", "/st"}},
       "/cfg/pelto/",
       "/st/pelto/",
       "/opt/pelto/share/pelto/"},
      {"relative xdg is ignored",
       false,
       {{"HOME", "/home/ann/"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", ""}},
       "/home/ann/.config/pelto/",
       "/home/ann/.local/state/pelto/",
       "/opt/pelto/share/pelto/"},
      {"no HOME",
       false,
       {},
       "/fallback/.config/pelto/",
       "/fallback/.local/state/pelto/",
       "/opt/pelto/share/pelto/"},
      // The settings move; the shipped data stays where the program is.
      {"override",
       true,
       {{"PELTO_SETTINGS_DIR", "/tmp/s"}},
       "/tmp/s/",
       "/tmp/s/",
       "/opt/pelto/bin/"},
      {"override installed",
       false,
       {{"PELTO_SETTINGS_DIR", "/tmp/s/"}},
       "/tmp/s/",
       "/tmp/s/",
       "/opt/pelto/share/pelto/"},
  };
  // Every expected folder ends in exactly one slash, whether or not the input had one: '/cfg/' and
  // '/tmp/s/' come out as '/cfg/pelto/' and '/tmp/s/'.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsLocation loc =
        ResolveSettingsLocation("/opt/pelto/bin/", c.portable, Env(c.env), "/fallback");
    EXPECT_EQ(loc.ConfigDir, c.config);
    EXPECT_EQ(loc.StateDir, c.state);
    EXPECT_EQ(loc.DataDir, c.data);
  }
}

TEST(SettingsPaths, APortableFolderIsToldByItsMarker) {
  test::TempDir dir;
  EXPECT_FALSE(IsPortableFolder(dir.Path()));
  // An empty marker file is enough, since only its presence counts, and a trailing slash on the
  // folder changes nothing.
  dir.Write(kPortableMarker, "");
  EXPECT_TRUE(IsPortableFolder(dir.Path()));
  EXPECT_TRUE(IsPortableFolder(dir.Path() + "/"));
}

TEST(SettingsPaths, DataHome) {
  // XDG_DATA_HOME is taken when set, else HOME/.local/share, with a trailing slash added; the
  // fallback '/x' goes unused because HOME is set.
  EXPECT_EQ(DataHomeDirectory(Env({{"HOME", "/home/ann"}}), "/x"), "/home/ann/.local/share/");
  EXPECT_EQ(DataHomeDirectory(Env({{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}}), "/x"),
            "/data/");
}

TEST(SettingsPaths, FileNames) {
  // The file names are built on the location this process resolved, so they are compared with it
  // rather than with fixed paths. Options and file types live with the configuration, the recent
  // list with the state.
  const SettingsLocation loc = CurrentSettingsLocation();
  EXPECT_EQ(OptionsFilePath(), loc.ConfigDir + "Options.json");
  EXPECT_EQ(FileTypesFilePath(), loc.ConfigDir + "FileTypes.list");
  EXPECT_EQ(RecentProjectsFilePath(), loc.StateDir + "RecentProjects.list");
}

TEST(SettingsPaths, FolderWritability) {
  test::TempDir dir;
  EXPECT_TRUE(platform::IsDirectoryWritable(dir.Path()));
  EXPECT_FALSE(platform::IsDirectoryWritable(dir / "missing"));
  dir.Write("file", "x");
  // A plain file counts as no writable folder.
  EXPECT_FALSE(platform::IsDirectoryWritable(dir / "file"));
  namespace fs = std::filesystem;
  // Owner write is put back before anything is asserted, so the scratch folder can still be
  // removed even when the test is skipped. A process whose rights pass over permission bits still
  // finds the folder writable, hence the skip.
  fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::remove);
  const bool stillWritable = platform::IsDirectoryWritable(dir.Path());
  fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
  if (stillWritable) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_FALSE(stillWritable);
}

}  // namespace
}  // namespace pelto
