#pragma once
// What the last scans learnt of the working files: size, times and file
// identity with the digest of the content they had, and the LinkVersion of
// the base record that content was found equal to (a record carrying that
// same digest). A file whose size, last-write time, change time and identity are all
// as recorded, and that was already older than the scan that recorded it,
// has the recorded digest without being read again; and when the base
// record it is compared with now is the one recorded, it is clean without
// even resolving that record's content. The change time cannot be set back
// by any tool, so an edit that restores the last-write time is still seen.
// A text whose digest differs from the content it was compared with also
// keeps whether their lines were the same, and that content's digest: a
// large file with a change, or with other line ends alone, is not read
// again and again only to learn the same answer.
//
// The cache lives in .Pelto/Stat.dat, belongs to this machine (identities
// and change times mean nothing elsewhere) and is never needed: a missing or
// damaged one is an empty one. It is read whole (a few megabytes for many
// thousands of files; read, not mapped, so that nobody can cut it short
// under a scan), entries sorted by name; a scan keeps what it recorded
// apart only where that differs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../platform/Time.h"
#include "../store/Content.h"
#include "../store/Digest.h"

namespace pelto {

class TFileObject;

class TPelto_StatCache {
 public:
  struct Entry {
    std::uint64_t Size = 0;
    FileTime LastWriteTime = 0;
    FileTime ChangeTime = 0;
    std::uint64_t Identity = 0;
    TDigest Digest{};
    // The LinkVersion of the base record the content was equal to, which
    // carried the same digest (0: none).
    std::int32_t BaseLink = 0;
    // Whether the lines were found the same as those of the content of
    // digest LinesWith (kNotCompared: never compared).
    enum : std::uint8_t { kNotCompared, kSameLines, kOtherLines } Lines = kNotCompared;
    TDigest LinesWith{};
    bool operator==(const Entry&) const = default;
  };

  struct Hit {
    const TDigest* Digest = nullptr;  // the file's digest; none when unknown
    bool BaseClean = false;           // equal to the base record asked about
    std::int64_t Position = -1;       // of the entry, for Keep
  };

  void LoadFromFile(const std::string& path);
  // Only a scan needs the cache: it is read when the next scan begins.
  void LoadLater(const std::string& path) { deferred_ = path; }
  // Reads a cache left for later now (nothing when there is none), for a
  // caller that would otherwise wait idle before the scan begins.
  void LoadDeferred();
  // Lets the entries go, to be read again when the next scan begins, when
  // they are the file's and this scan recorded every one of them again
  // unchanged (nothing to write). The digests Lookup pointed to go too.
  void LetGo();
  void SaveToFile(const std::string& path) const;

  // What is known of `name` when the file is as it was recorded and the
  // record can be trusted, compared with the base record (LinkVersion
  // `baseLink`, carried digest `baseDigest`; baseLink 0 for none). Safe from
  // several threads at once.
  // Names asked in about the cache's order pass `hint` (starting at 0):
  // the entry after the last one found is tried first.
  Hit Lookup(std::string_view name, const TFileObject& file, std::int32_t baseLink = 0,
             const TDigest& baseDigest = {}, std::size_t* hint = nullptr) const;

  // Starts the entries of a scan that begins now.
  void BeginScan(FileTime now);
  // Records what the scan found for a file it hashed or trusted, with the
  // LinkVersion of the base record it was found equal to (0: none), when
  // that record carries `digest`.
  // `linesWith`: the digest of a content the file's lines were compared
  // with, and `sameLines` the answer.
  void Record(std::string_view name, const TFileObject& file, const TDigest& digest,
              std::int32_t baseLink = 0, const TDigest* linesWith = nullptr,
              bool sameLines = false);
  // Whether the lines of the file whose digest Lookup gave as `digest` were
  // found the same as those of the content of digest `with`; none when not
  // compared with that content. Valid as long as `digest` is.
  std::optional<bool> SameLines(const TDigest* digest, const TDigest& with) const;
  // Records a file found as Lookup's entry at `position` says, with the
  // same base record.
  void Keep(std::int64_t position);
  // Whether the recorded entries differ from the loaded ones.
  bool Changed() const;
  // The scan's entries become the cache.
  void Commit();

 private:
  struct Loaded {
    std::string_view Name;
    Entry Value;
  };
  Loaded LoadedAt(std::size_t i) const;
  std::string_view NameAt(std::size_t i) const;
  // Position of a loaded entry; -1 when none.
  std::int64_t Find(std::string_view name, std::size_t* hint = nullptr) const;
  // Reads the entries of a file's bytes; false when they are not a cache.
  bool Parse(std::shared_ptr<const TBlob> file);

  std::shared_ptr<const TBlob> file_;
  std::vector<std::uint64_t> starts_;  // of the loaded entries, in the file
  // Open addressing over starts_ by name, built when first wanted.
  mutable std::mutex indexLock_;
  mutable std::vector<std::int32_t> index_;
  // Per loaded entry: recorded again unchanged by this scan.
  std::vector<char> kept_;
  std::size_t keptCount_ = 0;
  // What this scan recorded that the loaded entries do not hold.
  std::vector<std::pair<std::string, Entry>> fresh_;
  FileTime written_ = 0;  // when the scan that recorded the entries began
  FileTime scanStart_ = 0;
  std::string deferred_;
};

}  // namespace pelto
