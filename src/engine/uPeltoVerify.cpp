#include "engine/uPeltoVerify.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/Shelves.h"
#include "engine/uMyHistory.h"
#include "engine/uMyRename.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Lock.h"
#include "platform/Mapping.h"
#include "platform/Paths.h"
#include "store/ByteStream.h"
#include "store/Digest.h"
#include "store/Names.h"
#include "store/Parallel.h"
#include "store/TextLines.h"
#include "store/uMyFS.h"

namespace pelto {

namespace {

// A damaged name may hold anything; a problem stays one printable line.
std::string Shown(std::string_view s) {
  return Printable(s);
}

// What the checks across versions need of a record once its container is
// let go again.
struct RecordSummary {
  std::string Name;
  std::int32_t LinkVersion = 0;
  TDigest Digest{};
  bool Deleted = false;
};

struct VersionSummary {
  std::int32_t Version = 0;  // as History.txt lists it
  std::string Where;         // the container file, relative to the root
  bool Readable = false;
  std::int32_t PrevVersion = 0;
  std::int32_t NextVersion = 0;
  std::vector<RecordSummary> Records;
  std::unordered_map<std::string, std::size_t> ByName;  // upper-cased name -> index

  const RecordSummary* Find(const std::string& upperName) const {
    const auto it = ByName.find(upperName);
    return it == ByName.end() ? nullptr : &Records[it->second];
  }
};

struct LoadedFile {
  std::shared_ptr<TBlob> Blob;
  std::unique_ptr<TMyContaner> Container;
};

class Verifier {
 public:
  Verifier(std::string_view dir, TProgress& progress) : engine_(dir), progress_(progress) {}

  TVerifyReport Run() {
    report_.RootDir = engine_.RootDir;
    report_.HasRepository = platform::DirectoryExists(engine_.RepositoryDir());
    if (!report_.HasRepository) return std::move(report_);
    // Every other verb refuses to work through a link here: what lies
    // behind it is not this repository's to read.
    if (const std::string linked = engine_.LinkedRepositoryFolder(); !linked.empty()) {
      Add(linked.substr(engine_.RootDir.size()),
          "is a symbolic link: the repository is not read through it");
      return std::move(report_);
    }
    // The files are read as one picture: a commit half written would show
    // as damage that is not there.
    platform::LockFile reading(engine_.RepositoryDir() + "Lock", platform::LockMode::Shared);
    CheckHistory();
    ReadJournal();
    // Every version, then the index and the cache: one step each.
    progress_.Begin("Checking", versions_.size() + 2, 0);
    for (VersionSummary& v : versions_) {
      progress_.CheckCancelled();
      CheckVersion(v);
      progress_.Advance(1, 0);
    }
    CheckChain();
    CheckInherited();
    CheckUnlisted();
    progress_.CheckCancelled();
    CheckIndex();
    progress_.Advance(1, 0);
    progress_.CheckCancelled();
    CheckCache();
    progress_.Advance(1, 0);
    CheckRenames();
    CheckShelves();
    return std::move(report_);
  }

 private:
  void Add(const std::string& where, const std::string& what) {
    report_.Problems.push_back(where + ": " + what);
  }

  static std::string RepoFile(std::string_view name) { return ".Pelto/" + std::string(name); }

  // Whether a stored name may become a working file: inside the root, and
  // not in the repository folder.
  static bool IsWorkingName(std::string_view name) {
    try {
      TPelto_Engine::CheckWorkingName(name);
      return true;
    } catch (const EPeltoError&) {
      return false;
    }
  }

  // ---- History.txt -----------------------------------------------------------

  void CheckHistory() {
    const std::string where = RepoFile("History.txt");
    if (!platform::FileExists(engine_.HistoryFile)) return;
    std::string text;
    try {
      text = platform::ReadFile(engine_.HistoryFile, platform::kMaxTextFileSize);
    } catch (const EPeltoError& e) {
      Add(where, Format("cannot be read: %s", e.what()));
      return;
    }
    std::set<std::int32_t> listed;
    std::int32_t highest = 0;
    int number = 0;
    for (std::string_view line : SplitLines(text)) {
      ++number;
      if (TrimControls(line).empty()) continue;
      const std::int32_t v = HistoryLineVersion(line);
      const std::string shown = Shown(line);
      if (v < 0) {
        Add(where, Format("line %d ('%s') names no version", number, shown.c_str()));
        continue;
      }
      if (v == 0) {
        Add(where, Format("line %d: Invalid revision number %d", number, v));
        continue;
      }
      if (line != std::to_string(v) + ".dat")
        Add(where, Format("line %d ('%s') is not the container name of version %d (%d.dat)", number,
                          shown.c_str(), v, v));
      if (!listed.insert(v).second) {
        Add(where, Format("line %d lists version %d a second time", number, v));
        continue;
      }
      if (v < highest)
        Add(where, Format("line %d lists version %d after version %d", number, v, highest));
      highest = std::max(highest, v);

      VersionSummary s;
      s.Version = v;
      s.Where = ".Pelto/Objects/" + shown;
      std::string path;
      try {
        path = platform::HostPath(engine_.Store->ObjectsDir(), line);
      } catch (const EPeltoError&) {
        Add(where, Format("line %d ('%s') names a file outside the Objects folder", number,
                          shown.c_str()));
        continue;
      }
      if (!platform::FileExists(path)) {
        Add(where, Format("line %d: the container of version %d (%s) is missing", number, v,
                          s.Where.c_str()));
        listedWithoutFile_.insert(v);
        continue;
      }
      paths_[v] = path;
      versions_.push_back(std::move(s));
    }
    report_.Versions = static_cast<int>(listed.size());
    std::sort(
        versions_.begin(), versions_.end(),
        [](const VersionSummary& a, const VersionSummary& b) { return a.Version < b.Version; });
    newest_ = highest;

    // Versions are numbered from 1 without gaps; a gap loses every content
    // that later versions inherit from it.
    std::int32_t expected = 1;
    for (std::int32_t v : listed) {
      if (v > expected) {
        if (v - 1 == expected)
          Add(where, Format("version %d is not listed", expected));
        else
          Add(where, Format("versions %d to %d are not listed", expected, v - 1));
      }
      expected = v + 1;
    }
  }

  // ---- one container -------------------------------------------------------

  // Reads a container file; a file that does not read is one problem.
  std::optional<LoadedFile> Load(const std::string& path, const std::string& where) {
    LoadedFile f;
    f.Blob = std::make_shared<TBlob>();
    f.Blob->Origin = path;
    try {
      f.Blob->File = platform::MappedFile::Open(path);
      f.Container = std::make_unique<TMyContaner>();
      f.Container->LoadFromBlob(f.Blob);
      f.Container->CheckBlocks();
    } catch (const EPeltoError& e) {
      Add(where, Format("cannot be read: %s", e.what()));
      return std::nullopt;
    }
    if (auto layout = LayoutProblem(*f.Container, f.Blob->Bytes())) Add(where, *layout);
    return f;
  }

  // The writer lays out the header, the records, then each record's content
  // block in record order, and nothing after: a file laid out otherwise was
  // not written whole by it.
  static std::optional<std::string> LayoutProblem(const TMyContaner& c, std::string_view data) {
    static constexpr std::string_view kMagic("\x05\0\0\0Pelto", 9);
    if (data.substr(0, kMagic.size()) != kMagic)
      return std::string("does not start with the container mark");
    ByteReader r(data.substr(kMagic.size()), "");
    const std::int32_t format = r.I32();
    if (format < 1 || format > 2) return Format("unknown format version %d", format);
    std::size_t pos = kMagic.size() + 4 + 3 * 4 + 3 * 4 + c.UserName.size() + c.EMail.size() +
                      c.Comment.size() + 8 + 4;
    for (const TMyFile& f : c.Files) {
      pos += 4 + f.FileName().size() + 4 + 4 + 4 + 32 + 4 + 3 * 8 + 8;
      if (f.Renamed) pos += 4 + f.LinkedFileName.size();
    }
    for (const TMyFile& f : c.Files) {
      if (f.DataOffset < 0 || static_cast<std::uint64_t>(f.DataOffset) != pos)
        return Format("the content block of '%s' is out of place", Shown(f.FileName()).c_str());
      ByteReader block(data.substr(pos), "");
      const std::int32_t len = block.I32();
      if (len < 0)
        return Format("the content block of '%s' has a negative length",
                      Shown(f.FileName()).c_str());
      pos += 4 + static_cast<std::size_t>(len);
    }
    if (pos != data.size())
      return Format("%zu bytes follow the last content block", data.size() - pos);
    return std::nullopt;
  }

  // Names, order and renamed pairs: the same in every kind of container.
  void CheckRecords(const TMyContaner& c, const std::string& where) {
    const TMyFile* previous = nullptr;
    bool orderReported = false;
    for (const TMyFile& f : c.Files) {
      const std::string name = Shown(f.FileName());
      if (!IsWorkingName(f.FileName()))
        Add(where, Format("record '%s' has an unsafe name", name.c_str()));
      if (previous) {
        const int cmp = CompareOrdinal(previous->UpperName(), f.UpperName());
        if (cmp == 0) {
          Add(where, Format("record '%s' appears twice", name.c_str()));
        } else if (cmp > 0 && !orderReported) {
          Add(where, Format("records are out of order: '%s' comes before '%s'",
                            Shown(previous->FileName()).c_str(), name.c_str()));
          orderReported = true;
        }
      }
      previous = &f;
      if (!f.Renamed) continue;
      const std::string linked = Shown(f.LinkedFileName);
      if (!IsWorkingName(f.LinkedFileName)) {
        Add(where, Format("record '%s' is renamed %s the unsafe name '%s'", name.c_str(),
                          f.Deleted ? "to" : "from", linked.c_str()));
        continue;
      }
      const TMyFile* other = c.Files.FindRenamed(f.LinkedFileName, !f.Deleted);
      if (!other || !SameText(other->LinkedFileName, f.FileName()))
        Add(where, Format("record '%s' is renamed %s '%s', which has no matching record",
                          name.c_str(), f.Deleted ? "to" : "from", linked.c_str()));
    }
  }

  // Hashes the contents of `records` on all cores and reports each that
  // does not inflate or does not match its digest.
  void CheckContents(const std::vector<const TMyFile*>& records, const std::string& where,
                     const char* what) {
    std::vector<std::string> errors(records.size());
    std::vector<char> mismatch(records.size(), 0);
    ParallelFor(records.size(), [&](std::size_t i) {
      const TMyFile& f = *records[i];
      try {
        // Hashed as it is inflated, a piece at a time: a large content is
        // never held whole.
        mismatch[i] = f.Content.Sha256() != f.Digest;
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string name = Shown(records[i]->FileName());
      if (!errors[i].empty())
        Add(where, Format("record '%s': the %s cannot be read: %s", name.c_str(), what,
                          errors[i].c_str()));
      else if (mismatch[i])
        Add(where, Format("record '%s': the %s does not match its digest", name.c_str(), what));
    }
  }

  static std::int32_t StoredLength(std::string_view data, const TMyFile& f) {
    ByteReader r(data.substr(static_cast<std::size_t>(f.DataOffset)), "");
    return r.I32();
  }

  void CheckVersion(VersionSummary& v) {
    auto loaded = Load(paths_[v.Version], v.Where);
    if (!loaded) return;
    const TMyContaner& c = *loaded->Container;
    v.Readable = true;
    v.PrevVersion = c.PrevVersion;
    v.NextVersion = c.NextVersion;
    if (c.Version != v.Version)
      Add(v.Where,
          Format("holds version %d, but History.txt lists it as version %d", c.Version, v.Version));
    CheckRecords(c, v.Where);

    std::vector<const TMyFile*> held;
    for (const TMyFile& f : c.Files) {
      const std::string name = Shown(f.FileName());
      if (f.LinkVersion < 1 || f.LinkVersion > v.Version) {
        Add(v.Where, Format("record '%s' links to version %d, outside 1 to %d", name.c_str(),
                            f.LinkVersion, v.Version));
      } else if (f.LinkVersion == v.Version) {
        held.push_back(&f);
      } else if (StoredLength(loaded->Blob->Bytes(), f) != 0) {
        Add(v.Where, Format("record '%s' stores a content that version %d holds", name.c_str(),
                            f.LinkVersion));
      }
      v.ByName.emplace(f.UpperName(), v.Records.size());
      v.Records.push_back(RecordSummary{f.FileName(), f.LinkVersion, f.Digest, f.Deleted});
    }
    CheckContents(held, v.Where, "content");
  }

  // ---- across versions -----------------------------------------------------

  const VersionSummary* Summary(std::int32_t version) const {
    for (const VersionSummary& v : versions_)
      if (v.Version == version) return &v;
    return nullptr;
  }

  void CheckChain() {
    for (const VersionSummary& v : versions_) {
      if (!v.Readable) continue;
      if (v.PrevVersion != v.Version - 1)
        Add(v.Where, Format("PrevVersion is %d, expected %d", v.PrevVersion, v.Version - 1));
      if (v.Version < newest_) {
        if (v.NextVersion != v.Version + 1)
          Add(v.Where, Format("NextVersion is %d, expected %d", v.NextVersion, v.Version + 1));
      } else if (v.NextVersion != 0 && v.NextVersion != v.Version + 1) {
        // The newest version may point at the next one when writing that
        // one was interrupted: the next commit takes the number again.
        Add(v.Where, Format("NextVersion is %d, expected 0", v.NextVersion));
      }
    }
  }

  void CheckInherited() {
    for (const VersionSummary& v : versions_) {
      for (const RecordSummary& r : v.Records) {
        if (r.LinkVersion < 1 || r.LinkVersion >= v.Version) continue;
        const std::string name = Shown(r.Name);
        const VersionSummary* source = Summary(r.LinkVersion);
        if (!source) {
          if (!listedWithoutFile_.count(r.LinkVersion))
            Add(v.Where, Format("record '%s' inherits its content from version %d, which is not "
                                "listed",
                                name.c_str(), r.LinkVersion));
          continue;
        }
        if (!source->Readable) continue;
        const RecordSummary* s = source->Find(UpperCase(r.Name));
        if (!s)
          Add(v.Where, Format("record '%s' inherits its content from version %d, which has no "
                              "such record",
                              name.c_str(), r.LinkVersion));
        else if (s->LinkVersion != r.LinkVersion)
          Add(v.Where, Format("record '%s' inherits its content from version %d, which does not "
                              "hold it",
                              name.c_str(), r.LinkVersion));
        else if (s->Digest != r.Digest)
          Add(v.Where, Format("record '%s' has another digest than in version %d, which holds "
                              "its content",
                              name.c_str(), r.LinkVersion));
        else if (s->Deleted != r.Deleted)
          Add(v.Where, Format("record '%s' is %s, but %s in version %d, which holds its content",
                              name.c_str(), r.Deleted ? "deleted" : "present",
                              s->Deleted ? "deleted" : "present", r.LinkVersion));
      }
    }
  }

  // Containers that History.txt does not list: History.txt lost lines, and
  // a commit would write over them. The one a commit cut short made (its
  // journal names its bytes) is taken away by the next writer.
  void CheckUnlisted() {
    for (const platform::DirEntry& e : platform::ListDirectory(engine_.Store->ObjectsDir())) {
      if (e.Info.IsDirectory) continue;
      const std::string& n = e.Name;
      if (n.size() < 5 || n.compare(n.size() - 4, 4, ".dat") != 0) continue;
      const std::int32_t v = HistoryLineVersion(n);
      if (v < 1 || n != std::to_string(v) + ".dat") continue;
      if (Summary(v) || listedWithoutFile_.count(v)) continue;
      if (v < newest_) continue;  // reported as a gap of History.txt
      // Put in place by a write that did not reach its point: the next
      // writer takes them away.
      if (created_.count(UpperCase("Objects\\" + n))) continue;
      Add(".Pelto/Objects/" + Shown(n), Format("version %d is not listed in History.txt", v));
    }
  }

  // ---- Index.dat, Cache.dat, Rename.txt ------------------------------------

  void LoadRenames() {
    if (renamesLoaded_) return;
    renamesLoaded_ = true;
    if (!platform::FileExists(engine_.RenameFile)) return;
    try {
      renames_.LoadFromFile(engine_.RenameFile);
    } catch (const EPeltoError& e) {
      Add(RepoFile("Rename.txt"), Format("cannot be read: %s", e.what()));
      renamesReadable_ = false;
      return;
    }
    if (!journal_ || !recovery_.Renames) return;
    for (const auto& [oldName, newName] : journal_->Forget)
      for (TMyRenameItem& item : renames_)
        if (SameText(item.OldName, oldName) && SameText(item.NewName, newName)) {
          renames_.Remove(&item);
          break;
        }
    for (const auto& [oldName, newName] : journal_->Record) {
      if (TMyRenameItem* item = renames_.FindByOld(oldName))
        renames_.SetNewName(*item, newName);
      else
        renames_.Add(oldName, newName);
    }
  }

  // A write of several files cut short: the next writer finishes its
  // tidying (or takes away what it made before its point), so the files it
  // tidies are checked as they will be. A journal that proves less than it
  // says is set aside by the next writer: a sign of damage.
  void ReadJournal() {
    const std::string where = RepoFile("Journal.txt");
    if (!platform::PathExists(engine_.JournalFile)) return;
    if (!platform::FileExists(engine_.JournalFile)) {
      Add(where, "is a folder: every commit and rename fails until it is removed");
      return;
    }
    std::string why;
    std::optional<TJournal> journal;
    try {
      journal = TJournal::FromText(
          platform::ReadFile(engine_.JournalFile, platform::kMaxTextFileSize), &why);
    } catch (const EPeltoError& e) {
      why = e.what();
    }
    if (!journal) {
      Add(where,
          Format("cannot be read as a journal (%s): the next write sets it aside", why.c_str()));
      return;
    }
    std::unique_ptr<TMyContaner> index;
    if (!journal->IndexMoves.empty() && platform::FileExists(engine_.IndexFile())) {
      try {
        index = std::make_unique<TMyContaner>();
        index->LoadFromFile(engine_.IndexFile());
      } catch (const EPeltoError&) {
        index.reset();  // CheckIndex says why
      }
    }
    recovery_ = engine_.Recover(
        *journal,
        [&](std::int32_t v) { return Summary(v) != nullptr || listedWithoutFile_.count(v) > 0; },
        index.get());
    for (const std::string& u : recovery_.Unproven)
      Add(where, Format("proves less than it says (%s): the next write leaves that undone and "
                        "sets it aside",
                        u.c_str()));
    if (recovery_.RemoveCreated)
      for (const TJournal::TCreated& c : journal->Creates) created_.insert(UpperCase(c.File));
    if (recovery_.Counted) journal_ = std::move(journal);
  }

  void CheckIndex() {
    const std::string path = engine_.IndexFile();
    const bool tidied = journal_ && recovery_.Index;
    if (!platform::FileExists(path) || (tidied && journal_->DeleteIndex)) return;
    const std::string where = RepoFile("Index.dat");
    auto loaded = Load(path, where);
    if (!loaded) return;
    const TMyContaner& c = *loaded->Container;
    index_ = std::move(loaded->Container);
    if (tidied)
      for (const auto& [from, to] : journal_->IndexMoves)
        if (TMyFile* r = index_->Files.Find(from); r && !r->Renamed) r->SetFileName(to);
    if (c.Version != 0) Add(where, Format("holds version %d, expected 0", c.Version));
    CheckRecords(c, where);
    LoadRenames();
    std::vector<const TMyFile*> staged;
    for (const TMyFile& f : c.Files) {
      const std::string name = Shown(f.FileName());
      if (f.LinkVersion < 0 || f.LinkVersion > newest_)
        Add(where, Format("record '%s' links to version %d, which is not committed", name.c_str(),
                          f.LinkVersion));
      if (f.Deleted) continue;
      // What the next commit stores: the content itself must be there.
      if (f.LinkVersion == 0 || f.Renamed) staged.push_back(&f);
      if (f.Renamed && renamesReadable_ && !renames_.FindByNew(f.FileName()))
        Add(where,
            Format("record '%s' is a staged rename without its line in Rename.txt", name.c_str()));
    }
    CheckContents(staged, where, "staged content");
  }

  void CheckCache() {
    if (!platform::FileExists(engine_.CacheFile)) return;
    const std::string where = RepoFile("Cache.dat");
    auto loaded = Load(engine_.CacheFile, where);
    if (!loaded) return;
    const TMyContaner& c = *loaded->Container;
    CheckRecords(c, where);
    // Every record carries its content, whatever its LinkVersion.
    std::vector<const TMyFile*> all;
    for (const TMyFile& f : c.Files) all.push_back(&f);
    CheckContents(all, where, "content");

    if (newest_ == 0) {
      Add(where, Format("copies version %d, but no version is listed", c.Version));
      return;
    }
    // A cache normally copies the newest version or the one before; one
    // left older by an interrupted commit only costs the scan a look into
    // the store (inherited contents are taken from it by digest), so it is
    // checked against the version it copies like any other.
    if (c.Version < 1 || c.Version > newest_) {
      Add(where, Format("copies version %d, but the versions are 1 to %d", c.Version, newest_));
      return;
    }
    const VersionSummary* v = Summary(c.Version);
    if (!v || !v->Readable) return;
    for (const TMyFile& f : c.Files) {
      const std::string name = Shown(f.FileName());
      const RecordSummary* s = v->Find(f.UpperName());
      if (!s)
        Add(where, Format("record '%s' is not in version %d", name.c_str(), c.Version));
      else if (s->LinkVersion != f.LinkVersion || s->Digest != f.Digest || s->Deleted != f.Deleted)
        Add(where, Format("record '%s' differs from version %d", name.c_str(), c.Version));
    }
    for (const RecordSummary& s : v->Records)
      if (!c.Files.Find(s.Name))
        Add(where, Format("lacks record '%s' of version %d", Shown(s.Name).c_str(), c.Version));
  }

  // ---- shelves ----------------------------------------------------------------

  void CheckShelves() {
    const std::string dir = ShelvesDir(engine_);
    if (!platform::DirectoryExists(dir)) return;
    for (const platform::DirEntry& e : platform::ListDirectory(dir)) {
      // What a write stopped half way left: nobody's, taken away by the next.
      if (platform::IsTemporaryFileName(e.Name)) continue;
      const std::string where = RepoFile("Shelves/" + Shown(e.Name));
      const bool number =
          !e.Name.empty() && e.Name.size() <= 9 && e.Name[0] != '0' &&
          std::all_of(e.Name.begin(), e.Name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      if (!e.Info.IsDirectory || e.Info.IsSymlink || !number) {
        Add(where, "is not a shelf");
        continue;
      }
      CheckShelf(dir + e.Name + "/", where);
    }
  }

  void CheckShelf(const std::string& dir, const std::string& where) {
    std::map<std::string, std::unique_ptr<TMyContaner>> parts;
    for (const char* file : {"Working.dat", "Base.dat", "Staged.dat"}) {
      const std::string at = where + "/" + file;
      if (!platform::FileExists(dir + file)) {
        Add(where, Format("lacks %s", file));
        continue;
      }
      auto loaded = Load(dir + file, at);
      if (!loaded) continue;
      const TMyContaner& c = *loaded->Container;
      if (c.Version != 0) Add(at, Format("holds version %d, expected 0", c.Version));
      CheckRecords(c, at);
      std::vector<const TMyFile*> held;
      for (const TMyFile& f : c.Files)
        if (!f.Deleted && (f.LinkVersion == 0 || f.Renamed)) held.push_back(&f);
      CheckContents(held, at, "content");
      parts[file] = std::move(loaded->Container);
    }
    if (!parts.count("Working.dat") || !parts.count("Base.dat") || !parts.count("Staged.dat"))
      return;
    // The working copy goes back and forth between Base.dat and Working.dat
    // file by file.
    const TMyContaner &working = *parts["Working.dat"], &base = *parts["Base.dat"];
    for (const TMyFile& w : working.Files)
      if (!base.Files.Find(w.FileName()))
        Add(where + "/Base.dat",
            Format("lacks record '%s' of Working.dat", Shown(w.FileName()).c_str()));
    for (const TMyFile& b : base.Files)
      if (!working.Files.Find(b.FileName()))
        Add(where + "/Working.dat",
            Format("lacks record '%s' of Base.dat", Shown(b.FileName()).c_str()));
    // A staged rename is committed with its pending rename, which the shelf
    // keeps beside it.
    for (const TMyFile& f : parts["Staged.dat"]->Files) {
      if (!f.Renamed || f.Deleted) continue;
      const TMyFile* w = working.Files.FindRenamed(f.FileName(), false);
      if (!w || !SameText(w->LinkedFileName, f.LinkedFileName))
        Add(where + "/Staged.dat",
            Format("record '%s' is a staged rename without its pending rename in Working.dat",
                   Shown(f.FileName()).c_str()));
    }
  }

  void CheckRenames() {
    LoadRenames();
    const std::string where = RepoFile("Rename.txt");
    const VersionSummary* newest = Summary(newest_);
    for (const TMyRenameItem& item : renames_) {
      // Only committed files are renamed through the program.
      const std::string pair =
          Format("\"%s\"->\"%s\"", Shown(item.OldName).c_str(), Shown(item.NewName).c_str());
      if (!IsWorkingName(item.OldName) || !IsWorkingName(item.NewName)) {
        Add(where, Format("%s: an unsafe name", pair.c_str()));
        continue;
      }
      std::string working;
      try {
        working = engine_.WorkingPath(item.NewName);
      } catch (const EPeltoError& e) {
        Add(where, Format("%s: %s", pair.c_str(), e.what()));
        continue;
      }
      // A rename whose file is back under its old name is forgotten by the
      // next scan.
      if (!platform::FileExists(working) &&
          !platform::FileExists(engine_.WorkingPath(item.OldName)))
        Add(where, Format("%s: '%s' is not in the working copy", pair.c_str(),
                          Shown(item.NewName).c_str()));
      const bool staged =
          index_ && (index_->Files.Find(item.OldName) || index_->Files.Find(item.NewName));
      if (staged || (newest && !newest->Readable)) continue;
      if (!newest || !newest->Find(UpperCase(item.OldName)))
        Add(where, Format("%s: '%s' is not in the newest version", pair.c_str(),
                          Shown(item.OldName).c_str()));
    }
  }

  TPelto_Engine engine_;  // for the root and the file names only; loads nothing
  TVerifyReport report_;
  std::vector<VersionSummary> versions_;
  std::map<std::int32_t, std::string> paths_;
  std::set<std::int32_t> listedWithoutFile_;
  std::int32_t newest_ = 0;
  std::unique_ptr<TMyContaner> index_;
  TMyRenameData renames_;
  bool renamesLoaded_ = false;
  bool renamesReadable_ = true;
  std::optional<TJournal> journal_;  // a counted write whose tidying is left to do
  TJournalRecovery recovery_;        // what of it the next writer does
  std::set<std::string> created_;    // (upper-cased) what a write that did not count made, to go
  TProgress& progress_;
};

}  // namespace

TVerifyReport VerifyRepository(std::string_view dir, TProgress& progress) {
  return Verifier(dir, progress).Run();
}

}  // namespace pelto
