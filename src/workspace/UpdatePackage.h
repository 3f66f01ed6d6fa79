#pragma once
// An update package: Pelto.zip with its detached Ed25519 signature
// Pelto.zip.sig made with the maker's key. Only a package whose signature
// verifies is opened; of the archive only the three known entries are
// read, each at most kMaxEntrySize, and they are written under names of
// this program's own into the program's folder, never under a name the
// archive gives. Then a shell script puts the new program in place once
// the running one has ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "UpdateCheck.h"

namespace pelto {

// The entries of the package that are used.
inline constexpr const char* kProgramEntry = "Pelto/pelto";
inline constexpr const char* kFileTypesEntry = "Pelto/FileTypes.list";
inline constexpr const char* kReadMeEntry = "Pelto/ReadMe.txt";
// The new program beside the running one until the restart renames it.
inline constexpr const char* kNewProgramName = "PeltoNew";
inline constexpr const char* kRestartScriptName = "pelto-update.sh";

// Raises ERefused unless `signature` (64 bytes) is the Ed25519 signature
// of `package` by `publicKey` (32 bytes).
void VerifyPackageSignature(std::string_view package, std::string_view signature,
                            std::string_view publicKey);

struct TUpdateFiles {
  std::string Program;
  std::optional<std::string> FileTypes;
  std::optional<std::string> ReadMe;
};

// The known entries of the archive. Raises EDamaged for what is no zip
// archive, or is truncated or damaged, for an entry whose name is absolute
// or holds "..", for a known entry larger than `maxEntrySize`, and for a
// package without a program or with an empty one.
TUpdateFiles UnpackPackage(std::string_view package, std::uint64_t maxEntrySize = kMaxEntrySize);

// Writes the new program as PeltoNew (executable), and FileTypes.list and
// ReadMe.txt, into `programDir` (ending with '/'). Each is written whole
// under a temporary name first; the old files are replaced only once every
// one is written, so a failure leaves the folder as it was.
void InstallUpdate(const TUpdateFiles& files, const std::string& programDir);

// The restart script for the program at `programPath`: given the id of the
// running program's process as its one argument, it waits until that
// process has ended (a minute at most; then it gives up, removing the new
// program), renames PeltoNew over the program, starts it with
// "/UpdatedFrom MAJOR.MINOR.BUILD", removes what is left of PeltoNew and
// removes itself.
std::string RestartScript(const std::string& programPath, const TProgramVersion& old);

}  // namespace pelto
