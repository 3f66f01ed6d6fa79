/*
 * Holds the cached version either in memory or as a file path that is read the first time it is
 * needed. Version reads only the version field from that file, and SaveToFile writes the copy and
 * then defers rereading it from the written file.
 */
#include "engine/uPeltoCache.h"

#include "platform/Files.h"
#include "store/ByteStream.h"

namespace pelto {

TMyContaner& TPelto_Cache::Snapshot() {
  if (!deferred_.empty()) {
    // The deferred path is emptied before the read, so a later call does not read the file again.
    const std::string path = std::move(deferred_);
    deferred_.clear();
    snapshot_->LoadFromFile(path);
  }
  return *snapshot_;
}

std::int32_t TPelto_Cache::Version() {
  if (deferred_.empty()) return snapshot_->Version;
  const std::string head = platform::ReadFileRange(deferred_, kVersionOffset, 4);
  if (head.size() < 4) return Snapshot().Version;  // damaged: the full read says how
  ByteReader r(head, deferred_);
  return r.I32();
}

void TPelto_Cache::SaveToFile(const std::string& path) {
  Snapshot().SaveToFile(path);
  // An empty snapshot replaces the written one, so the next use reads the saved file.
  snapshot_ = std::make_unique<TMyContaner>();
  deferred_ = path;
}

void TPelto_Cache::LoadFromFile(const std::string& path) {
  deferred_.clear();
  snapshot_->LoadFromFile(path);
}

void TPelto_Cache::Assign(const TMyContaner& container) {
  deferred_.clear();
  snapshot_ = std::make_unique<TMyContaner>(container.Owner);
  container.AssignTo(*snapshot_);
  snapshot_->Version = container.Version;
}

}  // namespace pelto
