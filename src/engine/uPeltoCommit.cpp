// Commit and change of the last commit.
//
// Both prepare the whole new container in a copy (revisions, carried
// records, digests, compressed blocks) before writing anything, so that a
// failure or a cancellation up to then leaves memory and disk as they were.
// Then they write in an order that a failure at any step leaves readable,
// through the journal (engine/uPeltoJournal.h): the commit counts from the
// moment History.txt lists the new version (or the rewritten container is
// in place), and the tidying that follows is finished by whoever comes next
// when it is cut short.

#include <algorithm>
#include <set>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/Parallel.h"

namespace pelto {

namespace {

constexpr std::size_t kCompressFrom = 256;

// Digests of every record the container holds, and the zlib blocks of
// those it stores compressed, on all cores. This is the long part of a
// commit and the last moment it can be cancelled. Hashing inflates a stored
// block; the plain bytes are let go again afterwards, since writing uses
// the block.
void PrepareHeldContents(TMyContaner& c, TProgress& progress) {
  std::vector<TMyFile*> held;
  for (int i = 0; i < c.Files.Count(); ++i)
    if (c.Files.ViewAt(i).LinkVersion == c.Version) held.push_back(c.Files.Items(i));
  progress.Begin("Compressing", held.size(), 0);
  // A batch at a time, so that the pages of the stored blocks read for it
  // go before the next.
  constexpr std::size_t kBatch = 512;
  TStoredPages pages;
  for (std::size_t from = 0; from < held.size(); from += kBatch) {
    const std::size_t n = std::min(kBatch, held.size() - from);
    ParallelFor(n, [&](std::size_t i) {
      progress.CheckCancelled();
      TMyFile& f = *held[from + i];
      // Hashed as it streams by: a large content is not held whole for it.
      TSha256 sha;
      std::uint64_t size = 0;
      f.Content.ReadPieces([&](std::string_view piece) {
        sha.Update(piece);
        size += piece.size();
      });
      f.Digest = sha.Final();
      if (size >= kCompressFrom) f.Content.ZlibBlock();
      f.Content.ReleasePlain();
      progress.Advance(1, size);
    });
    for (std::size_t i = 0; i < n; ++i) pages.Used(held[from + i]->Content);
    pages.Flush();
  }
  progress.CheckCancelled();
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

bool Holds(const TMyContaner* c, std::string_view name) {
  const TMyFile* f = c ? c->Files.Find(name) : nullptr;
  return f && !f->Deleted;
}

// The old-name side of a rename from `oldName` to `newName`.
void AddOldSide(TMyContaner& c, std::string_view oldName, std::string_view newName,
                std::int32_t linkVersion) {
  TMyFile& old = c.Files.Add();
  old.SetFileName(oldName);
  old.Renamed = true;
  old.Deleted = true;
  old.Unfilled = false;
  old.LinkVersion = linkVersion;
  old.ChangeKind = ckRenamed;
  old.LinkedFileName = std::string(newName);
}

// A change staged before its file was renamed belongs to the renamed file:
// the staged record moves to the new name (where a scan has not moved it
// yet) and becomes that rename, so that the version holds the file once,
// under its new name, and the rename is committed with it. `base` is the
// version the pending renames start from.
void JoinStagedChangesToRenames(TMyContaner& staged, const TMyContaner* base,
                                const TMyRenameData& renames) {
  for (const TMyRenameItem& e : renames) {
    TMyFile* r = staged.Files.Find(e.NewName);
    if (!r) {
      r = staged.Files.Find(e.OldName);
      if (!r || r->Renamed || r->LinkVersion != 0) continue;
      r->SetFileName(e.NewName);
    }
    if (r->Renamed || r->Deleted || r->LinkVersion != 0) continue;
    const TMyFile* committed = base ? base->Files.Find(e.OldName) : nullptr;
    if (!committed || committed->Deleted || staged.Files.Find(e.OldName)) continue;
    r->Renamed = true;
    r->LinkedFileName = e.OldName;
    r->ChangeKind = ckRenamed;
    r->LinkVersion = committed->LinkVersion;
    AddOldSide(staged, committed->FileName(), r->FileName(), committed->LinkVersion);
  }
}

// While the last commit is changed, a rename is told against the version
// before it: a rename away from a name that version never had becomes the
// adding of the file under its new name (the last commit added the old
// name), or one rename from the name that version had (the last commit
// renamed the file to the old name).
void TellRenamesAgainst(TMyContaner& staged, const TMyContaner* previous, const TMyContaner& last) {
  std::vector<TMyFile*> newSides;
  for (TMyFile& r : staged.Files)
    if (r.Renamed && !r.Deleted) newSides.push_back(&r);
  for (TMyFile* r : newSides) {
    const std::string from = r->LinkedFileName;
    if (Holds(previous, from)) continue;
    TMyFile* oldSide = staged.Files.FindRenamed(from, true);
    if (oldSide) staged.Files.Extract(oldSide);
    const TMyFile* inLast = last.Files.Find(from);
    const bool chained =
        inLast && inLast->Renamed && !inLast->Deleted && Holds(previous, inLast->LinkedFileName);
    if (chained) {
      const std::string origin = inLast->LinkedFileName;
      r->LinkedFileName = origin;
      // The origin's record (the last commit's old side, whose marks a
      // copy may have dropped) becomes this rename's old side.
      if (TMyFile* o = staged.Files.Find(origin)) {
        o->Renamed = o->Deleted = true;
        o->LinkedFileName = r->FileName();
        o->ChangeKind = ckRenamed;
        o->Content.Clear();
      } else {
        AddOldSide(staged, origin, r->FileName(), r->LinkVersion);
      }
    } else {
      r->Renamed = false;
      r->LinkedFileName.clear();
      r->ChangeKind = ckAdded;
      r->Revision = 0;
    }
  }
}

}  // namespace

namespace {

// What a commit's tidying does: the pending renames it commits leave, and
// the staged snapshot goes.
TJournal CommitJournal(std::string file, const TDigest& holds,
                       const std::vector<const TMyRenameItem*>& consumed) {
  TJournal j;
  j.Point = TJournal::ptHolds;
  j.File = std::move(file);
  j.Holds = holds;
  for (const TMyRenameItem* item : consumed) j.Forget.emplace_back(item->OldName, item->NewName);
  j.DeleteIndex = true;
  return j;
}

}  // namespace

void TPelto_Engine::CompleteVersion(TMyContaner& index, const TMyContaner* last, std::int32_t v,
                                    TProgress& progress) {
  for (TMyFile& r : index.Files) r.LinkVersion = v;
  if (!last) {
    for (TMyFile& r : index.Files) {
      r.Revision = 1;
      r.ChangeKind = ckAdded;
    }
  } else {
    std::vector<std::string> nothingToDelete;
    for (TMyFile& r : index.Files) {
      if (r.ChangeKind == ckAdded) {
        r.Revision = 1;
        continue;
      }
      bool counts = false;
      const TMyFile* prev = RevisionSource(*last, r, &counts);
      if (!counts) continue;
      if (!prev && !r.Renamed) {
        // The newest version lost the file's record after the change was
        // staged (a rewrite of history): the change brings the file in
        // anew, and a deletion of it has nothing left to delete.
        if (r.Deleted) {
          nothingToDelete.push_back(r.FileName());
        } else {
          r.ChangeKind = ckAdded;
          r.Revision = 1;
        }
        continue;
      }
      if (!prev) throw EDamaged(Format("Index '%s' is corrupted!", r.FileName().c_str()));
      r.Revision = prev->Revision + 1;
    }
    for (const std::string& name : nothingToDelete)
      index.Files.Delete(index.Files.PositionOf(name));
    // Carried records are copies of the previous version's, made only if
    // used: writing them takes their fields from its record table.
    const int staged = index.Files.Count();
    index.Files.Reserve(staged + last->Files.Count());
    for (int i = 0; i < last->Files.Count(); ++i)
      if (index.Files.PositionOf(last->Files.NameAt(i)) < 0)
        index.Files.AddCopyOf(last->Files, i, false, ckCarried);
  }
  index.Version = v;
  index.PrevVersion = last ? last->Version : 0;
  index.NextVersion = 0;
  index.SortFiles();
  PrepareHeldContents(index, progress);
}

TPelto_Engine::TCommitInfo TPelto_Engine::Commit(std::string_view comment,
                                                 std::string_view userName, FileTime date,
                                                 std::string_view eMail, TProgress& progress) {
  if (Index->Files.Empty()) return {};
  RequireIntactHistory();
  WriteLock lock(*this);
  const std::int32_t v = Store->NextVersion();
  TMyContaner* last = Store->Last();
  std::unique_ptr<TMyContaner> next = Index->Duplicate();
  TMyContaner& index = *next;

  JoinStagedChangesToRenames(index, last, Renames);
  std::vector<const TMyRenameItem*> consumed;
  for (TMyFile& r : index.Files) {
    if (r.Renamed && !r.Deleted) {
      const TMyRenameItem* item = Renames.FindByNew(r.FileName());
      if (!item)
        throw EDamaged(Format("Rename item for '%s' is not founded", r.FileName().c_str()));
      consumed.push_back(item);
    }
  }

  index.Comment = std::string(comment);
  index.UserName = userName.empty() ? kDefaultUserName : std::string(userName);
  index.EMail = eMail.empty() ? kDefaultEMail : std::string(eMail);
  index.Date = date ? date : platform::NowFileTime();
  CompleteVersion(index, last, v, progress);

  // Writing. The previous version's link to the new one is harmless when
  // the commit goes no further: a link to a version that is not listed is
  // ignored, and the next commit takes the number again.
  platform::CreateDirectories(Store->ObjectsDir());
  if (last && last->NextVersion != v) {
    Store->LinkToNext(*last, v);
    Remember(last->FileName());
  }
  // The new container is written aside and named in the journal with the
  // bytes it holds, so that a commit cut short before its point leaves
  // nothing the next writer cannot prove to be its own; it then takes its
  // name, never over an existing file (a version that History.txt lost
  // must not be written over).
  const std::string file = Store->VersionFile(v);
  platform::AtomicFile out(file);
  index.WriteTo(out);
  TSha256 sha;
  out.ReadBack([&](std::string_view piece) { sha.Update(piece); });

  // The commit point: History.txt listing the new version.
  TMyHistoryData history;
  for (const TMyHistoryItem& item : History) history.Add(item.Name, item.Revision);
  history.Add(std::to_string(v) + ".dat", v);
  const std::string historyText = history.SaveToText();
  TJournal journal = CommitJournal("History.txt", CalcSha256(historyText), consumed);
  journal.Creates.push_back({"Objects\\" + std::to_string(v) + ".dat", sha.Final()});
  BeginJournal(journal);
  try {
    out.CommitNew();
  } catch (const EFileError&) {
    DropJournal();
    if (!platform::PathExists(file)) throw;
    throw EDamaged(
        Format("Version %d is not committed: .Pelto/Objects/%d.dat exists already, "
               "but History.txt does not list it ('pelto-cli repair' rebuilds "
               "History.txt from the versions)",
               v, v));
  } catch (...) {
    DropJournal();
    throw;
  }
  try {
    CheckUnchanged(HistoryFile);
    platform::WriteFileAtomic(HistoryFile, historyText);
  } catch (...) {
    // The container goes again (now, or before the next write).
    try {
      Undo(journal);
    } catch (const EPeltoError&) {
    }
    throw;
  }
  Remember(HistoryFile);
  History.Add(std::to_string(v) + ".dat", v);
  ApplyJournal(journal);
  return TCommitInfo{v, Tidy(journal)};
}

TPelto_Engine::TCommitInfo TPelto_Engine::ChangeLastCommit(
    std::string_view comment, std::string_view userName, TMyContaner& last,
    const TMyContaner& stagedSnapshot, std::string_view eMail, TProgress& progress) {
  RequireIntactHistory();
  WriteLock lock(*this);
  std::unique_ptr<TMyContaner> next = stagedSnapshot.Duplicate();
  TMyContaner& staged = *next;
  staged.Version = last.Version;
  staged.PrevVersion = last.PrevVersion;
  staged.NextVersion = last.NextVersion;
  staged.Owner = last.Owner;

  // Copying records drops rename marks; a changed commit keeps its renames.
  RestoreRenameMarks(staged, last);
  RestoreRenameMarks(staged, *Index);
  JoinStagedChangesToRenames(staged, &last, Renames);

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
        throw EDamaged(Format("Rename item for '%s' is not founded", r.FileName().c_str()));
    }
  }
  TellRenamesAgainst(staged, previous, last);
  for (TMyFile& r : staged.Files) {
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
  PrepareHeldContents(staged, progress);

  // Writing: the rewritten container is the commit point. It is written
  // aside first, so that the journal can name the bytes it will hold.
  const std::string file = Store->VersionFile(last.Version);
  platform::AtomicFile out(file);
  const std::vector<TMyContaner::TWrittenBlock> blocks = staged.WriteTo(out);
  TSha256 sha;
  out.ReadBack([&](std::string_view piece) { sha.Update(piece); });
  TJournal journal =
      CommitJournal("Objects\\" + std::to_string(last.Version) + ".dat", sha.Final(), consumed);
  BeginJournal(journal);
  try {
    out.Commit();
  } catch (...) {
    DropJournal();
    throw;
  }
  Remember(file);
  staged.HoldFrom(file, blocks);
  // This engine goes on seeing the version as it now is, so that the cache
  // rebuilt after this copies the changed commit.
  staged.Loaded = true;
  last.TakeFrom(staged);
  ApplyJournal(journal);
  return TCommitInfo{last.Version, Tidy(journal)};
}

}  // namespace pelto
