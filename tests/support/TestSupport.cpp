/*
 * Gives tests their own temporary folders and runs the built pelto-cli under a scratch home.
 * UseOwnTemporaryFolder, called first in main, moves TMPDIR into a per-run folder before any
 * TempDir exists, the lazily made scratch home included. RunCli, RunCliFrom and RunCliIn all go
 * through RunCliThrough. RunCliThrough lays the caller's env over settings variables that point
 * into the scratch home, then hands off to RunProcess. FromHex and ToHex convert between bytes and
 * lowercase hex.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/RunProcess.h"

namespace pelto::test {

// Without PELTO_TEST_TMP defined at build time, this does nothing, and TMPDIR stays as inherited.
void UseOwnTemporaryFolder() {
#ifdef PELTO_TEST_TMP
  // Folder's destructor removes the run folder and everything in it when the static below is
  // destroyed at program exit.
  struct Folder {
    std::string Path;
    ~Folder() { platform::RemoveTree(Path); }
  };
  // The run folder is made while TMPDIR names PELTO_TEST_TMP, and only afterwards does TMPDIR move
  // into the run folder itself.
  platform::CreateDirectories(PELTO_TEST_TMP);
  // The folder lies in the build folder, often inside the source tree's git
  // repository: git run by a test in a folder of the run never looks above
  // it for a repository.
  ::setenv("GIT_CEILING_DIRECTORIES", PELTO_TEST_TMP, 1);
  ::setenv("TMPDIR", PELTO_TEST_TMP, 1);
  // Being static, this is made once per program even if the function is called again.
  static const Folder run{platform::MakeTempDirectory("run")};
  ::setenv("TMPDIR", run.Path.c_str(), 1);
#endif
}

// TempDir cannot be copied, so exactly one object removes each folder.
TempDir::TempDir() : path_(platform::MakeTempDirectory("pelto-test")) {}
TempDir::~TempDir() {
  platform::RemoveTree(path_);
}

void TempDir::Write(const std::string& rel, const std::string& content) const {
  // rel may name nested folders: "src/util/parse.txt" first creates src/util under the temporary
  // folder.
  const std::string full = *this / rel;
  platform::CreateDirectories(platform::ParentDirectory(full));
  platform::WriteFileAtomic(full, content);
}

std::string TempDir::Read(const std::string& rel) const {
  return platform::ReadFile(*this / rel);
}
bool TempDir::Exists(const std::string& rel) const {
  return platform::PathExists(*this / rel);
}
void TempDir::Remove(const std::string& rel) const {
  platform::RemoveTree(*this / rel);
}

namespace {
// This function-local static is made on first use, which comes after main has set up the run
// folder, and every RunCli call in the program shares it.
const TempDir& ScratchHome() {
  static TempDir home;  // settings never reach the real home
  return home;
}
}  // namespace

std::string ScratchSettingsDir() {
  // Only the path is returned; nothing here creates the folder.
  return ScratchHome() / "settings";
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 const std::map<std::string, std::string>& env) {
  return RunCliThrough({}, args, input, env);
}

CliResult RunCliThrough(const std::vector<std::string>& prefix,
                        const std::vector<std::string>& args, const std::string& input,
                        const std::map<std::string, std::string>& env,
                        const std::string& workingDir) {
  const TempDir& home = ScratchHome();
  std::vector<std::string> argv = prefix;
  argv.push_back(PELTO_CLI);
  argv.insert(argv.end(), args.begin(), args.end());
  // The defaults go in first, and the caller's env overrides them; an empty value then removes the
  // variable in RunProcess, so {"TZ", ""} leaves the child without TZ.
  std::map<std::string, std::string> vars{{"HOME", home.Path()},
                                          {"XDG_CONFIG_HOME", home / "config"},
                                          {"XDG_STATE_HOME", home / "state"},
                                          {"PELTO_SETTINGS_DIR", home / "settings"},
                                          {"TZ", "UTC"}};
  for (const auto& [k, v] : env) vars[k] = v;
  const auto r = test::RunProcess(argv, input, vars, workingDir);
  // ReadBytes, WrittenBytes and CpuSeconds from RunProcess are not carried over into CliResult.
  return CliResult{r.ExitCode, r.Out, r.Err, r.WallSeconds, r.PeakMemoryKb};
}

std::optional<std::vector<std::string>> WithoutOverridingPermissions() {
  // A user other than root is already bound by permissions, so an empty prefix is enough.
  if (::geteuid() != 0) return std::vector<std::string>{};
  // The setpriv probe runs at most once per program, and its outcome is reused by later calls.
  static const bool works =
      test::RunProcess({"setpriv", "--bounding-set=-dac_override,-dac_read_search", "true"})
          .ExitCode == 0;
  if (!works) return std::nullopt;
  return std::vector<std::string>{"setpriv", "--bounding-set=-dac_override,-dac_read_search"};
}

CliResult RunCliFrom(const std::string& dir, const std::vector<std::string>& args) {
  // There is no input and no extra env here; dir becomes the child's current folder.
  return RunCliThrough({}, args, {}, {}, dir);
}

CliResult RunCliIn(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& input) {
  std::vector<std::string> all{"-C", dir};
  all.insert(all.end(), args.begin(), args.end());
  return RunCli(all, input);
}

// Digits pair up across ignored spaces and newlines, so "4 1" gives the single byte 0x41; an odd
// last digit is dropped, and any other character throws.
std::string FromHex(const std::string& hex) {
  std::string out;
  int nibbles = 0, value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c == ' ' || c == '\n')
      continue;
    else
      throw std::invalid_argument("bad hex");
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    // The high nibble comes first, so byte 0xA5 gives "a5"; unsigned char keeps b >> 4 within 0 to
    // 15.
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

}  // namespace pelto::test
