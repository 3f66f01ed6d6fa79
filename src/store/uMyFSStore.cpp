#include "store/uMyFSStore.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/ByteStream.h"

namespace pelto {

TMyContaner& TMyContanerList::Add() {
  return OwningList<TMyContaner>::Add(std::make_unique<TMyContaner>(this));
}

TMyContaner* TMyContanerList::Previous(const TMyContaner& c) const {
  if (c.PrevVersion == 0) return nullptr;
  // Wide enough for any version a damaged file may claim.
  const std::int64_t start = std::min<std::int64_t>(std::int64_t{c.Version} - 1, Count() - 1);
  for (std::int64_t i = start; i >= 0; --i)
    if ((*this)[static_cast<int>(i)].Version == c.PrevVersion) return Items(static_cast<int>(i));
  return nullptr;
}

std::string TMyContaner::FileName() const {
  if (Version == 0 || !Owner) return {};
  return Owner->Engine->VersionFile(Version);
}

namespace {

// What is read of a container file to register it: its header, whole unless
// a long comment makes it longer.
constexpr std::size_t kHeaderProbe = 4096;

[[noreturn]] void RaiseWrongVersion(const std::string& path, std::int32_t held) {
  throw EDamaged(Format("Corrupted container \"%s\": it holds version %d", path.c_str(), held));
}

// The version a file of the canonical name ("12.dat") holds when it is not
// damaged; 0 for any other name.
std::int32_t CanonicalVersion(std::string_view name) {
  constexpr std::string_view kExtension = ".dat";
  if (!name.ends_with(kExtension)) return 0;
  const std::string_view digits = name.substr(0, name.size() - kExtension.size());
  std::int32_t version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (error != std::errc() || end != digits.data() + digits.size() || version < 1) return 0;
  return std::to_string(version) + std::string(kExtension) == name ? version : 0;
}

}  // namespace

TMyFS_Engine::TMyFS_Engine(std::string rootDir) : RootDir(std::move(rootDir)) {}

std::string TMyFS_Engine::ObjectsDir() const {
  return platform::WithTrailingSeparator(RootDir) + ".Pelto/Objects/";
}

std::string TMyFS_Engine::VersionFile(std::int32_t version) const {
  return ObjectsDir() + std::to_string(version) + ".dat";
}

void TMyFS_Engine::Load(std::span<const std::string> historyNames,
                        std::vector<std::string>* missing) {
  Containers.Clear();
  objects_.reset();
  const std::string dir = ObjectsDir();
  // A long history has a file for each version, and a status reads only
  // the newest and those its contents come from: the others are
  // registered by their names, from one listing of Objects, and their
  // headers read when asked for (HeaderOf, LoadedContainer, which refuse a
  // file holding another version as loading did).
  listing_.reset();
  try {
    listing_ = platform::ListNames(dir);
  } catch (const EFileError&) {
    // Objects cannot be listed: each file is read, as below.
  }
  const bool listed = listing_.has_value();
  std::unordered_set<std::string_view> present;
  if (listed) present = {listing_->begin(), listing_->end()};
  for (const std::string& name : historyNames) {
    if (const std::int32_t version = CanonicalVersion(name); version > 0 && listed) {
      if (!present.contains(name)) {
        if (missing) missing->push_back(name);
        continue;
      }
      Containers.Add().Version = version;
      continue;
    }
    const std::string path = platform::HostPath(dir, name);
    // The header alone: a version's records are read when it is used. (A
    // long history has a file for each version: whether one is there is
    // asked only when it cannot be read.)
    std::string head;
    try {
      head = Objects().ReadFileRange(path, 0, kHeaderProbe);
    } catch (const EFileError&) {
      if (platform::FileExists(path)) throw;
      if (missing) missing->push_back(name);
      continue;
    }
    if (head.size() < kVersionOffset + 4) ByteReader(head, path).Bytes(kVersionOffset + 4);
    const std::int32_t version = ByteReader(head.substr(kVersionOffset), path).I32();
    // Version N is read from and written to N.dat. A file that holds
    // another version is damaged: taken for that version, it would be
    // read as the wrong commit, and a commit could write over it.
    if (VersionFile(version) != path) RaiseWrongVersion(path, version);
    TMyContaner& c = Containers.Add();
    c.Version = version;
    c.LoadHeader(head, path);
  }
  Containers.Sort([](const TMyContaner& a, const TMyContaner& b) { return a.Version < b.Version; });
  if (TMyContaner* last = Containers.Last()) LoadContainer(*last);
}

void TMyFS_Engine::LoadContainer(TMyContaner& c) const {
  const std::int32_t version = c.Version;
  const std::string path = VersionFile(version);
  try {
    c.LoadFromFile(path);
  } catch (const EDamaged&) {
    // A file registered by its name may hold another version, which its
    // records then contradict: that is what is wrong with it.
    c.Version = version;
    const std::string head = platform::ReadFileRange(path, kVersionOffset, 4);
    if (head.size() == 4)
      if (const std::int32_t held = ByteReader(head, path).I32(); held != version)
        RaiseWrongVersion(path, held);
    throw;
  }
  if (c.Version == version) return;
  const std::int32_t held = c.Version;
  c.Files.Clear();
  c.Loaded = false;
  c.Version = version;
  RaiseWrongVersion(path, held);
}

void TMyFS_Engine::LinkToNext(TMyContaner& c, std::int32_t next) {
  constexpr std::uint64_t kFormatOffset = 9, kNextOffset = 21;
  const std::string path = VersionFile(c.Version);
  const auto info = platform::StatPath(path);
  const std::string head = info ? platform::ReadFileRange(path, kFormatOffset, 16) : std::string();
  bool inPlace = false;
  if (head.size() == 16 && info->Size > kNextOffset + 4) {
    ByteReader r(head, path);
    const std::int32_t format = r.I32(), version = r.I32(), previous = r.I32(), was = r.I32();
    inPlace = (format == 1 || format == 2) && version == c.Version && previous == c.PrevVersion &&
              was == c.NextVersion;
  }
  if (!inPlace) {
    const std::int32_t was = c.NextVersion;
    c.NextVersion = next;
    try {
      c.SaveToFile(path);
    } catch (...) {
      c.NextVersion = was;
      throw;
    }
    return;
  }
  std::string link;
  ByteWriter(link).I32(next);
  platform::AtomicFile out(path);
  out.CopyFrom(path, 0, kNextOffset);
  out.Write(link);
  out.CopyFrom(path, kNextOffset + 4, info->Size - kNextOffset - 4);
  out.Commit();
  c.NextVersion = next;
}

TMyContaner* TMyFS_Engine::HeaderOf(std::int32_t version) {
  TMyContaner* c = FindContainer(version);
  if (!c || c->HeaderRead) return c;
  // A header longer than the first bytes read: read until it ends.
  const std::string path = VersionFile(version);
  for (std::size_t probe = kHeaderProbe; !c->HeaderRead; probe *= 16) {
    const std::string head = Objects().ReadFileRange(path, 0, probe);
    if (head.size() < kVersionOffset + 4) return LoadedContainer(version);  // damaged: says how
    // Registered by its name: a file holding another version is refused,
    // as loading it whole refuses it.
    if (const std::int32_t held = ByteReader(head.substr(kVersionOffset), path).I32();
        held != version)
      RaiseWrongVersion(path, held);
    if (c->LoadHeader(head, path)) break;
    if (head.size() < probe) return LoadedContainer(version);  // damaged: says how
  }
  c->Version = version;
  return c;
}

const platform::FolderReader& TMyFS_Engine::Objects() {
  if (!objects_) objects_ = std::make_unique<platform::FolderReader>(ObjectsDir());
  return *objects_;
}

TMyContaner* TMyFS_Engine::FindContainer(std::int32_t version) const {
  // The list is in version order (loading sorts it, a commit appends the
  // next): found by halving, and by walking it should it not be.
  int lo = 0, hi = Containers.Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Containers[mid].Version < version)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < Containers.Count() && Containers[lo].Version == version) return Containers.Items(lo);
  for (TMyContaner& c : Containers)
    if (c.Version == version) return &c;
  return nullptr;
}

TMyContaner* TMyFS_Engine::LoadedContainer(std::int32_t version) {
  TMyContaner* c = FindContainer(version);
  if (c && !c->Loaded) LoadContainer(*c);
  return c;
}

std::int32_t TMyFS_Engine::NextVersion() const {
  if (Containers.Empty()) return 1;
  const std::int32_t last = Containers.Last()->Version;
  // A damaged or hostile store may claim any version; a commit must not
  // write a container that no history line can name.
  if (last < 0 || last == std::numeric_limits<std::int32_t>::max())
    throw EDamaged(Format("No version can follow version %d", last));
  return last + 1;
}

}  // namespace pelto
