#pragma once
// What the last scans learnt of the working files: size, times and file
// identity with the digest of the content they had. A file whose size,
// last-write time, change time and identity are all as recorded, and that
// was already older than the scan that recorded it, has the recorded
// digest without being read again. The change time cannot be set back by
// any tool, so an edit that restores the last-write time is still seen.
//
// The cache lives in .Pelto/Stat.dat, belongs to this machine (identities
// and change times mean nothing elsewhere) and is never needed: a missing or
// damaged one is an empty one.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Time.h"
#include "store/Digest.h"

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
    bool operator==(const Entry&) const = default;
  };

  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  // The digest recorded for `name` when the file is as it was then and the
  // record can be trusted; none otherwise.
  const TDigest* Lookup(const std::string& name, const TFileObject& file) const;

  // Starts the entries of a scan that begins now.
  void BeginScan(FileTime now) { scanStart_ = now; }
  // Records what the scan found for a file it hashed or trusted.
  void Record(const std::string& name, const TFileObject& file, const TDigest& digest);
  // Whether the recorded entries differ from the loaded ones.
  bool Changed() const { return next_ != entries_; }
  // The scan's entries become the cache.
  void Commit();

 private:
  std::unordered_map<std::string, Entry> entries_, next_;
  FileTime written_ = 0;  // when the scan that recorded entries_ began
  FileTime scanStart_ = 0;
};

}  // namespace pelto
