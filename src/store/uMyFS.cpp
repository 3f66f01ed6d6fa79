#include "store/uMyFS.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/uMyFileTypes.h"

namespace pelto {

// ---- TMyFile ---------------------------------------------------------------

void TMyFile::SetFileName(std::string&& name) {
  std::string upper = UpperCase(name);
  if (Owner) Owner->Renaming(this, upperName_, upper);
  fileName_ = std::move(name);
  upperName_ = std::move(upper);
}

void TMyFile::CalcDigest() {
  Digest = CalcSha256(Content.Bytes());
}

const TMyContaner* TMyFile::Container() const {
  return Owner ? Owner->Owner : nullptr;
}

bool TMyFile::IsText() const {
  return FileTypes().IsText(fileName_);
}

bool TMyFile::IsInherited() const {
  const TMyContaner* c = Container();
  return c && c->Version > LinkVersion;
}

void TMyFile::AssignTo(TMyFile& target) const {
  target.SetFileName(fileName_);
  target.LastWriteTime = LastWriteTime;
  target.CreationTime = CreationTime;
  target.LastAccessTime = LastAccessTime;
  target.Attributes = Attributes;
  target.Deleted = Deleted;
  target.Unfilled = Unfilled;
  target.Seen = Seen;
  target.Digest = Digest;
  target.LinkVersion = LinkVersion;
  target.Revision = Revision;
  target.ChangeKind = ChangeKind;
  target.HeaderPos = 0;
  target.DataOffset = 0;
  target.ForceContents = false;
}

void TMyFile::CopyAllTo(TMyFile& target) const {
  AssignTo(target);
  target.Content = Content;
  target.HeaderPos = HeaderPos;
  target.DataOffset = DataOffset;
  target.LinkedFileName = LinkedFileName;
  target.Renamed = Renamed;
  target.Compressed = Compressed;
  target.ForceContents = ForceContents;
}

// ---- TMyFileList -------------------------------------------------------------

TMyFile& TMyFileList::Add() {
  return Add(std::make_unique<TMyFile>());
}

TMyFile& TMyFileList::Add(std::unique_ptr<TMyFile> record) {
  record->Owner = this;
  appending_ = true;
  TMyFile& added = Base::Add(std::move(record));
  appending_ = false;
  // An earlier record of the same name stays first; a new record gets its
  // name (and its place in the index) right after this.
  if (indexValid_ && !added.UpperName().empty()) index_.emplace(added.UpperName(), &added);
  return added;
}

void TMyFileList::Renaming(TMyFile* record, const std::string& oldUpper,
                           const std::string& newUpper) {
  if (!indexValid_ || oldUpper == newUpper) return;
  auto old = oldUpper.empty() ? index_.end() : index_.find(oldUpper);
  // Which record of a repeated name comes first is only known by a walk.
  if ((old != index_.end() && old->second == record) || index_.count(newUpper)) {
    indexValid_ = false;
    return;
  }
  index_.emplace(newUpper, record);
}

TMyFile& TMyFileList::AddCopy(const TMyFile& file) {
  TMyFile& copy = Add();
  file.AssignTo(copy);
  return copy;
}

std::unique_ptr<TMyFile> TMyFileList::Extract(int index) {
  auto record = Base::Extract(index);
  record->Owner = nullptr;
  return record;
}

std::unique_ptr<TMyFile> TMyFileList::Extract(const TMyFile* record) {
  const int i = IndexOf(record);
  return i < 0 ? nullptr : Extract(i);
}

TMyFile* TMyFileList::Find(std::string_view name, int* position) const {
  const std::string upper = UpperCase(name);
  TMyFile* found = nullptr;
  if (Count() < 16) {
    for (TMyFile& f : *this)
      if (f.UpperName() == upper) {
        found = &f;
        break;
      }
  } else {
    if (!indexValid_) {
      index_.clear();
      index_.reserve(static_cast<size_t>(Count()));
      for (TMyFile& f : *this)
        if (!f.UpperName().empty()) index_.emplace(f.UpperName(), &f);
      indexValid_ = true;
    }
    if (auto it = index_.find(upper); it != index_.end()) found = it->second;
  }
  if (position) *position = found ? IndexOf(found) : -1;
  return found;
}

TMyFile& TMyFileList::FindOrAdd(std::string_view name) {
  if (TMyFile* f = Find(name)) return *f;
  TMyFile& f = Add();
  f.SetFileName(name);
  return f;
}

TMyFile* TMyFileList::FindRenamed(std::string_view name, bool deletedSide) const {
  const std::string upper = UpperCase(name);
  for (TMyFile& f : *this)
    if (f.Renamed && f.Deleted == deletedSide && f.UpperName() == upper) return &f;
  return nullptr;
}

void TMyFileList::Remove(std::string_view name) {
  if (Owner && Owner->Version >= 1) return;
  int pos = -1;
  if (Find(name, &pos)) Delete(pos);
}

// ---- TMyContaner -------------------------------------------------------------

std::unique_ptr<TMyContaner> TMyContaner::Clone() const {
  auto c = std::make_unique<TMyContaner>(Owner);
  AssignTo(*c);
  return c;
}

std::unique_ptr<TMyContaner> TMyContaner::Duplicate() const {
  auto c = std::make_unique<TMyContaner>(Owner);
  c->Date = Date;
  c->Version = Version;
  c->UserName = UserName;
  c->EMail = EMail;
  c->Comment = Comment;
  c->Loaded = Loaded;
  c->NextVersion = NextVersion;
  c->PrevVersion = PrevVersion;
  for (const TMyFile& f : Files) f.CopyAllTo(c->Files.Add());
  return c;
}

void TMyContaner::TakeFrom(TMyContaner& other) {
  Date = other.Date;
  Version = other.Version;
  UserName = std::move(other.UserName);
  EMail = std::move(other.EMail);
  Comment = std::move(other.Comment);
  Loaded = other.Loaded;
  NextVersion = other.NextVersion;
  PrevVersion = other.PrevVersion;
  Files.Clear();
  Files.Reserve(other.Files.Count());
  for (auto& record : other.Files.ExtractAll()) Files.Add(std::move(record));
}

void TMyContaner::AssignTo(TMyContaner& target) const {
  target.Files.Clear();
  for (const TMyFile& f : Files) {
    TMyFile& copy = target.Files.AddCopy(f);
    copy.Content = f.Content;
  }
}

void TMyContaner::SortFiles() {
  Files.Sort([](const TMyFile& a, const TMyFile& b) {
    return CompareOrdinal(a.UpperName(), b.UpperName()) < 0;
  });
}

void TMyContaner::SaveToFile(const std::string& path, TProgress& progress) {
  platform::AtomicFile file(path);
  SaveTo([&](std::string_view piece) { file.Write(piece); }, progress);
  file.Commit();
}

void TMyContaner::LoadFromFile(const std::string& path) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = platform::ReadFile(path);
  blob->Origin = path;
  LoadFromBlob(std::move(blob));
}

}  // namespace pelto
