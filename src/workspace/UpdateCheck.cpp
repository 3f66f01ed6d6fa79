/*
 * Handles the update check without network or widgets: it parses and compares the version file,
 * picks the update source, builds the texts the user sees, and keeps the TUpdateCheck state
 * machine. A front end calls Start, VersionArrived, Answered, Install and Restart in that order.
 * Each step first checks the state left by the step before. Failed or Finish return the check to
 * Idle. The package work goes to the functions of UpdatePackage.h, which get the program's folder
 * and the source's key.
 */
#include "workspace/UpdateCheck.h"

#include <charconv>
#include <mutex>

#include "platform/Access.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "store/TextLines.h"
#include "workspace/UpdatePackage.h"

// Fixed by the build (CMake cache variables PELTO_UPDATE_URL and
// PELTO_UPDATE_PUBLIC_KEY).
#ifndef PELTO_UPDATE_URL
#define PELTO_UPDATE_URL ""
#endif
#ifndef PELTO_UPDATE_PUBLIC_KEY
#define PELTO_UPDATE_PUBLIC_KEY ""
#endif

namespace pelto {

namespace {

// A decimal number of 0 or more, alone; -1 otherwise.
int Number(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads a leading '-' into an int, so "-3" comes back as -3 and ParseVersionText
  // rejects it. "+3", " 3", "3x" and out-of-range values fail here and give -1.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
  return value;
}

// 32 bytes from 64 hex digits; empty for anything else.
std::string KeyFromHex(std::string_view hex) {
  // Each pair of digits becomes one byte, high digit first. Any other length, or a pair that is
  // not two hex digits, gives an empty key, which VersionArrived and VerifyPackageSignature refuse
  // by its size.
  if (hex.size() != 64) return {};
  std::string key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return {};
    key.push_back(static_cast<char>(value));
  }
  return key;
}

std::mutex gOverrideLock;
TUpdateSourceOverride& Override() {
  static TUpdateSourceOverride source;
  return source;
}

}  // namespace

std::optional<TRemoteVersion> ParseVersionText(std::string_view text) {
  const size_t first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  TRemoteVersion v;
  v.Major = Number(text.substr(0, first));
  v.Minor = Number(text.substr(first + 1, second - first - 1));
  v.Build = Number(text.substr(second + 1));
  if (v.Major < 0 || v.Minor < 0 || v.Build < 0) return std::nullopt;
  return v;
}

// The function moves to the next field only when the current one is equal. Remote 2.0.0 beats own
// 1.9.50, but remote 1.9.50 against own 1.9.50 is not newer.
bool IsNewer(const TRemoteVersion& remote, const TProgramVersion& own) {
  if (remote.Major != own.Major) return remote.Major > own.Major;
  if (remote.Minor != own.Minor) return remote.Minor > own.Minor;
  return remote.Build > own.Build;
}

TUpdateSource BuiltInUpdateSource() {
  TUpdateSource source;
  source.BaseUrl = platform::WithTrailingSeparator(PELTO_UPDATE_URL);
  source.PublicKey = KeyFromHex(PELTO_UPDATE_PUBLIC_KEY);
  return source;
}

void SetUpdateSourceOverride(TUpdateSourceOverride source) {
  std::lock_guard<std::mutex> g(gOverrideLock);
  Override() = std::move(source);
}

TUpdateSource CurrentUpdateSource() {
  TUpdateSourceOverride source;
  {
    std::lock_guard<std::mutex> g(gOverrideLock);
    // The override is copied under the lock and called after the lock is released, so the callback
    // may set a new override without deadlocking.
    source = Override();
  }
  if (source)
    if (std::optional<TUpdateSource> other = source()) return *other;
  return BuiltInUpdateSource();
}

std::string DownloadQuestion(std::string_view versionText) {
  return "Available new version " + std::string(versionText) + ", download?";
}

std::string FailureLine(std::string_view why) {
  return "The update check failed: " + std::string(why);
}

std::string DownloadingLine(std::string_view versionText, std::uint64_t received,
                            std::uint64_t total) {
  // received rounds down to whole MB and total rounds up, so 3,500,000 of 10,000,000 bytes reads
  // "3 of 10 MB". A total of 0 means the size is unknown.
  constexpr std::uint64_t kMb = 1 << 20;
  const std::string version(versionText);
  if (total == 0)
    return Format("Downloading Pelto %s: %llu MB", version.c_str(),
                  static_cast<unsigned long long>(received / kMb));
  return Format("Downloading Pelto %s: %llu of %llu MB", version.c_str(),
                static_cast<unsigned long long>(received / kMb),
                static_cast<unsigned long long>((total + kMb - 1) / kMb));
}

// The hooks a caller left empty are filled here, so later steps call them without checking. The
// restart script gets this process's id to wait on.
TUpdateCheck::TUpdateCheck(TSetup setup) : setup_(std::move(setup)) {
  if (!setup_.CanWrite) setup_.CanWrite = platform::IsDirectoryWritable;
  if (!setup_.StartScript)
    setup_.StartScript = [](const std::string& script) {
      platform::SpawnDetached({"/bin/sh", script, std::to_string(platform::ProcessId())});
    };
}

// The base name is cut off the path, so the result can take file names such as kNewProgramName
// appended directly.
std::string TUpdateCheck::ProgramDir() const {
  const std::string_view name = platform::BaseName(setup_.ProgramPath);
  return setup_.ProgramPath.substr(0, setup_.ProgramPath.size() - name.size());
}

void TUpdateCheck::Expect(TState state) const {
  if (state_ != state) throw EInternalError("The update check took its steps out of order");
}

TUpdateCheck::TStart TUpdateCheck::Start() {
  if (Running()) return TStart::AlreadyRunning;
  // An installed program is the package manager's to update.
  if (!setup_.CanWrite(ProgramDir())) return TStart::PackageManager;
  // Cleared so that VersionText() never shows an earlier check's version.
  versionText_.clear();
  state_ = TState::FetchingVersion;
  return TStart::Fetch;
}

std::string TUpdateCheck::VersionFileUrl() const {
  return setup_.Source.BaseUrl + kVersionFileName;
}
std::string TUpdateCheck::PackageUrl() const {
  return setup_.Source.BaseUrl + kPackageFileName;
}
std::string TUpdateCheck::SignatureUrl() const {
  return setup_.Source.BaseUrl + kSignatureFileName;
}

TUpdateCheck::TVerdict TUpdateCheck::VersionArrived(std::string_view body) {
  Expect(TState::FetchingVersion);
  const std::string_view text = TrimBlanks(body);
  const std::optional<TRemoteVersion> remote = ParseVersionText(text);
  if (!remote) {
    state_ = TState::Idle;
    throw ERefused("the server's version file holds no version");
  }
  // Kept before the comparison so that the refusal below and the question can name the version.
  versionText_ = std::string(text);
  if (!IsNewer(*remote, setup_.Own)) {
    state_ = TState::Idle;
    return TVerdict::UpToDate;
  }
  // Asking to download what could never be installed would waste the
  // user's time.
  if (setup_.Source.PublicKey.size() != 32) {
    state_ = TState::Idle;
    throw ERefused(
        Format("version %s is out, but this build of Pelto holds no key to verify "
               "its package with",
               versionText_.c_str()));
  }
  state_ = TState::Asking;
  return TVerdict::Ask;
}

bool TUpdateCheck::Answered(bool download) {
  Expect(TState::Asking);
  state_ = download ? TState::FetchingPackage : TState::Idle;
  return download;
}

void TUpdateCheck::Install(std::string_view package, std::string_view signature) {
  // The state stays FetchingPackage whether this returns or throws. The front end then calls
  // Restart, or Failed to go back to Idle.
  Expect(TState::FetchingPackage);
  VerifyPackageSignature(package, signature, setup_.Source.PublicKey);
  InstallUpdate(UnpackPackage(package), ProgramDir());
}

void TUpdateCheck::Restart() {
  Expect(TState::FetchingPackage);
  state_ = TState::Restarting;
  const std::string script = ProgramDir() + kRestartScriptName;
  try {
    platform::WriteFileAtomic(script, RestartScript(setup_.ProgramPath, setup_.Own));
    setup_.StartScript(script);
  } catch (...) {
    // Without its script the new program stays unused: take it away.
    state_ = TState::Idle;
    // Errors from removing are swallowed so that the rethrow passes on the original failure.
    try {
      platform::RemoveFile(ProgramDir() + kNewProgramName);
      platform::RemoveFile(script);
    } catch (const EPeltoError&) {
    }
    throw;
  }
}

std::string TUpdateCheck::Failed(std::string_view why) {
  state_ = TState::Idle;
  return FailureLine(why);
}

}  // namespace pelto
