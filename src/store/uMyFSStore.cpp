#include "store/uMyFSStore.h"

#include <algorithm>
#include <limits>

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

[[noreturn]] void RaiseWrongVersion(const std::string& path, std::int32_t held) {
  throw EDamaged(Format("Corrupted container \"%s\": it holds version %d", path.c_str(), held));
}

}  // namespace

TMyFS_Engine::TMyFS_Engine(std::string rootDir) : RootDir(std::move(rootDir)) {}

std::string TMyFS_Engine::ObjectsDir() const {
  return platform::WithTrailingSeparator(RootDir) + ".Pelto/Objects/";
}

std::string TMyFS_Engine::VersionFile(std::int32_t version) const {
  return ObjectsDir() + std::to_string(version) + ".dat";
}

void TMyFS_Engine::Load(std::span<const std::string> historyNames) {
  Containers.Clear();
  const std::string dir = ObjectsDir();
  for (const std::string& name : historyNames) {
    const std::string path = platform::HostPath(dir, name);
    if (!platform::FileExists(path)) continue;
    const std::string head = platform::ReadFileRange(path, kVersionOffset, 4);
    ByteReader r(head, path);
    const std::int32_t version = r.I32();
    // Version N is read from and written to N.dat. A file that holds
    // another version is damaged: taken for that version, it would be
    // read as the wrong commit, and a commit could write over it.
    if (VersionFile(version) != path) RaiseWrongVersion(path, version);
    Containers.Add().Version = version;
  }
  Containers.Sort([](const TMyContaner& a, const TMyContaner& b) { return a.Version < b.Version; });
  if (TMyContaner* last = Containers.Last()) LoadContainer(*last);
}

void TMyFS_Engine::LoadContainer(TMyContaner& c) const {
  const std::int32_t version = c.Version;
  const std::string path = VersionFile(version);
  c.LoadFromFile(path);
  if (c.Version == version) return;
  const std::int32_t held = c.Version;
  c.Files.Clear();
  c.Loaded = false;
  c.Version = version;
  RaiseWrongVersion(path, held);
}

TMyContaner* TMyFS_Engine::FindContainer(std::int32_t version) const {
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
