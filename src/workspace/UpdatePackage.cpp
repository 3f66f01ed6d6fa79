/*
 * Turns a downloaded update into files on disk. First it checks the Ed25519 signature with
 * OpenSSL. Next it opens the zip archive from memory with libzip, refusing it if any entry name
 * points outside its folder, and reads only the three known entries, each within a size limit. The
 * files are written aside through platform::AtomicFile and committed with the new program first.
 * RestartScript writes the shell script that later moves that program over the running one.
 */
#include "workspace/UpdatePackage.h"

#include <openssl/evp.h>
#include <zip.h>

#include <memory>
#include <vector>

#include "platform/Access.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace pelto {

namespace {

// These are the sizes of a raw Ed25519 public key and signature.
constexpr size_t kKeySize = 32;
constexpr size_t kSignatureSize = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only from a buffer.
struct ZipClose {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

EDamaged ArchiveError(const std::string& why) {
  return EDamaged("the package is not a sound archive: " + why);
}

// An entry's name as the archive holds it, refused when writing it would
// lead anywhere but below a folder: absolute, a drive, or a ".." part.
// (A folder's entry ends with '/'.)
void CheckEntryName(std::string_view name) {
  std::string_view path = name;
  // A folder entry such as "Pelto/" is checked as "Pelto", so the trailing slash does not count
  // against it.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (!platform::IsSafeRelativeName(path))
    throw ArchiveError(Format("it holds the entry \"%.*s\", which names a place outside its folder",
                              static_cast<int>(name.size()), name.data()));
}

std::string ReadEntry(zip_t* archive, zip_int64_t index, const char* name,
                      std::uint64_t maxEntrySize) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    throw ArchiveError(Format("the size of %s is unknown", name));
  // The size is refused before any memory is allocated, so a claimed huge entry never reaches the
  // buffer.
  if (st.size > maxEntrySize)
    throw ArchiveError(Format("%s is larger than %llu MB", name,
                              static_cast<unsigned long long>(maxEntrySize >> 20)));
  std::unique_ptr<zip_file_t, ZipFileClose> file(
      zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) throw ArchiveError(Format("%s cannot be opened: %s", name, zip_strerror(archive)));
  std::string data(static_cast<size_t>(st.size), '\0');
  size_t got = 0;
  // One byte more than the archive says shows an entry that is longer; the
  // read that finds the end checks the entry's checksum.
  char extra = 0;
  for (;;) {
    // After the declared bytes, the loop reads at most one more byte into extra. For a 5-byte
    // entry, reads give 5, then 0 at the end; a further byte instead means the entry is longer.
    char* into = got < data.size() ? data.data() + got : &extra;
    const zip_uint64_t room = got < data.size() ? data.size() - got : 1;
    const zip_int64_t n = zip_fread(file.get(), into, room);
    if (n < 0)
      throw ArchiveError(Format("%s cannot be read: %s", name, zip_file_strerror(file.get())));
    if (n == 0) break;
    if (got >= data.size()) throw ArchiveError(Format("%s is longer than it says", name));
    got += static_cast<size_t>(n);
  }
  if (got != data.size()) throw ArchiveError(Format("%s is shorter than it says", name));
  return data;
}

}  // namespace

void VerifyPackageSignature(std::string_view package, std::string_view signature,
                            std::string_view publicKey) {
  // The key and signature lengths are checked before OpenSSL is used, so an empty built-in key
  // gives its own message.
  if (publicKey.size() != kKeySize)
    throw ERefused("this build of Pelto holds no key to verify the package with");
  if (signature.empty())
    throw ERefused(Format("the package has no signature (%s)", kSignatureFileName));
  if (signature.size() != kSignatureSize)
    throw ERefused(Format("%s is no signature", kSignatureFileName));
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
      publicKey.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest, so the digest argument is null and the check is one
  // EVP_DigestVerify call over the whole package.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw EInternalError("The signature check could not be set up");
  const int verdict = EVP_DigestVerify(
      ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(package.data()), package.size());
  // Both 0 (a bad signature) and a negative result (an error) are refused.
  if (verdict != 1)
    throw ERefused(
        "the package's signature does not verify: it was not made by Pelto's "
        "maker, or the package was changed");
}

TUpdateFiles UnpackPackage(std::string_view package, std::uint64_t maxEntrySize) {
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0 the source neither copies nor frees the package, so `package` must outlive the
  // archive. The entries read are copied into strings before returning.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    throw std::bad_alloc();
  }
  std::unique_ptr<zip_t, ZipClose> archive(
      zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    // When zip_open_from_source fails, the source stays the caller's to free.
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ArchiveError(why);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // Every entry name is checked, not only the three that are read, so one bad name refuses the
  // whole archive.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) throw ArchiveError(zip_strerror(archive.get()));
    CheckEntryName(name);
  }

  const auto read = [&](const char* name) -> std::optional<std::string> {
    const zip_int64_t index = zip_name_locate(archive.get(), name, ZIP_FL_ENC_RAW);
    // A missing entry gives nullopt; only the program is required below.
    if (index < 0) return std::nullopt;
    return ReadEntry(archive.get(), index, name, maxEntrySize);
  };
  TUpdateFiles files;
  std::optional<std::string> program = read(kProgramEntry);
  if (!program || program->empty())
    throw ArchiveError(Format("it holds no program (%s)", kProgramEntry));
  files.Program = std::move(*program);
  files.FileTypes = read(kFileTypesEntry);
  files.ReadMe = read(kReadMeEntry);
  return files;
}

void InstallUpdate(const TUpdateFiles& files, const std::string& programDir) {
  // Data points into `files`, which must outlive this call.
  struct Pending {
    std::string Path;
    const std::string* Data;
  };
  // The program comes first, because the commits below rely on that order.
  std::vector<Pending> pending{{programDir + kNewProgramName, &files.Program}};
  if (files.FileTypes) pending.push_back({programDir + "FileTypes.list", &*files.FileTypes});
  if (files.ReadMe) pending.push_back({programDir + "ReadMe.txt", &*files.ReadMe});

  // What is in the way of a file (a folder, say) is found before anything
  // is written, not half way through the renames.
  for (const Pending& p : pending)
    if (platform::PathExists(p.Path) && !platform::FileExists(p.Path))
      throw EFileError(
          Format("Cannot write file \"%s\". Something else of that name is there", p.Path.c_str()));
  // Everything written aside first; an AtomicFile not committed leaves
  // nothing behind.
  std::vector<std::unique_ptr<platform::AtomicFile>> written;
  for (const Pending& p : pending) {
    written.push_back(std::make_unique<platform::AtomicFile>(p.Path));
    written.back()->Write(*p.Data);
  }
  // The new program first: until the restart it replaces nothing. Should
  // a later rename fail, it goes again.
  written.front()->Commit();
  try {
    platform::SetExecutable(pending.front().Path);
    for (size_t i = 1; i < written.size(); ++i) written[i]->Commit();
  } catch (...) {
    try {
      // If marking it executable or a later commit fails, PeltoNew is removed again. Errors from
      // that removal are swallowed so that the original failure is rethrown.
      platform::RemoveFile(pending.front().Path);
    } catch (const EPeltoError&) {
    }
    throw;
  }
}

std::string RestartScript(const std::string& programPath, const TProgramVersion& old) {
  const std::string dir(
      programPath.substr(0, programPath.size() - platform::BaseName(programPath).size()));
  // The release number is left out, matching the three numbers the version file uses.
  const std::string from = Format("%d.%d.%d", old.Major, old.Minor, old.Build);
  // ShellQuote keeps paths with spaces or quotes as one word. The wait loop runs at most 600 times
  // at 0.1 s each, about a minute, and kill -0 only tests whether the process exists. If mv fails,
  // nothing is started, and the cleanup lines still run.
  return "#!/bin/sh\n"
         "# Written by Pelto: puts an update in place once the running program has ended.\n"
         "# Its argument is that program's process id.\n"
         "old=$1\n"
         "program=" +
         platform::ShellQuote(programPath) +
         "\n"
         "new=" +
         platform::ShellQuote(dir + kNewProgramName) +
         "\n"
         "script=" +
         platform::ShellQuote(dir + kRestartScriptName) +
         "\n"
         "# 1. Wait until the old program has ended; after a minute, give up.\n"
         "tries=0\n"
         "while kill -0 \"$old\" 2>/dev/null; do\n"
         "  tries=$((tries + 1))\n"
         "  if [ \"$tries\" -gt 600 ]; then rm -f \"$new\" \"$script\"; exit 1; fi\n"
         "  sleep 0.1\n"
         "done\n"
         "# 2. The new program in place, by a rename: the old one stays whole until then.\n"
         "if mv -f \"$new\" \"$program\"; then\n"
         "  # 3. Start it.\n"
         "  \"$program\" /UpdatedFrom " +
         from +
         " </dev/null >/dev/null 2>&1 &\n"
         "fi\n"
         "# 4. Clean up: what is left of the new program, and this script.\n"
         "rm -f \"$new\"\n"
         "rm -f \"$script\"\n";
}

}  // namespace pelto
