// Commit and change of the last commit.

#include <set>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/Parallel.h"

namespace pelto {

namespace {

constexpr const char* kDefaultUserName = "Torvanel";
constexpr const char* kDefaultEMail = "noreply@pelto.dev";

// Digests of every record the container holds, on all cores. Hashing
// inflates a stored block; the plain bytes are let go again afterwards,
// since writing reuses the block.
void CalcHeldDigests(TMyContaner& c) {
  std::vector<TMyFile*> held;
  for (TMyFile& f : c.Files)
    if (f.LinkVersion == c.Version) held.push_back(&f);
  ParallelFor(held.size(), [&](std::size_t i) {
    held[i]->CalcDigest();
    held[i]->Content.ReleasePlain();
  });
}

// The previous version's record that a record's revision counts on; none
// when the kind does not count.
const TMyFile* RevisionSource(const TMyContaner& previous, const TMyFile& r, bool* counts) {
  *counts = true;
  switch (r.ChangeKind) {
    case ckModified:
    case ckModified4:
      return previous.Files.Find(r.FileName());
    case ckRenamed:
      return previous.Files.Find(r.Deleted ? r.FileName() : r.LinkedFileName);
    default:
      *counts = false;
      return nullptr;
  }
}

// Gives `staged` back the rename marks that copying dropped, for every
// rename of `source` whose two sides `staged` still holds.
void RestoreRenameMarks(TMyContaner& staged, const TMyContaner& source) {
  for (const TMyFile& r : source.Files) {
    if (!r.Renamed || r.Deleted) continue;
    const TMyFile* old = source.Files.FindRenamed(r.LinkedFileName, true);
    TMyFile* n = staged.Files.Find(r.FileName());
    TMyFile* o = staged.Files.Find(r.LinkedFileName);
    if (!old || !n || !o || n == o || n->Deleted || !o->Deleted) continue;
    n->Renamed = o->Renamed = true;
    n->LinkedFileName = old->FileName();
    o->LinkedFileName = r.FileName();
  }
}

}  // namespace

void TPelto_Engine::Commit(std::string_view comment, std::string_view userName, FileTime date,
                           std::string_view eMail) {
  TMyContaner& index = *Index;
  if (index.Files.Empty()) return;
  WriteLock lock(*this);
  const std::int32_t v = Store->NextVersion();

  std::vector<const TMyRenameItem*> consumed;
  for (TMyFile& r : index.Files) {
    r.LinkVersion = v;
    if (r.Renamed && !r.Deleted) {
      const TMyRenameItem* item = Renames.FindByNew(r.FileName());
      if (!item)
        throw EPeltoError(Format("Rename item for '%s' is not founded", r.FileName().c_str()));
      consumed.push_back(item);
    }
  }

  TMyContaner* last = Store->Last();
  if (!last) {
    for (TMyFile& r : index.Files) {
      r.Revision = 1;
      r.ChangeKind = ckAdded;
    }
  } else {
    for (TMyFile& r : index.Files) {
      if (r.ChangeKind == ckAdded) {
        r.Revision = 1;
        continue;
      }
      bool counts = false;
      const TMyFile* prev = RevisionSource(*last, r, &counts);
      if (counts && !prev && !r.Renamed) {
        // A change staged before its file was renamed moved to the new name
        // with the scan; it counts on from the old name's record.
        if (const TMyRenameItem* item = Renames.FindByNew(r.FileName()))
          prev = last->Files.Find(item->OldName);
      }
      if (!counts) continue;
      if (!prev) throw EPeltoError(Format("Index '%s' is corrupted!", last->FileName().c_str()));
      r.Revision = prev->Revision + 1;
    }
    for (const TMyFile& l : last->Files)
      if (!index.Files.Find(l.FileName())) index.Files.AddCopy(l).ChangeKind = ckCarried;
  }

  index.Comment = std::string(comment);
  index.UserName = userName.empty() ? kDefaultUserName : std::string(userName);
  index.EMail = eMail.empty() ? kDefaultEMail : std::string(eMail);
  index.Version = v;
  index.Date = date ? date : platform::NowFileTime();
  index.SortFiles();
  CalcHeldDigests(index);

  platform::CreateDirectories(Store->ObjectsDir());
  if (last) {
    index.PrevVersion = last->Version;
    last->NextVersion = v;
    last->SaveToFile(last->FileName());
    Remember(last->FileName());
  }
  index.SaveToFile(Store->VersionFile(v));

  // The version counts from here on. The index goes last: a crash before
  // that leaves the staged changes staged, never lost.
  History.Add(std::to_string(v) + ".dat", v);
  SaveHistory();
  for (const TMyRenameItem* item : consumed) Renames.Remove(item);
  if (!consumed.empty()) SaveRenames();
  DeleteIndex();
  Index = std::make_unique<TMyContaner>();
}

void TPelto_Engine::ChangeLastCommit(std::string_view comment, std::string_view userName,
                                     TMyContaner& last, TMyContaner& staged,
                                     std::string_view eMail) {
  WriteLock lock(*this);
  staged.Version = last.Version;
  staged.PrevVersion = last.PrevVersion;
  staged.Owner = last.Owner;

  // Copying records drops rename marks; a changed commit keeps its renames.
  RestoreRenameMarks(staged, last);
  RestoreRenameMarks(staged, *Index);

  // Records staged in this mode have no revision yet: they count on the
  // version before the last one, as a commit counts on its predecessor.
  TMyContaner* previous = Store->Containers.Previous(last);
  if (previous && !previous->Loaded) Store->LoadContainer(*previous);
  std::vector<const TMyRenameItem*> consumed;
  for (TMyFile& r : staged.Files) {
    // A rename is committed here when it is pending; the renames that the
    // last commit made itself are not pending any more.
    if (r.Renamed && !r.Deleted) {
      const TMyRenameItem* item = Renames.FindByNew(r.FileName());
      if (item && SameText(item->OldName, r.LinkedFileName))
        consumed.push_back(item);
      else if (r.Revision == 0)
        throw EPeltoError(Format("Rename item for '%s' is not founded", r.FileName().c_str()));
    }
    if (r.Revision != 0) continue;
    if (r.ChangeKind == ckAdded || (!previous && r.ChangeKind != ckNone)) {
      r.Revision = 1;
      continue;
    }
    bool counts = false;
    const TMyFile* prev = previous ? RevisionSource(*previous, r, &counts) : nullptr;
    if (counts) r.Revision = prev ? prev->Revision + 1 : 1;
  }

  for (TMyFile& r : staged.Files) r.LinkVersion = staged.Version;

  for (const TMyFile& l : last.Files) {
    if (staged.Files.Find(l.FileName())) continue;
    if (l.LinkVersion == last.Version) {
      // A change of the last commit that was unstaged: the file is again as
      // the version before had it (or not there at all).
      const TMyFile* p = previous ? previous->Files.Find(l.FileName()) : nullptr;
      if (p) staged.Files.AddCopy(*p).ChangeKind = ckCarried;
      continue;
    }
    staged.Files.AddCopy(l).ChangeKind = ckCarried;
  }

  staged.Comment = std::string(comment);
  staged.UserName = userName.empty() ? last.UserName : std::string(userName);
  staged.EMail = eMail.empty() ? last.EMail : std::string(eMail);
  staged.Date = platform::NowFileTime();
  staged.SortFiles();
  CalcHeldDigests(staged);

  const std::string file = Store->VersionFile(last.Version);
  staged.SaveToFile(file);
  Remember(file);
  // This engine goes on seeing the version as it now is, so that the cache
  // rebuilt after this copies the changed commit.
  last.LoadFromFile(file);

  for (const TMyRenameItem* item : consumed) Renames.Remove(item);
  if (!consumed.empty()) SaveRenames();
  DeleteIndex();
  Index = std::make_unique<TMyContaner>();
}

void TPelto_Engine::RevertRecord(TMyContaner& container, TMyFile& file) {
  if (container.Files.IndexOf(&file) < 0) return;
  WriteLock lock(*this);
  const TMyFile* previous = FindPreviousRecord(file);
  if (!previous) {
    // Without an earlier record only a committed deletion can go: the
    // version then simply does not hold the name.
    if (file.Revision != 0) return;
    int pos = container.Files.IndexOf(&file);
    container.Files.Delete(pos);
    container.SaveToFile(container.FileName());
    Remember(container.FileName());
    RebuildCache();
    return;
  }
  // Later versions that inherit this record's content would lose it.
  if (!file.Deleted) {
    for (TMyContaner& later : Store->Containers) {
      if (later.Version <= container.Version) continue;
      TMyContaner* c = Store->LoadedContainer(later.Version);
      const TMyFile* r = c ? c->Files.Find(file.FileName()) : nullptr;
      if (r && !r->Deleted && r->LinkVersion == container.Version)
        throw EPeltoError(
            Format("Cannot revert '%s' in version %d: version %d still uses that content",
                   file.FileName().c_str(), container.Version, later.Version));
    }
  }
  file.Content.Clear();
  file.Revision = previous->Revision;
  file.LinkVersion = previous->LinkVersion;
  file.Digest = previous->Digest;
  file.Deleted = previous->Deleted;
  file.ChangeKind = ckCarried;
  container.SaveToFile(container.FileName());
  Remember(container.FileName());
  RebuildCache();
}

}  // namespace pelto
