// Importing a git history: git fast-export runs as a child process, and
// each commit of its stream becomes the next version.
//
// The git tree is followed path by path as the stream changes it; what a
// version can hold of it (regular files whose names it can store, one per
// name ignoring letter case) is compared, for the paths a commit touched,
// with the version before, and the differences become the version's
// changed records, git's renames as renamed pairs. Versions are written a
// batch at a time (each container into a temporary file, one sync for the
// batch, the renames, then History.txt listing them), so that an
// interruption at any point leaves the versions of the batches before,
// whole, and nothing else that counts.

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/GitHistory.h"
#include "engine/GitStream.h"
#include "engine/WorkingFiles.h"
#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "store/Names.h"

namespace pelto {

namespace {

// A batch is made durable and listed once it has been written for this
// long (or holds this many versions).
constexpr auto kBatchTime = std::chrono::milliseconds(1000);
constexpr std::size_t kBatchVersions = 2000;

struct TBlob {
  TContent Content;
  TDigest Digest{};
};

struct TEntry {
  std::uint32_t Mode = 0;
  std::string Blob;  // the key of its bytes in the blobs
};

bool IsRegularFile(std::uint32_t mode) {
  return (mode & 0170000) == 0100000;
}

// The name a version stores for a git path; empty when it cannot hold it.
std::string StoredName(const std::string& path) {
  if (path.find('\\') != std::string::npos) return {};
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '\\');
  if (!platform::IsSafeRelativeName(name)) return {};
  try {
    TPelto_Engine::CheckWorkingName(name);
  } catch (const EPeltoError&) {
    return {};
  }
  return name;
}

// Raises a failure of the import again with what was kept said after it.
[[noreturn]] void Rethrow(const std::exception& e, const std::string& more) {
  const std::string message = std::string(e.what()) + more;
  switch (ErrorKind(e)) {
    case TErrorKind::NotFound:
      throw ENotFound(message);
    case TErrorKind::Damaged:
      throw EDamaged(message);
    case TErrorKind::Refused:
      throw ERefused(message);
    case TErrorKind::Internal:
      throw EInternalError(message);
    default:
      throw EFileError(message);
  }
}

class TImporter {
 public:
  TImporter(TPelto_Engine& engine, TGitImportReport& report, TProgress& progress)
      : engine_(engine), report_(report), progress_(progress) {
    next_ = engine.Store->NextVersion();
    batchStart_ = std::chrono::steady_clock::now();
  }

  void Blob(std::string mark, std::string data) {
    TBlob b;
    b.Digest = CalcSha256(data);
    b.Content = TContent(std::move(data));
    blobs_[std::move(mark)] = std::move(b);
  }

  // Makes the commit the next version (written with the one after it).
  void Commit(TGitCommit& commit) {
    std::set<std::string> touched;  // upper-cased stored names
    std::vector<std::pair<std::string, std::string>> renames;
    for (TGitFileChange& c : commit.Changes) Apply(c, touched, renames);
    if (all_) {
      for (const auto& [path, entry] : tree_)
        if (const std::string name = StoredName(path); !name.empty())
          touched.insert(UpperCase(name));
      if (built_)
        for (int i = 0; i < built_->Files.Count(); ++i)
          touched.insert(UpperCase(built_->Files.NameAt(i)));
      all_ = false;
    }

    auto version = std::make_unique<TMyContaner>(&engine_.Store->Containers);
    std::unordered_map<std::string, TMyFile*> staged;       // upper name -> record
    std::vector<std::pair<std::string, std::string>> used;  // blob key, stored name
    std::vector<std::string> gone;                          // upper names
    const FileTime date = platform::FileTimeFromUnix(commit.Author.Seconds, 0);
    std::uint64_t bytes = 0;
    for (const std::string& upper : touched) {
      const TMyFile* before = built_ ? built_->Files.Find(upper) : nullptr;
      if (before && before->Deleted) before = nullptr;
      const std::string* path = Winner(upper, before);
      if (!path) {
        if (before) {
          staged[upper] = &Deletion(*version, before->FileName());
          gone.push_back(upper);
        }
        continue;
      }
      const TEntry& entry = tree_.at(*path);
      const TBlob& blob = blobs_.at(entry.Blob);
      const std::string name = StoredName(*path);
      if (before && before->FileName() == name && before->Digest == blob.Digest) continue;
      TMyFile& r = version->Files.Add();
      r.SetFileName(name);
      r.SetContent(blob.Content);
      r.Unfilled = false;
      r.Attributes = platform::kAttrArchive;
      r.LastWriteTime = r.CreationTime = r.LastAccessTime = date;
      r.ChangeKind = before ? ckModified : ckAdded;
      staged[upper] = &r;
      used.emplace_back(entry.Blob, name);
      bytes += blob.Content.Size();
    }
    // git's renames, where the version sees a file leave one name and
    // arrive at another.
    for (const auto& [from, to] : renames) {
      const std::string oldName = StoredName(from), newName = StoredName(to);
      if (oldName.empty() || newName.empty() || SameText(oldName, newName)) continue;
      const auto left = staged.find(UpperCase(oldName));
      const auto came = staged.find(UpperCase(newName));
      if (left == staged.end() || came == staged.end()) continue;
      TMyFile& o = *left->second;
      TMyFile& n = *came->second;
      if (!o.Deleted || o.Renamed || n.Deleted || n.ChangeKind != ckAdded ||
          o.FileName() != oldName || n.FileName() != newName)
        continue;
      n.Renamed = o.Renamed = true;
      n.ChangeKind = o.ChangeKind = ckRenamed;
      n.LinkedFileName = oldName;
      o.LinkedFileName = newName;
    }

    version->Comment = std::move(commit.Message);
    version->UserName = std::move(commit.Author.Name);
    version->EMail = std::move(commit.Author.EMail);
    version->Date = date;
    // Cancelling is asked for between commits: one compresses quickly.
    TPelto_Engine::CompleteVersion(*version, built_.get(), next_);
    version->Loaded = true;
    ++next_;
    for (const std::string& upper : gone) state_.erase(upper);
    for (const auto& [key, name] : used) state_[UpperCase(name)] = {name, key};
    if (built_) {
      built_->NextVersion = version->Version;
      Write(std::move(built_), std::move(builtUses_));
    }
    built_ = std::move(version);
    builtUses_ = std::move(used);
    progress_.Advance(1, bytes);
    if (batch_.size() >= kBatchVersions ||
        std::chrono::steady_clock::now() - batchStart_ >= kBatchTime)
      Flush();
  }

  // Writes the last version built, and makes every version written durable
  // and listed.
  void Finish() {
    if (failed_) return;
    if (built_) Write(std::move(built_), std::move(builtUses_));
    Flush();
  }

  // The files of the newest version built, with their bytes.
  std::vector<TWorkingFileChange> Files(std::vector<TDigest>& digests) const {
    std::vector<TWorkingFileChange> files;
    for (const auto& [upper, file] : state_) {
      const TBlob& blob = blobs_.at(file.second);
      files.push_back({file.first, blob.Content});
      digests.push_back(blob.Digest);
    }
    return files;
  }

 private:
  // One change of the stream, applied to the git tree.
  void Apply(TGitFileChange& c, std::set<std::string>& touched,
             std::vector<std::pair<std::string, std::string>>& renames) {
    switch (c.Kind) {
      case TGitFileChange::gfModify: {
        // A submodule's data is a commit of another repository, a link's
        // its target: neither is kept.
        std::string key = IsRegularFile(c.Mode) ? c.Blob : std::string();
        if (IsRegularFile(c.Mode) && key.empty()) {
          key = "inline " + std::to_string(++inlines_);
          Blob(key, std::move(c.Inline));
        } else if (IsRegularFile(c.Mode) && !blobs_.count(key)) {
          throw EDamaged(Format("The git stream names data it does not hold (%s)", key.c_str()));
        }
        Put(c.Path, TEntry{c.Mode, std::move(key)}, touched);
        break;
      }
      case TGitFileChange::gfDelete:
        for (const std::string& path : Below(c.Path)) Erase(path, touched);
        break;
      case TGitFileChange::gfRename:
      case TGitFileChange::gfCopy: {
        for (const std::string& path : Below(c.Source)) {
          const std::string target = c.Path + path.substr(c.Source.size());
          const TEntry entry = tree_.at(path);
          if (c.Kind == TGitFileChange::gfRename) {
            Erase(path, touched);
            renames.emplace_back(path, target);
          }
          Put(target, entry, touched);
        }
        break;
      }
      case TGitFileChange::gfDeleteAll:
        for (const auto& [path, entry] : tree_)
          if (const std::string name = StoredName(path); !name.empty())
            touched.insert(UpperCase(name));
        tree_.clear();
        files_.clear();
        all_ = true;
        break;
    }
  }

  // `path` itself, or every path below it when it names a folder.
  std::vector<std::string> Below(const std::string& path) const {
    if (tree_.count(path)) return {path};
    std::vector<std::string> out;
    const std::string prefix = path + "/";
    for (auto it = tree_.lower_bound(prefix); it != tree_.end() && it->first.starts_with(prefix);
         ++it)
      out.push_back(it->first);
    return out;
  }

  void Put(const std::string& path, TEntry entry, std::set<std::string>& touched) {
    Erase(path, touched);
    if (!IsRegularFile(entry.Mode)) {
      // Counted once per path over the whole history.
      if (entry.Mode == kGitSubmodule && submodules_.insert(path).second)
        ++report_.SkippedSubmodules;
      else if (entry.Mode != kGitSubmodule && links_.insert(path).second)
        ++report_.SkippedLinks;
    }
    const std::string name = StoredName(path);
    if (IsRegularFile(entry.Mode)) {
      if (name.empty()) {
        Skip(path);
      } else {
        const std::string upper = UpperCase(name);
        files_[upper].push_back(path);
        touched.insert(upper);
      }
    }
    tree_[path] = std::move(entry);
  }

  void Erase(const std::string& path, std::set<std::string>& touched) {
    const auto it = tree_.find(path);
    if (it == tree_.end()) return;
    if (IsRegularFile(it->second.Mode))
      if (const std::string name = StoredName(path); !name.empty()) {
        const std::string upper = UpperCase(name);
        auto& paths = files_[upper];
        paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
        if (paths.empty()) files_.erase(upper);
        touched.insert(upper);
      }
    tree_.erase(it);
  }

  void Skip(const std::string& path) {
    if (skipped_.insert(path).second) report_.SkippedNames.push_back(path);
  }

  // The git path whose file the version holds under `upper`: the one it
  // held before when that is still there, else the first by name; the
  // others cannot be held beside it.
  const std::string* Winner(const std::string& upper, const TMyFile* before) {
    const auto it = files_.find(upper);
    if (it == files_.end() || it->second.empty()) return nullptr;
    const std::vector<std::string>& paths = it->second;
    const std::string* winner = &*std::min_element(paths.begin(), paths.end());
    if (before)
      for (const std::string& p : paths)
        if (StoredName(p) == before->FileName()) winner = &p;
    for (const std::string& p : paths)
      if (&p != winner) Skip(p);
    return winner;
  }

  static TMyFile& Deletion(TMyContaner& version, const std::string& name) {
    TMyFile& r = version.Files.Add();
    r.SetFileName(name);
    r.Deleted = true;
    r.Unfilled = false;
    r.ChangeKind = ckNone;
    return r;
  }

  void Write(std::unique_ptr<TMyContaner> version,
             std::vector<std::pair<std::string, std::string>> uses) {
    if (!objectsMade_) {
      platform::CreateDirectories(engine_.Store->ObjectsDir());
      objectsMade_ = true;
    }
    Pending p;
    p.File = std::make_unique<platform::AtomicFile>(engine_.Store->VersionFile(version->Version));
    p.Blocks = version->WriteTo(*p.File);
    // Named in the journal by its bytes: only a container that holds them
    // is taken away again, should the batch not count.
    TSha256 sha;
    p.File->ReadBack([&](std::string_view piece) { sha.Update(piece); });
    p.Holds = sha.Final();
    p.File->Close();
    p.Version = std::move(version);
    p.Uses = std::move(uses);
    batch_.push_back(std::move(p));
  }

  void Flush() {
    batchStart_ = std::chrono::steady_clock::now();
    if (batch_.empty()) return;
    std::vector<platform::AtomicFile*> files;
    for (Pending& p : batch_) files.push_back(p.File.get());
    TMyHistoryData history;
    for (const TMyHistoryItem& item : engine_.History) history.Add(item.Name, item.Revision);
    for (Pending& p : batch_)
      history.Add(std::to_string(p.Version->Version) + ".dat", p.Version->Version);
    const std::string text = history.SaveToText();
    // The point: History.txt lists them. Until then the containers put in
    // place are nobody's, and the journal says so to whoever comes next.
    TJournal journal;
    journal.File = "History.txt";
    journal.Holds = CalcSha256(text);
    for (const Pending& p : batch_)
      journal.Creates.push_back(
          {"Objects\\" + std::to_string(p.Version->Version) + ".dat", p.Holds});
    engine_.BeginJournal(journal);
    try {
      // Never over a file: a version History.txt lost is not written over.
      platform::AtomicFile::CommitTogether(files, false);
      platform::WriteFileAtomic(engine_.HistoryFile, text);
    } catch (...) {
      // The containers of the batch go again, and only they.
      try {
        engine_.Undo(journal);
      } catch (const EPeltoError&) {
      }
      // The versions after these would have no versions before them.
      batch_.clear();
      failed_ = true;
      throw;
    }
    engine_.DropJournal();
    for (Pending& p : batch_) {
      engine_.History.Add(std::to_string(p.Version->Version) + ".dat", p.Version->Version);
      ++report_.Imported;
      // The bytes now live in the version's file: the blobs read from there
      // from now on, instead of holding them.
      TMyContaner& v = *p.Version;
      v.HoldFrom(engine_.Store->VersionFile(v.Version), p.Blocks);
      for (const auto& [key, name] : p.Uses)
        if (const TMyFile* r = v.Files.Find(name)) blobs_[key].Content = r->Content;
    }
    batch_.clear();
  }

  struct Pending {
    std::unique_ptr<TMyContaner> Version;
    std::unique_ptr<platform::AtomicFile> File;
    TDigest Holds{};  // what the file holds
    std::vector<TMyContaner::TWrittenBlock> Blocks;
    std::vector<std::pair<std::string, std::string>> Uses;
  };

  TPelto_Engine& engine_;
  TGitImportReport& report_;
  TProgress& progress_;
  std::int32_t next_ = 1;
  std::unordered_map<std::string, TBlob> blobs_;
  std::map<std::string, TEntry> tree_;
  std::unordered_map<std::string, std::vector<std::string>> files_;  // upper name -> paths
  std::set<std::string> links_, submodules_, skipped_;
  bool all_ = false;
  int inlines_ = 0;
  std::unique_ptr<TMyContaner> built_;
  std::vector<std::pair<std::string, std::string>> builtUses_;
  std::vector<Pending> batch_;
  // The newest version built: upper name -> its name and blob.
  std::map<std::string, std::pair<std::string, std::string>> state_;
  std::chrono::steady_clock::time_point batchStart_;
  bool objectsMade_ = false;
  bool failed_ = false;
};

std::vector<std::string> Git(const TGitImportRequest& request, std::vector<std::string> args) {
  std::vector<std::string> argv = {"git", "-C", request.Repository};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string GitFailure(const std::string& what, const std::string& errors) {
  return errors.empty() ? what : what + ": " + errors;
}

// The working copy takes the newest version's files; a file there already
// with other bytes is the user's and stays.
void WriteWorkingCopy(TPelto_Engine& engine, const TImporter& importer, TGitImportReport& report) {
  std::vector<TDigest> digests;
  std::vector<TWorkingFileChange> changes;
  const std::vector<TWorkingFileChange> files = importer.Files(digests);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string path;
    try {
      path = engine.WorkingPath(files[i].Name);
    } catch (const EUnsafeName&) {
      // Its way leads through a symbolic link of the working copy, which
      // is never followed: the file is not written.
      report.LeftAsTheyWere.push_back(files[i].Name);
      continue;
    }
    if (platform::IsLink(path) || platform::PathExists(path)) {
      bool same = false;
      try {
        same = !platform::IsLink(path) && platform::FileExists(path) &&
               CalcSha256(platform::ReadWorkingFile(path)) == digests[i];
      } catch (const EPeltoError&) {
      }
      if (!same) report.LeftAsTheyWere.push_back(files[i].Name);
      continue;
    }
    changes.push_back(files[i]);
  }
  ChangeWorkingFiles(engine, changes);
  report.WorkingFiles = static_cast<int>(changes.size());
}

}  // namespace

TGitImportReport ImportGitHistory(std::string_view dir, const TGitImportRequest& request,
                                  TProgress& progress) {
  const std::string here = platform::WithTrailingSeparator(platform::AbsolutePath(dir));
  {
    const TPelto_Engine probe(here);
    if (platform::DirectoryExists(probe.RepositoryDir()) && probe.RootDir != here)
      throw ERefused(Format("'%s' is inside the working copy '%s' already", here.c_str(),
                            probe.RootDir.c_str()));
  }
  TPelto_Engine engine(here);
  engine.Load(false);
  if (!engine.History.Empty() || !engine.Index->Files.Empty() || !engine.Renames.Empty())
    throw ERefused(
        Format("The repository in '%s' holds versions or staged changes already; a git history "
               "is imported into a folder without one",
               here.c_str()));

  // Which commits: the branch's first-parent history, oldest first.
  const auto resolved = platform::RunProgram(
      Git(request, {"rev-parse", "--verify", "--quiet", request.Branch + "^{commit}"}));
  if (resolved.ExitCode != 0)
    throw ENotFound(GitFailure(Format("'%s' is not a git repository with a branch or commit '%s'",
                                      request.Repository.c_str(), request.Branch.c_str()),
                               resolved.Err));
  const auto counted =
      platform::RunProgram(Git(request, {"rev-list", "--count", "--first-parent", request.Branch}));
  TGitImportReport report;
  report.RootDir = engine.RootDir;
  report.Commits = std::atoi(counted.Out.c_str());
  if (request.Limit > 0) report.Commits = std::min(report.Commits, request.Limit);

  engine.RequireIntactHistory();
  platform::CreateDirectories(engine.RepositoryDir());
  TPelto_Engine::WriteLock lock(engine);
  progress.Begin("Importing", static_cast<std::uint64_t>(report.Commits), 0);
  TImporter importer(engine, report, progress);
  platform::ChildProcess git(Git(
      request, {"-c", "core.quotePath=true", "fast-export", "--first-parent", "-M",
                "--reencode=yes", "--signed-tags=strip", "--use-done-feature", request.Branch}));
  const auto stop = [&] { return progress.CancelRequested(); };
  TGitStreamReader reader(
      [&](char* buffer, std::size_t size) { return git.Read(buffer, size, stop); });
  int commits = 0;
  bool stopped = false;
  try {
    for (;;) {
      if (progress.CancelRequested()) throw ECancelled();
      const TGitStreamReader::TItem item = reader.Next();
      if (item == TGitStreamReader::giEnd) break;
      if (item == TGitStreamReader::giBlob) {
        importer.Blob(reader.BlobMark(), std::move(reader.BlobData()));
        continue;
      }
      importer.Commit(reader.Commit());
      if (++commits == request.Limit) {
        git.Stop();
        stopped = true;
        break;
      }
    }
    if (!stopped) {
      const int code = git.Wait();
      if (code != 0 || !reader.SawDone())
        throw EFileError(GitFailure(
            code != 0 ? Format("git fast-export failed (exit status %d)", code)
                      : std::string("git fast-export stopped before the end of the history"),
            git.ErrorOutput()));
    }
  } catch (const ECancelled&) {
    git.Stop();
    report.Cancelled = true;
  } catch (const std::exception& e) {
    git.Stop();
    // What was imported before stays, whole, with its files.
    std::string kept;
    try {
      importer.Finish();
      WriteWorkingCopy(engine, importer, report);
      kept = Format("; the %d versions imported before are kept", report.Imported);
    } catch (const std::exception&) {
      kept = Format("; the %d versions listed in History.txt are kept", report.Imported);
    }
    Rethrow(e, report.Imported > 0 ? kept : std::string());
  }
  importer.Finish();
  WriteWorkingCopy(engine, importer, report);
  // git's own folder is no file of the project.
  if (platform::DirectoryExists(engine.RootDir + ".git")) {
    const std::string gitFolder = ".git";
    engine.SaveIgnoreListWith(std::span(&gitFolder, 1));
    report.IgnoredGitFolder = true;
  }
  return report;
}

}  // namespace pelto
