#include "engine/uPeltoStatCache.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/ByteStream.h"
#include "store/uMyFileObjects.h"

namespace pelto {

namespace {

constexpr std::string_view kMagic = "PeltoStat";
constexpr std::int32_t kFormat = 1;
// File times are taken from a coarse clock: a file changed in the same
// tick as the scan could keep its times. Only files at least this much
// older than the scan are trusted.
constexpr FileTime kRacyTicks = 2ULL * 10000000ULL;

TPelto_StatCache::Entry EntryOf(const TFileObject& file) {
  TPelto_StatCache::Entry e;
  e.Size = file.Size;
  e.LastWriteTime = file.LastWriteTime;
  e.ChangeTime = file.ChangeTime;
  e.Identity = file.Identity;
  return e;
}

}  // namespace

void TPelto_StatCache::LoadFromFile(const std::string& path) {
  entries_.clear();
  written_ = 0;
  if (!platform::FileExists(path)) return;
  try {
    const std::string data = platform::ReadFile(path);
    ByteReader r(data, path);
    if (r.String() != kMagic || r.I32() != kFormat) return;
    const FileTime written = r.U64();
    const std::int32_t count = r.I32();
    std::unordered_map<std::string, Entry> entries;
    for (std::int32_t i = 0; i < count; ++i) {
      std::string name = r.String();
      Entry e;
      e.Size = r.U64();
      e.LastWriteTime = r.U64();
      e.ChangeTime = r.U64();
      e.Identity = r.U64();
      const auto digest = r.Bytes(e.Digest.size());
      std::copy(digest.begin(), digest.end(), reinterpret_cast<char*>(e.Digest.data()));
      entries.emplace(std::move(name), e);
    }
    entries_ = std::move(entries);
    written_ = written;
  } catch (const EPeltoError&) {
    // Damaged: as good as none.
  }
}

void TPelto_StatCache::SaveToFile(const std::string& path) const {
  std::string out;
  ByteWriter w(out);
  w.String(kMagic);
  w.I32(kFormat);
  w.U64(written_);
  w.I32(static_cast<std::int32_t>(entries_.size()));
  for (const auto& [name, e] : entries_) {
    w.String(name);
    w.U64(e.Size);
    w.U64(e.LastWriteTime);
    w.U64(e.ChangeTime);
    w.U64(e.Identity);
    w.Raw(std::string_view(reinterpret_cast<const char*>(e.Digest.data()), e.Digest.size()));
  }
  platform::WriteFileAtomic(path, out);
}

const TDigest* TPelto_StatCache::Lookup(const std::string& name, const TFileObject& file) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return nullptr;
  const Entry& e = it->second;
  Entry now = EntryOf(file);
  now.Digest = e.Digest;
  if (!(now == e)) return nullptr;
  if (e.LastWriteTime + kRacyTicks > written_ || e.ChangeTime + kRacyTicks > written_)
    return nullptr;
  return &e.Digest;
}

void TPelto_StatCache::Record(const std::string& name, const TFileObject& file,
                              const TDigest& digest) {
  Entry e = EntryOf(file);
  e.Digest = digest;
  // A file too young to be trusted later is not worth keeping.
  if (e.LastWriteTime + kRacyTicks > scanStart_ || e.ChangeTime + kRacyTicks > scanStart_) return;
  next_[name] = e;
}

void TPelto_StatCache::Commit() {
  // Every entry, old or new, was recorded from a file older than this scan.
  if (Changed()) written_ = scanStart_;
  entries_ = std::move(next_);
  next_.clear();
}

}  // namespace pelto
