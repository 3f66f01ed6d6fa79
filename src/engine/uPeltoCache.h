#pragma once
// The status cache: a full copy of the newest version with every content,
// so that a scan needs no older container (Cache.dat).

#include <cstdint>
#include <memory>
#include <string>

#include "../store/uMyFS.h"

namespace pelto {

class TPelto_Cache {
 public:
  TPelto_Cache() : snapshot_(std::make_unique<TMyContaner>()) {}

  // The copied version; a file read with LoadLater is read here, the first
  // time it is wanted (raising the reader's error when it is damaged).
  TMyContaner& Snapshot();
  TMyFileList& Files() { return Snapshot().Files; }
  // The version the cache copies, without reading more than its field.
  std::int32_t Version();

  void LoadFromFile(const std::string& path);
  // A clean scan needs nothing from the cache: it is read when first used.
  void LoadLater(const std::string& path) { deferred_ = path; }
  // Writes the snapshot, which is then read from the file written when
  // next wanted: a rebuilt copy refers to the contents where they lay (the
  // replaced cache, older versions), which can go now.
  void SaveToFile(const std::string& path);
  // Whether Cache.dat was cut short while it was read: what was read of it
  // may be zeros, and it counts as absent.
  bool Torn() const { return deferred_.empty() && snapshot_->Files.Torn(); }
  // A new snapshot holding copies of `container`'s records and contents,
  // with its version.
  void Assign(const TMyContaner& container);

 private:
  std::unique_ptr<TMyContaner> snapshot_;
  std::string deferred_;
};

}  // namespace pelto
