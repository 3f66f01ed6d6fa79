#pragma once
// Scratch working copies and runs of the real pelto-cli for tests.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelto::test {

// Points TMPDIR at a folder of this run's own, made in the build's folder
// for tests (PELTO_TEST_TMP) and removed with everything in it when the
// program ends: temporary files of the tests and of the programs they run
// (the comparers' files among them) never land in the system's temporary
// folder. git run in such a folder never looks above it for a repository
// (GIT_CEILING_DIRECTORIES). Called first thing in a test program's main.
void UseOwnTemporaryFolder();

// A temporary folder, deleted with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The host path of a '/'-separated relative name.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  // Writes a file, creating its folders.
  void Write(const std::string& rel, const std::string& content) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  void Remove(const std::string& rel) const;

 private:
  std::string path_;
};

struct CliResult {
  int Code = -1;
  std::string Out;
  std::string Err;
  double WallSeconds = 0;
  long PeakMemoryKb = 0;  // the largest resident set the program had
};

// Runs pelto-cli with `args` (-C is not added). The settings folders point
// into a scratch home (PELTO_SETTINGS_DIR too, since a program in a
// writable build folder would otherwise keep its settings beside itself),
// and the time zone is UTC.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                 const std::map<std::string, std::string>& env = {});
// RunCli through a program that runs it: `prefix` (such as {"timeout",
// "20"}) comes before pelto-cli on the command line.
CliResult RunCliThrough(const std::vector<std::string>& prefix,
                        const std::vector<std::string>& args, const std::string& input = {},
                        const std::map<std::string, std::string>& env = {},
                        const std::string& workingDir = {});
// What runs pelto-cli as a user whom file permissions bind: nothing for
// such a user; for root, setpriv without the capabilities that let it read
// and search any folder. None when that cannot be had.
std::optional<std::vector<std::string>> WithoutOverridingPermissions();
// The folder RunCli's programs read their settings from.
std::string ScratchSettingsDir();
// RunCli in `dir` as the current folder, without -C.
CliResult RunCliFrom(const std::string& dir, const std::vector<std::string>& args);
// RunCli with "-C dir" first.
CliResult RunCliIn(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& input = {});

// Bytes from a hex string; spaces and newlines are ignored.
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace pelto::test
