#pragma once
// The status cache: a full copy of the newest version with every content,
// so that a scan needs no older container (Cache.dat).

#include <memory>
#include <string>

#include "store/uMyFS.h"

namespace pelto {

class TPelto_Cache {
 public:
  TPelto_Cache() : Snapshot(std::make_unique<TMyContaner>()) {}

  std::unique_ptr<TMyContaner> Snapshot;
  TMyFileList& Files() { return Snapshot->Files; }

  void LoadFromFile(const std::string& path) { Snapshot->LoadFromFile(path); }
  void SaveToFile(const std::string& path) { Snapshot->SaveToFile(path); }
  // A new snapshot holding copies of `container`'s records and contents,
  // with its version.
  void Assign(const TMyContaner& container);
};

}  // namespace pelto
