#pragma once
// The update check without network or widgets: where updates come from,
// the version file's rule, the texts the user sees, and the state of one
// check (a front end fetches the files and asks the question; this object
// says what comes next). The package itself is UpdatePackage.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelto {

// The four numbers of a program's version.
struct TProgramVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
  int Build = 0;
};

// The three numbers of the version file; -1 for one that is no number.
struct TRemoteVersion {
  int Major = -1;
  int Minor = -1;
  int Build = -1;
};

// "MAJOR.MINOR.BUILD" (already trimmed): the texts before the first ".",
// between it and the second, and after the second, each a decimal number
// of 0 or more. None otherwise ("1.55", "1.x.3", "1.2.-3").
std::optional<TRemoteVersion> ParseVersionText(std::string_view text);
// Newer by major, then minor, then build; the release takes no part.
bool IsNewer(const TRemoteVersion& remote, const TProgramVersion& own);

// Where updates come from: a folder of a web server holding the version
// file, the package and its signature.
struct TUpdateSource {
  std::string BaseUrl;    // ends with '/'
  std::string PublicKey;  // the maker's Ed25519 key, 32 bytes; empty when none was built in
  bool AllowLoopbackHttp = false;  // plain HTTP to this machine, for the tests' server
};

inline constexpr const char* kVersionFileName = "pelto.version";
inline constexpr const char* kPackageFileName = "Pelto.zip";
inline constexpr const char* kSignatureFileName = "Pelto.zip.sig";
// Most that is fetched of each file.
inline constexpr std::uint64_t kMaxVersionFileSize = 4096;
inline constexpr std::uint64_t kMaxSignatureFileSize = 4096;
inline constexpr std::uint64_t kMaxEntrySize = 200ull << 20;
inline constexpr std::uint64_t kMaxPackageSize = 3 * kMaxEntrySize + (1ull << 20);

// The source fixed when the program was built.
TUpdateSource BuiltInUpdateSource();
// A test program may stand another source in for the built-in one; the
// program itself never sets one.
using TUpdateSourceOverride = std::function<std::optional<TUpdateSource>()>;
void SetUpdateSourceOverride(TUpdateSourceOverride source);
// The override's source when it gives one, else the built-in one.
TUpdateSource CurrentUpdateSource();

// What the user reads.
inline constexpr const char* kUpToDateText = "You have the actual program version.";
inline constexpr const char* kQuestionCaption = "Pelto - [Check Update]";
inline constexpr const char* kRestartCaption = "Warnning";
inline constexpr const char* kRestartText = "The program will be restarted to apply a new version!";
inline constexpr const char* kPackageManagerText =
    "This copy of Pelto was installed by the system's package manager: updates come from it, "
    "so Pelto does not look for them itself.";
std::string DownloadQuestion(std::string_view versionText);
// The status line of a check that failed, from why it failed.
std::string FailureLine(std::string_view why);
// The status line of a check under way.
inline constexpr const char* kCheckingLine = "Looking for a newer version of Pelto...";
std::string DownloadingLine(std::string_view versionText, std::uint64_t received,
                            std::uint64_t total);

// One check, from the click to the restart or the end. A front end calls
// these in order and does what each answer says; a step out of order
// raises EInternalError.
class TUpdateCheck {
 public:
  enum class TState { Idle, FetchingVersion, Asking, FetchingPackage, Installing, Restarting };

  struct TSetup {
    TUpdateSource Source;
    TProgramVersion Own;
    std::string ProgramPath;  // the running executable
    // Whether this user may write into the program's folder.
    std::function<bool(const std::string& dir)> CanWrite;
    // Starts the restart script; by default detached, with this process's id.
    std::function<void(const std::string& script)> StartScript;
  };

  explicit TUpdateCheck(TSetup setup);

  TState State() const { return state_; }
  // A check runs: a second one does not start meanwhile.
  bool Running() const { return state_ != TState::Idle; }
  const TSetup& Setup() const { return setup_; }
  std::string ProgramDir() const;

  enum class TStart { AlreadyRunning, PackageManager, Fetch };
  // The click. Fetch: fetch VersionFileUrl(). PackageManager: tell the
  // user that updates come from the system (nothing is fetched).
  TStart Start();
  std::string VersionFileUrl() const;

  enum class TVerdict { UpToDate, Ask };
  // The version file's body. UpToDate ends the check; Ask: ask
  // DownloadQuestion(VersionText()). Raises ERefused (ending the check)
  // for a file that holds no version, or when no key was built in to
  // verify a package with.
  TVerdict VersionArrived(std::string_view body);
  const std::string& VersionText() const { return versionText_; }

  // The answer. True: fetch PackageUrl() and SignatureUrl().
  bool Answered(bool download);
  std::string PackageUrl() const;
  std::string SignatureUrl() const;

  // Both files are here: verify, unpack and write the new program as
  // PeltoNew beside the running one (UpdatePackage.h). Runs on a worker;
  // raises what they raise, ending the check with nothing installed.
  void Install(std::string_view package, std::string_view signature);
  // Writes the restart script and starts it detached for this process.
  // The caller quits then.
  void Restart();

  // Any failure: the check ends; the status line says why.
  std::string Failed(std::string_view why);
  // The check ended without failure (up to date, the answer No).
  void Finish() { state_ = TState::Idle; }

 private:
  void Expect(TState state) const;

  TSetup setup_;
  TState state_ = TState::Idle;
  std::string versionText_;
};

}  // namespace pelto
