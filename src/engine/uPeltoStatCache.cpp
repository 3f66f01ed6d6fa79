#include "engine/uPeltoStatCache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/ByteStream.h"
#include "store/uMyFileObjects.h"

namespace pelto {

namespace {

static_assert(std::endian::native == std::endian::little, "entries are read as stored");
constexpr std::string_view kMagic = "PeltoStat";
// Format 4 adds the lines' verdicts to what format 3 holds.
constexpr std::int32_t kFormat = 4;
constexpr std::int32_t kFormatWithoutLines = 3;
// A name, then the fixed part of an entry. A negative base link (format 4)
// stands for a verdict on the lines, followed by the digest it is about.
constexpr std::size_t kFixedBytes = 4 * 8 + 32 + 4;
constexpr std::size_t kLinesBytes = 32;
constexpr std::int32_t kSameLinesLink = -1;
constexpr std::int32_t kOtherLinesLink = -2;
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

std::uint64_t Hash(std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 1099511628211ULL;
  }
  return h ^ (h >> 29);
}

void WriteEntry(ByteWriter& w, std::string_view name, const TPelto_StatCache::Entry& e) {
  w.String(name);
  w.U64(e.Size);
  w.U64(e.LastWriteTime);
  w.U64(e.ChangeTime);
  w.U64(e.Identity);
  w.Raw(std::string_view(reinterpret_cast<const char*>(e.Digest.data()), e.Digest.size()));
  if (e.Lines == TPelto_StatCache::Entry::kNotCompared) {
    w.I32(e.BaseLink);
    return;
  }
  w.I32(e.Lines == TPelto_StatCache::Entry::kSameLines ? kSameLinesLink : kOtherLinesLink);
  w.Raw(std::string_view(reinterpret_cast<const char*>(e.LinesWith.data()), e.LinesWith.size()));
}

}  // namespace

bool TPelto_StatCache::Parse(std::shared_ptr<const TBlob> file) {
  ByteReader r(file->Bytes(), file->Origin);
  if (r.String() != kMagic) return false;
  if (const std::int32_t format = r.I32(); format != kFormat && format != kFormatWithoutLines)
    return false;
  const FileTime written = r.U64();
  const std::int32_t count = r.I32();
  if (count < 0 || static_cast<std::size_t>(count) > r.Remaining() / (4 + kFixedBytes))
    return false;
  std::vector<std::uint64_t> starts;
  starts.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    starts.push_back(r.Position());
    const std::int32_t n = r.I32();
    const std::string_view fixed = r.Bytes((n > 0 ? static_cast<std::size_t>(n) : 0) + kFixedBytes);
    std::int32_t link;
    std::memcpy(&link, fixed.data() + fixed.size() - 4, 4);
    if (link < 0) r.Bytes(kLinesBytes);
  }
  file_ = std::move(file);
  starts_ = std::move(starts);
  written_ = written;
  {
    const std::lock_guard<std::mutex> lock(indexLock_);
    index_.clear();
  }
  kept_.assign(starts_.size(), 0);
  keptCount_ = 0;
  fresh_.clear();
  return true;
}

void TPelto_StatCache::LoadDeferred() {
  if (!deferred_.empty()) LoadFromFile(std::string(deferred_));
}

void TPelto_StatCache::BeginScan(FileTime now) {
  LoadDeferred();
  scanStart_ = now;
}

void TPelto_StatCache::LetGo() {
  if (!file_ || file_->Origin.empty() || Changed()) return;
  std::string path = file_->Origin;
  // Emptied with their storage.
  file_.reset();
  starts_ = decltype(starts_)();
  {
    const std::lock_guard<std::mutex> lock(indexLock_);
    index_ = decltype(index_)();
  }
  kept_ = decltype(kept_)();
  keptCount_ = 0;
  written_ = 0;
  deferred_ = std::move(path);
}

void TPelto_StatCache::LoadFromFile(const std::string& path) {
  deferred_.clear();
  file_.reset();
  starts_.clear();
  index_.clear();
  kept_.clear();
  keptCount_ = 0;
  fresh_.clear();
  written_ = 0;
  if (!platform::FileExists(path)) return;
  try {
    auto blob = std::make_shared<TBlob>();
    blob->Origin = path;
    // Read, not mapped: another program cutting it short while a scan
    // reads it leaves the scan with the cache as it was read, or none.
    blob->Data = platform::ReadFile(path);
    if (!Parse(std::move(blob))) {
      file_.reset();
      starts_.clear();
      index_.clear();
      kept_.clear();
      written_ = 0;
    }
  } catch (const EPeltoError&) {
    // Damaged: as good as none.
    file_.reset();
    starts_.clear();
    index_.clear();
    kept_.clear();
    written_ = 0;
  }
}

// Entries were checked to lie inside the file when it was read.
TPelto_StatCache::Loaded TPelto_StatCache::LoadedAt(std::size_t i) const {
  const char* p = file_->Bytes().data() + starts_[i];
  std::int32_t n;
  std::memcpy(&n, p, 4);
  Loaded l;
  l.Name = n > 0 ? std::string_view(p + 4, static_cast<std::size_t>(n)) : std::string_view();
  p += 4 + l.Name.size();
  Entry& e = l.Value;
  std::memcpy(&e.Size, p, 8);
  std::memcpy(&e.LastWriteTime, p + 8, 8);
  std::memcpy(&e.ChangeTime, p + 16, 8);
  std::memcpy(&e.Identity, p + 24, 8);
  std::memcpy(e.Digest.data(), p + 32, 32);
  std::memcpy(&e.BaseLink, p + 64, 4);
  if (e.BaseLink < 0) {
    e.Lines = e.BaseLink == kSameLinesLink ? Entry::kSameLines : Entry::kOtherLines;
    e.BaseLink = 0;
    std::memcpy(e.LinesWith.data(), p + 68, kLinesBytes);
  }
  return l;
}

std::string_view TPelto_StatCache::NameAt(std::size_t i) const {
  const char* p = file_->Bytes().data() + starts_[i];
  std::int32_t n;
  std::memcpy(&n, p, 4);
  return n > 0 ? std::string_view(p + 4, static_cast<std::size_t>(n)) : std::string_view();
}

std::int64_t TPelto_StatCache::Find(std::string_view name, std::size_t* hint) const {
  if (hint) {
    const std::size_t next = *hint;
    std::int64_t at = -1;
    if (next < starts_.size() && NameAt(next) == name) {
      at = static_cast<std::int64_t>(next);
    } else {
      // Entries are written sorted by name: found where they would be,
      // without building the index (which a damaged file still needs).
      std::size_t lo = 0, hi = starts_.size();
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (NameAt(mid) < name)
          lo = mid + 1;
        else
          hi = mid;
      }
      at = lo < starts_.size() && NameAt(lo) == name ? static_cast<std::int64_t>(lo) : Find(name);
    }
    if (at >= 0) *hint = static_cast<std::size_t>(at) + 1;
    return at;
  }
  if (starts_.empty()) return -1;
  {
    // Built when first wanted: a scan in the cache's order rarely does.
    const std::lock_guard<std::mutex> lock(indexLock_);
    if (index_.empty()) {
      std::size_t capacity = 16;
      while (capacity < starts_.size() * 2) capacity *= 2;
      index_.assign(capacity, -1);
      const std::size_t mask = capacity - 1;
      for (std::size_t i = 0; i < starts_.size(); ++i) {
        std::size_t j = Hash(NameAt(i)) & mask;
        while (index_[j] >= 0) j = (j + 1) & mask;
        index_[j] = static_cast<std::int32_t>(i);
      }
    }
  }
  const std::size_t mask = index_.size() - 1;
  for (std::size_t j = Hash(name) & mask;; j = (j + 1) & mask) {
    const std::int32_t at = index_[j];
    if (at < 0) return -1;
    if (NameAt(static_cast<std::size_t>(at)) == name) return at;
  }
}

void TPelto_StatCache::SaveToFile(const std::string& path) const {
  platform::WriteFileAtomic(path, file_ ? file_->Bytes() : std::string_view());
}

TPelto_StatCache::Hit TPelto_StatCache::Lookup(std::string_view name, const TFileObject& file,
                                               std::int32_t baseLink, const TDigest& baseDigest,
                                               std::size_t* hint) const {
  Hit hit;
  const std::int64_t at = Find(name, hint);
  if (at < 0) return hit;
  const std::uint64_t start = starts_[static_cast<std::size_t>(at)];
  const Loaded l = LoadedAt(static_cast<std::size_t>(at));
  const Entry& e = l.Value;
  Entry now = EntryOf(file);
  if (now.Size != e.Size || now.LastWriteTime != e.LastWriteTime ||
      now.ChangeTime != e.ChangeTime || now.Identity != e.Identity)
    return hit;
  if (e.LastWriteTime + kRacyTicks > written_ || e.ChangeTime + kRacyTicks > written_) return hit;
  // The digest, in place in the file's bytes.
  hit.Digest =
      reinterpret_cast<const TDigest*>(file_->Bytes().data() + start + 4 + l.Name.size() + 4 * 8);
  // Equal to a record of that LinkVersion carrying its digest: the same.
  hit.BaseClean = baseLink != 0 && e.BaseLink == baseLink && e.Digest == baseDigest;
  hit.Position = at;
  return hit;
}

std::optional<bool> TPelto_StatCache::SameLines(const TDigest* digest, const TDigest& with) const {
  // The base link and the verdict's digest follow the digest in the file.
  const char* p = reinterpret_cast<const char*>(digest);
  std::int32_t link;
  std::memcpy(&link, p + 32, 4);
  if (link >= 0 || std::memcmp(p + 36, with.data(), kLinesBytes) != 0) return std::nullopt;
  return link == kSameLinesLink;
}

void TPelto_StatCache::Record(std::string_view name, const TFileObject& file, const TDigest& digest,
                              std::int32_t baseLink, const TDigest* linesWith, bool sameLines) {
  Entry e = EntryOf(file);
  e.Digest = digest;
  e.BaseLink = baseLink;
  // Equal to a base record: nothing to compare.
  if (linesWith && baseLink == 0) {
    e.Lines = sameLines ? Entry::kSameLines : Entry::kOtherLines;
    e.LinesWith = *linesWith;
  }
  // A file too young to be trusted later is not worth keeping.
  if (e.LastWriteTime + kRacyTicks > scanStart_ || e.ChangeTime + kRacyTicks > scanStart_) return;
  const std::int64_t at = Find(name);
  if (at >= 0 && LoadedAt(static_cast<std::size_t>(at)).Value == e) {
    Keep(at);
    return;
  }
  fresh_.emplace_back(std::string(name), e);
}

void TPelto_StatCache::Keep(std::int64_t position) {
  auto& kept = kept_[static_cast<std::size_t>(position)];
  if (!kept) {
    kept = 1;
    ++keptCount_;
  }
}

bool TPelto_StatCache::Changed() const {
  return !fresh_.empty() || keptCount_ != starts_.size();
}

void TPelto_StatCache::Commit() {
  if (!Changed()) {
    kept_.assign(starts_.size(), 0);
    keptCount_ = 0;
    return;
  }
  // The entries kept and the fresh ones, by name; every one was recorded
  // from a file older than this scan.
  std::vector<std::pair<std::string_view, Entry>> all;
  all.reserve(keptCount_ + fresh_.size());
  for (std::size_t i = 0; i < starts_.size(); ++i)
    if (kept_[i]) {
      const Loaded l = LoadedAt(i);
      all.emplace_back(l.Name, l.Value);
    }
  for (const auto& [name, e] : fresh_) all.emplace_back(name, e);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto blob = std::make_shared<TBlob>();
  ByteWriter w(blob->Data);
  w.String(kMagic);
  w.I32(kFormat);
  w.U64(scanStart_);
  w.I32(static_cast<std::int32_t>(all.size()));
  for (const auto& [name, e] : all) WriteEntry(w, name, e);
  all.clear();
  Parse(std::move(blob));
}

}  // namespace pelto
