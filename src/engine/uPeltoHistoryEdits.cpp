// Rewrites of a committed version: revert one record to the version before,
// remove a record, edit the commit's comment, author and date. Each builds
// the changed version in a copy, writes it, and only then changes the
// version in memory, so that a failure leaves both as they were.

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"

namespace pelto {

namespace {

// Applies `change` to a copy of `container`, writes the copy as the
// version's file, and only then applies it to `container` itself, whose
// records stay the objects they were (a window may hold them).
template <class Change>
void Rewrite(TMyContaner& container, Change change) {
  auto changed = container.Duplicate();
  change(*changed);
  changed->SaveToFile(container.FileName());
  change(container);
}

// Later versions that inherit the record's content would lose it: the
// rewrite is refused, naming the first of them.
void RefuseWhenInherited(TMyFS_Engine& store, const TMyContaner& container, const TMyFile& file,
                         const char* what) {
  if (file.Deleted || file.LinkVersion != container.Version) return;
  for (TMyContaner& later : store.Containers) {
    if (later.Version <= container.Version) continue;
    TMyContaner* c = store.LoadedContainer(later.Version);
    const TMyFile* r = c ? c->Files.Find(file.FileName()) : nullptr;
    if (r && !r->Deleted && r->LinkVersion == container.Version)
      throw ERefused(Format("Cannot %s '%s' in version %d: version %d still uses that content",
                            what, file.FileName().c_str(), container.Version, later.Version));
  }
}

int PositionOf(const TMyContaner& container, const TMyFile& file) {
  const int pos = container.Files.IndexOf(&file);
  if (pos < 0)
    throw EInternalError(
        Format("Record '%s' is not in version %d", file.FileName().c_str(), container.Version));
  return pos;
}

}  // namespace

void TPelto_Engine::RebuildCacheAfterEdit() {
  try {
    RebuildCache();
  } catch (const EPeltoError&) {
    // The version is rewritten; a cache that could not follow answers for
    // other files still, and a record it holds with another digest is
    // looked up in the store instead.
  }
}

bool TPelto_Engine::RevertRecord(TMyContaner& container, TMyFile& file) {
  if (container.Files.IndexOf(&file) < 0) return false;
  RequireIntactHistory();
  WriteLock lock(*this);
  const int pos = PositionOf(container, file);
  const TMyFile* previous = FindPreviousRecord(file);
  if (!previous) {
    // Without an earlier record only a committed deletion can go: the
    // version then simply does not hold the name.
    if (file.Revision != 0) return false;
    ForgetStatCache();
    Rewrite(container, [pos](TMyContaner& c) { c.Files.Delete(pos); });
  } else {
    RefuseWhenInherited(*Store, container, file, "revert");
    // The record now inherits the earlier content, and says so with that
    // content's digest: a status decided by digests must see the change.
    ForgetStatCache();
    Rewrite(container, [pos, previous](TMyContaner& c) {
      TMyFile& r = c.Files[pos];
      r.Content.Clear();
      r.Revision = previous->Revision;
      r.LinkVersion = previous->LinkVersion;
      r.Digest = previous->Digest;
      r.Deleted = previous->Deleted;
      r.ChangeKind = ckCarried;
    });
  }
  Remember(container.FileName());
  RebuildCacheAfterEdit();
  return true;
}

void TPelto_Engine::RemoveRecord(TMyContaner& container, TMyFile& file) {
  if (container.Files.IndexOf(&file) < 0) return;
  RequireIntactHistory();
  WriteLock lock(*this);
  const int pos = PositionOf(container, file);
  RefuseWhenInherited(*Store, container, file, "remove");
  ForgetStatCache();
  Rewrite(container, [pos](TMyContaner& c) { c.Files.Delete(pos); });
  Remember(container.FileName());
  RebuildCacheAfterEdit();
}

void TPelto_Engine::EditCommit(TMyContaner& container, std::string_view comment,
                               std::string_view userName, std::string_view eMail, FileTime date) {
  RequireIntactHistory();
  WriteLock lock(*this);
  Rewrite(container, [&](TMyContaner& c) {
    c.Comment = std::string(comment);
    c.UserName = std::string(userName);
    c.EMail = std::string(eMail);
    c.Date = date;
  });
  Remember(container.FileName());
}

}  // namespace pelto
