/*
 * Keeps shelves as three containers per numbered folder. Shelve compares each candidate working
 * file with the newest version's record and writes only the differing ones to Working and Base,
 * together with a copy of the staged snapshot, into a folder beside the target. It moves that
 * folder into place under a journal, and applying the journal resets the working copy, the
 * snapshot and the renames. ApplyShelf checks the shelf against the current files, snapshot and
 * Rename.txt before it writes a journal; MergeShelfIndex and MoveShelfFiles are the steps offered
 * to the journal. Listing and patch views read the containers through ReadShelf and join them by
 * name.
 */
#include "engine/Shelves.h"

#include <algorithm>
#include <map>

#include "engine/WorkingFiles.h"
#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"

namespace pelto {

namespace {

// Shelve writes these names and ReadShelf reads them; the journal's File also points at
// Working.dat by name.
constexpr const char* kWorking = "Working.dat";
constexpr const char* kBase = "Base.dat";
constexpr const char* kStaged = "Staged.dat";

// A file as it is somewhere: there with bytes of a digest, or not there.
struct TState {
  bool Present = false;
  TDigest Digest{};
  bool operator==(const TState&) const = default;
};

// A null record and a deleted one both give the default absent state, so a deleted record's digest
// never takes part in a comparison.
TState StateOf(const TMyFile* r) {
  if (!r || r->Deleted) return {};
  return {true, r->Digest};
}

// The working file of a stored name as it is now; ERefused for a link or
// a folder, which a shelf never writes over.
TState WorkingState(TPelto_Engine& engine, const std::string& name, std::string* bytes = nullptr) {
  const std::string path = engine.WorkingPath(name);
  // The link test comes before the folder test, so a link to a folder is refused as a link.
  if (platform::IsLink(path))
    throw ERefused(Format("'%s' is a symbolic link; it was left as it is", name.c_str()));
  if (platform::DirectoryExists(path))
    throw ERefused(Format("'%s' is a folder in the working copy", name.c_str()));
  // A missing file is the absent state, equal to what StateOf gives for a deleted record.
  if (!platform::PathExists(path)) return {};
  std::string data = platform::ReadWorkingFile(path);
  // The digest covers the bytes as read; they are moved out only when the caller asks, so no
  // second copy is kept.
  TState s{true, CalcSha256(data)};
  if (bytes) *bytes = std::move(data);
  return s;
}

struct TShelf {
  std::string Dir;
  std::unique_ptr<TMyContaner> Working, Base, Staged;
};

std::string ShelfDir(const TPelto_Engine& engine, int id) {
  return ShelvesDir(engine) + std::to_string(id) + "/";
}

// None when the shelf's folder is not there.
std::unique_ptr<TShelf> ReadShelf(const TPelto_Engine& engine, int id) {
  auto shelf = std::make_unique<TShelf>();
  shelf->Dir = ShelfDir(engine, id);
  // Null only when the folder is absent; a folder that is there but fails to load or to pass the
  // name checks raises instead.
  if (!platform::DirectoryExists(shelf->Dir)) return nullptr;
  auto read = [&](const char* file) {
    auto c = std::make_unique<TMyContaner>();
    c->LoadFromFile(shelf->Dir + file);
    for (int i = 0; i < c->Files.Count(); ++i) {
      const TRecordView r = c->Files.ViewAt(i);
      // Every stored name, and each rename's linked name, is checked on load, so a bad name throws
      // here before any later step builds a working path from it.
      TPelto_Engine::CheckWorkingName(r.Name);
      if (r.Renamed) TPelto_Engine::CheckWorkingName(r.LinkedFileName);
    }
    return c;
  };
  shelf->Working = read(kWorking);
  shelf->Base = read(kBase);
  shelf->Staged = read(kStaged);
  return shelf;
}

std::unique_ptr<TShelf> RequireShelf(const TPelto_Engine& engine, int id) {
  auto shelf = ReadShelf(engine, id);
  if (!shelf) throw ENotFound(Format("Shelf %d not found", id));
  return shelf;
}

// The shelves' numbers, in order.
std::vector<int> ShelfIds(const TPelto_Engine& engine) {
  std::vector<int> ids;
  for (const platform::DirEntry& e : platform::ListDirectory(ShelvesDir(engine))) {
    // Only folder names of one to nine digits without a leading zero count, so std::stoi cannot
    // overflow: "12" gives 12, while "012" and temporary names are skipped.
    if (!e.Info.IsDirectory || e.Name.empty() || e.Name.size() > 9 || e.Name[0] == '0') continue;
    if (std::all_of(e.Name.begin(), e.Name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      ids.push_back(std::stoi(e.Name));
  }
  // Ascending, so Shelve takes back() plus one as the new number and ListShelves walks it
  // backwards for newest first.
  std::sort(ids.begin(), ids.end());
  return ids;
}

TShelfInfo InfoOf(int id, const TShelf& shelf) {
  TShelfInfo info;
  info.Id = id;
  info.Comment = shelf.Working->Comment;
  info.Date = shelf.Working->Date;
  info.BaseVersion = shelf.Working->PrevVersion;
  // Keying by upper-cased name merges names that differ only in case and sets the order of the
  // result.
  std::map<std::string, TShelfFile> files;  // by upper-cased name
  for (const TMyFile& w : shelf.Working->Files) {
    if (w.Renamed && w.Deleted) continue;  // shown with its new name
    TShelfFile f;
    f.Name = w.FileName();
    if (w.Renamed) {
      f.Kind = TShelfFile::sfRenamed;
      f.From = w.LinkedFileName;
    } else if (w.Deleted) {
      f.Kind = TShelfFile::sfDeleted;
    } else {
      const TMyFile* b = shelf.Base->Files.Find(w.FileName());
      // Added or modified is decided by whether Base holds a live record of the same name.
      f.Kind = b && !b->Deleted ? TShelfFile::sfModified : TShelfFile::sfAdded;
    }
    files[w.UpperName()] = f;
  }
  for (const TMyFile& s : shelf.Staged->Files) {
    // The deleted old-name half of a staged rename links to the new name; when that new name is
    // already listed, the pair shows once, under it.
    if (s.Renamed && s.Deleted) {
      if (files.count(UpperCase(s.LinkedFileName))) continue;
    }
    auto it = files.find(s.UpperName());
    if (it == files.end() && s.Renamed && s.Deleted) it = files.find(UpperCase(s.LinkedFileName));
    if (it == files.end()) {
      TShelfFile f;
      f.Name = s.FileName();
      // Deleted is tested first, so a rename's old-name half that gets here shows as deleted
      // rather than renamed.
      f.Kind = s.Deleted                 ? TShelfFile::sfDeleted
               : s.Renamed               ? TShelfFile::sfRenamed
               : s.ChangeKind == ckAdded ? TShelfFile::sfAdded
                                         : TShelfFile::sfModified;
      if (s.Renamed) f.From = s.LinkedFileName;
      it = files.emplace(s.UpperName(), f).first;
    }
    // Set for entries from either loop, so a file changed both in the working copy and in the
    // snapshot appears once.
    it->second.Staged = true;
  }
  for (auto& [upper, f] : files) info.Files.push_back(std::move(f));
  return info;
}

// The files of the working copy that shelving puts aside: everything the
// status lists name (new files only when asked), the staged records and
// the pending renames, by upper-cased name.
std::map<std::string, std::string> ShelvedNames(const TPelto_Engine& engine,
                                                const TPeltoEngine_Loader& loader,
                                                bool includeNew) {
  std::map<std::string, std::string> names;
  // Empty names are ignored, and emplace keeps the first spelling seen for a given upper-cased
  // key.
  auto add = [&](const std::string& name) {
    if (!name.empty()) names.emplace(UpperCase(name), name);
  };
  for (const TListItemData& row : loader.Unstaged)
    if (row.Status != lsNew || includeNew) add(row.FileName);
  for (const TListItemData& row : loader.Staged) add(row.FileName);
  // Staged records and both names of each pending rename are added even when the status lists omit
  // them, so both halves of a rename reach Shelve's comparison.
  for (int i = 0; i < engine.Index->Files.Count(); ++i) {
    const TRecordView r = engine.Index->Files.ViewAt(i);
    add(std::string(r.Name));
    if (r.Renamed) add(std::string(r.LinkedFileName));
  }
  for (const TMyRenameItem& item : engine.Renames) {
    add(item.OldName);
    add(item.NewName);
  }
  return names;
}

TMyFile& AddRecord(TMyContaner& c, const std::string& name, const TState& state,
                   std::string bytes) {
  TMyFile& r = c.Files.Add();
  r.SetFileName(name);
  r.Unfilled = false;
  r.Deleted = !state.Present;
  r.Digest = state.Digest;
  // Only a present state gets bytes and the archive attribute; an absent one is a Deleted record
  // with the zero digest from TState.
  if (state.Present) {
    r.Attributes = platform::kAttrArchive;
    r.SetContent(TContent(std::move(bytes)));
  }
  return r;
}

}  // namespace

std::string ShelvesDir(const TPelto_Engine& engine) {
  // The trailing slash lets ShelfDir append the number directly.
  return engine.RepositoryDir() + "Shelves/";
}

std::vector<TShelfInfo> ListShelves(TPelto_Engine& engine) {
  std::vector<TShelfInfo> list;
  const std::vector<int> ids = ShelfIds(engine);
  // Newest first; a folder that vanished gives null and is skipped.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    try {
      if (auto shelf = ReadShelf(engine, *it)) list.push_back(InfoOf(*it, *shelf));
    } catch (const EPeltoError&) {
      // verify names it
    }
  }
  return list;
}

TShelfInfo ReadShelfInfo(TPelto_Engine& engine, int id) {
  return InfoOf(id, *RequireShelf(engine, id));
}

std::vector<TShelfChange> ShelfChanges(TPelto_Engine& engine, int id) {
  const auto shelf = RequireShelf(engine, id);
  std::vector<TShelfChange> changes;
  const TMyContaner& w = *shelf->Working;
  // A renamed pair yields one change from its live half, with Old taken from Base under the old
  // name: renaming a.txt to b.txt gives OldName a.txt, NewName b.txt and a.txt's base bytes.
  for (TMyFile& r : w.Files) {
    if (r.Renamed && r.Deleted) continue;
    TShelfChange c;
    c.OldName = c.NewName = r.FileName();
    if (r.Renamed) c.OldName = r.LinkedFileName;
    // New stays empty for a deletion, and Old stays empty when Base has no live record, so
    // additions and deletions show one side.
    if (!r.Deleted) c.New = r.Content;
    if (const TMyFile* b = shelf->Base->Files.Find(c.OldName); b && !b->Deleted) c.Old = b->Content;
    c.Staged = shelf->Staged->Files.Find(r.FileName()) != nullptr;
    changes.push_back(std::move(c));
  }
  return changes;
}

// ---- shelving --------------------------------------------------------------------------

TShelveOutcome Shelve(TPelto_Engine& engine, const TPeltoEngine_Loader& loader,
                      const std::string& comment, bool includeNew, TProgress& progress) {
  // The working copy goes back to the newest version: the right one only
  // while History.txt lists every version.
  engine.RequireIntactHistory();
  // The lock is taken after the history check and held until the journal is tidied.
  TPelto_Engine::WriteLock lock(engine);
  const std::map<std::string, std::string> names = ShelvedNames(engine, loader, includeNew);
  TMyContaner* newest = engine.Store->Last();

  auto working = std::make_unique<TMyContaner>();
  auto base = std::make_unique<TMyContaner>();
  progress.Begin("Shelving", names.size(), 0);
  for (const auto& [upper, name] : names) {
    progress.CheckCancelled();
    std::string bytes;
    const TState now = WorkingState(engine, name, &bytes);
    // With no version at all every file compares against the absent state.
    TMyFile* committed = newest ? newest->Files.Find(name) : nullptr;
    TState then = StateOf(committed);
    TContent committedBytes;
    if (then.Present) {
      // The committed bytes, read and checked now: the working file goes
      // back to them.
      then.Digest = engine.ResolvedDigest(*committed);
      // Committed bytes are read only for files that differ, so a missing older version blocks
      // only files that would actually go back.
      if (now != then) {
        // The bytes are checked against the digest, so a damaged version refuses before anything
        // is written.
        if (!engine.ReadContent(*committed, true) || committed->Content.Sha256() != then.Digest)
          throw ENotFound(
              Format("The committed content of '%s' cannot be read (version %d that "
                     "holds it is missing or damaged); nothing was shelved",
                     name.c_str(), committed->LinkVersion));
        committedBytes = committed->Content;
      }
    }
    // Progress advances for every name, unchanged ones included, so it totals names.size().
    progress.Advance(1, bytes.size());
    // Unchanged files leave no record in Working or Base.
    if (now == then) continue;
    // An absent file is recorded under the committed record's spelling when there is one, the same
    // name Base gets below.
    AddRecord(*working, now.Present ? name : (committed ? committed->FileName() : name), now,
              std::move(bytes));
    TMyFile& b = AddRecord(*base, committed ? committed->FileName() : name, then, {});
    b.SetContent(committedBytes);
  }
  // Pending renames keep their marks, as a version marks a rename, and
  // their place in Rename.txt.
  int place = 0;
  for (const TMyRenameItem& item : engine.Renames) {
    ++place;
    TMyFile* n = working->Files.Find(item.NewName);
    TMyFile* o = working->Files.Find(item.OldName);
    // Only distinct records with a live new name and a deleted old name become a pair; anything
    // else stays as plain records.
    if (!n || !o || n == o || n->Deleted || !o->Deleted) continue;
    n->Renamed = o->Renamed = true;
    n->ChangeKind = o->ChangeKind = ckRenamed;
    n->LinkedFileName = o->FileName();
    o->LinkedFileName = n->FileName();
    n->Revision = place;
  }
  // Refused only when no file differs and nothing is staged or pending, so staged-only or
  // rename-only work still makes a shelf.
  if (working->Files.Empty() && engine.Index->Files.Empty() && engine.Renames.Empty())
    throw ERefused("No local changes to shelve");

  // The live half of each staged rename gets ForceContents, as MergeShelfIndex also sets it on the
  // way back.
  std::unique_ptr<TMyContaner> staged = engine.Index->Duplicate();
  for (TMyFile& f : staged->Files)
    if (f.Renamed && !f.Deleted) f.ForceContents = true;
  working->Comment = comment;
  working->Date = platform::NowFileTime();
  working->PrevVersion = newest ? newest->Version : 0;
  for (TMyContaner* c : {working.get(), base.get(), staged.get()}) c->SortFiles();

  // A new number; what a write stopped half way left here is nobody's.
  const std::string dir = ShelvesDir(engine);
  platform::CreateDirectories(dir);
  const std::vector<int> ids = ShelfIds(engine);
  // One above the highest number, or 1 when none; numbers below the highest are not reused.
  const int id = ids.empty() ? 1 : ids.back() + 1;
  // Leftover temporary folders in Shelves are removed before a new one is made.
  for (const platform::DirEntry& e : platform::ListDirectory(dir))
    if (platform::IsTemporaryFileName(e.Name)) platform::RemoveTree(dir + e.Name);

  const std::string target = dir + std::to_string(id);
  // The aside folder sits beside the target, so the final MovePath stays within Shelves.
  const std::string aside = platform::MakeTemporaryFolderBeside(target);
  TJournal journal;
  try {
    std::vector<std::unique_ptr<platform::AtomicFile>> files;
    for (const auto& [c, file] : {std::pair{working.get(), kWorking}, std::pair{base.get(), kBase},
                                  std::pair{staged.get(), kStaged}}) {
      files.push_back(std::make_unique<platform::AtomicFile>(aside + "/" + file));
      c->WriteTo(*files.back());
      if (c == working.get()) {
        TSha256 sha;
        // Working's written bytes are read back and hashed, so journal.Holds identifies exactly
        // the file being committed.
        files.back()->ReadBack([&](std::string_view piece) { sha.Update(piece); });
        journal.Holds = sha.Final();
      }
      files.back()->Close();
    }
    std::vector<platform::AtomicFile*> all;
    for (auto& f : files) all.push_back(f.get());
    // All three files are committed in one call.
    platform::AtomicFile::CommitTogether(all);

    journal.Point = TJournal::ptHolds;
    journal.File = "Shelves\\" + std::to_string(id) + "\\" + kWorking;
    for (const TMyRenameItem& item : engine.Renames)
      journal.Forget.emplace_back(item.OldName, item.NewName);
    // The index is deleted when the snapshot holds records or its file exists.
    journal.DeleteIndex = !engine.Index->Files.Empty() || platform::FileExists(engine.IndexFile());
    journal.ShelfReset = id;
    // The journal is begun before the move; if the move fails it is dropped, and the outer handler
    // removes the aside folder.
    engine.BeginJournal(journal);
    try {
      platform::MovePath(aside, target);
    } catch (...) {
      engine.DropJournal();
      throw;
    }
  } catch (...) {
    platform::RemoveTree(aside);
    throw;
  }
  // Applied only once the folder is in place.
  engine.ApplyJournal(journal);
  TShelveOutcome outcome;
  outcome.Id = id;
  std::vector<std::string> left;
  if (std::string w = engine.Tidy(journal, &left); !w.empty())
    outcome.Warnings.push_back(std::move(w));
  for (const std::string& name : left)
    outcome.Warnings.push_back(Format(
        "'%s' changed while it was shelved and was left as it is; the shelf holds it as it was",
        name.c_str()));
  return outcome;
}

// ---- applying ----------------------------------------------------------------------------

bool MergeShelfIndex(TPelto_Engine& engine, int id, TMyContaner& index) {
  // False rather than ENotFound when the folder is gone.
  const auto shelf = ReadShelf(engine, id);
  if (!shelf) return false;
  const TMyContaner* newest = engine.Store->Last();
  // All clashing records are removed before any shelf record is added, so this pass never removes
  // a record the shelf itself supplied.
  for (const TMyFile& s : shelf->Staged->Files) {
    // A record of the name goes, with its renamed partner.
    if (TMyFile* old = index.Files.Find(s.FileName())) {
      // A renamed record's partner goes too, so no half pair is left in the index.
      if (old->Renamed)
        if (TMyFile* partner = index.Files.FindRenamed(old->LinkedFileName, !old->Deleted))
          index.Files.Extract(partner);
      index.Files.Extract(index.Files.Find(s.FileName()));
    }
  }
  for (const TMyFile& s : shelf->Staged->Files) {
    TMyFile& r = index.Files.AddCopy(s);
    s.CopyAllTo(r);
    if (r.Renamed) {
      // A staged rename links to the old name's record in the newest version.
      const std::string& old = r.Deleted ? r.FileName() : r.LinkedFileName;
      const TMyFile* committed = newest ? newest->Files.Find(old) : nullptr;
      if (committed) r.LinkVersion = committed->LinkVersion;
      if (!r.Deleted) r.ForceContents = true;
    }
  }
  index.SortFiles();
  return true;
}

std::vector<std::string> MoveShelfFiles(TPelto_Engine& engine, int id, bool toShelved, bool force) {
  std::vector<std::string> left;
  const auto shelf = ReadShelf(engine, id);
  if (!shelf) return left;
  std::vector<TWorkingFileChange> changes;
  for (const TMyFile& w : shelf->Working->Files) {
    const TMyFile* b = shelf->Base->Files.Find(w.FileName());
    // target is the side to write; other is the state the file may validly be in already.
    const TMyFile& target = toShelved ? w : *b;
    const TState want = StateOf(&target), other = StateOf(toShelved ? b : &w);
    TState now;
    try {
      // Links and folders are left and reported rather than written.
      now = WorkingState(engine, w.FileName());
    } catch (const ERefused&) {
      left.push_back(w.FileName());
      continue;
    }
    if (now == want) continue;
    // A file in neither state is written only with force.
    if (now != other && !force) {
      left.push_back(w.FileName());
      continue;
    }
    // The content stays empty when the wanted state is absent.
    TWorkingFileChange c{w.FileName(), std::nullopt};
    if (want.Present) c.Content = target.Content;
    changes.push_back(std::move(c));
  }
  // Every change is handed over in one call, after all files were checked.
  ChangeWorkingFiles(engine, changes);
  return left;
}

std::vector<std::string> ApplyShelf(TPelto_Engine& engine, int id, bool force, bool drop) {
  engine.RequireIntactHistory();
  TPelto_Engine::WriteLock lock(engine);
  const auto shelf = RequireShelf(engine, id);
  const TMyContaner* newest = engine.Store->Last();
  std::vector<std::string> changed;
  // The working files: as the shelf left them, or as it holds them.
  for (const TMyFile& w : shelf->Working->Files) {
    const TMyFile* b = shelf->Base->Files.Find(w.FileName());
    // Every working record needs a base record; without one the shelf counts as damaged.
    if (!b)
      throw EDamaged(Format("Shelf %d is damaged: '%s' has no base", id, w.FileName().c_str()));
    const TState now = WorkingState(engine, w.FileName());
    // Both the base and the shelved state are accepted, so a file already as the shelf holds it
    // does not count as changed.
    if (now != StateOf(b) && now != StateOf(&w)) changed.push_back(w.FileName());
  }
  // The staged records: their names free in the staged snapshot.
  for (const TMyFile& s : shelf->Staged->Files) {
    // A staged record whose name is already in the current snapshot counts as changed, listed
    // once.
    if (engine.Index->Files.Find(s.FileName()) &&
        std::find(changed.begin(), changed.end(), s.FileName()) == changed.end())
      changed.push_back(s.FileName());
    // A staged rename whose old name is no longer a live file of the newest version is refused
    // even with force.
    if (s.Renamed && !s.Deleted) {
      const TMyFile* committed = newest ? newest->Files.Find(s.LinkedFileName) : nullptr;
      if (!committed || committed->Deleted)
        throw ERefused(
            Format("Shelf %d renames '%s', which the newest version no longer holds; it "
                   "was not applied",
                   id, s.LinkedFileName.c_str()));
    }
  }
  // The pending renames: their names free in Rename.txt. They join it in
  // the order they had there.
  TJournal journal;
  std::vector<const TMyFile*> renamed;
  for (const TMyFile& w : shelf->Working->Files)
    if (w.Renamed && !w.Deleted) renamed.push_back(&w);
  // Live halves are ordered by the Revision that Shelve stored, so the renames rejoin Rename.txt
  // in their old order.
  std::stable_sort(renamed.begin(), renamed.end(),
                   [](const TMyFile* x, const TMyFile* y) { return x->Revision < y->Revision; });
  for (const TMyFile* r : renamed) {
    const TMyFile& w = *r;
    const std::string& old = w.LinkedFileName;
    const TMyFile* committed = newest ? newest->Files.Find(old) : nullptr;
    if (!committed || committed->Deleted)
      throw ERefused(
          Format("Shelf %d renames '%s', which the newest version no longer holds; it "
                 "was not applied",
                 id, old.c_str()));
    // A pending rename that shares the old or the new name but is not the same rename counts as
    // changed and is forgotten; an identical one is left alone.
    for (const TMyRenameItem* item :
         {engine.Renames.FindByOld(old), engine.Renames.FindByNew(w.FileName())}) {
      if (!item || (SameText(item->OldName, old) && SameText(item->NewName, w.FileName())))
        continue;
      if (std::find(changed.begin(), changed.end(), item->NewName) == changed.end())
        changed.push_back(item->NewName);
      journal.Forget.emplace_back(item->OldName, item->NewName);
    }
    journal.Record.emplace_back(old, w.FileName());
  }
  // Every refusal comes before BeginJournal, so a refused apply writes nothing.
  if (!changed.empty() && !force) {
    std::string list;
    for (const std::string& name : changed) list += (list.empty() ? "" : ", ") + name;
    throw EShelfFilesChanged(
        Format("Shelf %d was not applied: these files changed since it was made: %s "
               "(forcing it writes over them)",
               id, list.c_str()),
        std::move(changed));
  }
  journal.Point = TJournal::ptWritten;
  journal.ShelfApply = id;
  journal.ShelfForce = force;
  // 0 keeps the shelf.
  journal.ShelfDrop = drop ? id : 0;
  engine.BeginJournal(journal);
  engine.ApplyJournal(journal);
  std::vector<std::string> warnings, left;
  if (std::string w = engine.Tidy(journal, &left); !w.empty()) warnings.push_back(std::move(w));
  for (const std::string& name : left)
    warnings.push_back(Format("'%s' changed while shelf %d was applied and was left as it is%s",
                              name.c_str(), id, drop ? "; the shelf was kept" : ""));
  return warnings;
}

void DropShelf(TPelto_Engine& engine, int id) {
  TPelto_Engine::WriteLock lock(engine);
  const std::string dir = ShelfDir(engine, id);
  if (!platform::DirectoryExists(dir)) throw ENotFound(Format("Shelf %d not found", id));
  // The whole folder goes, whatever it holds.
  platform::RemoveFolderWhole(dir);
}

}  // namespace pelto
