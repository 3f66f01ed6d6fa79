#include "engine/uPeltoEngine.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

namespace {

constexpr const char* kRepositoryFolder = ".Pelto";

// The nearest folder above `rootDir` that holds a repository; empty when
// none does up to the file system root.
std::string FindRepositoryRoot(const std::string& rootDir) {
  std::string p = rootDir;
  for (;;) {
    p = platform::ParentDirectory(p);
    if (p.empty()) return {};
    if (platform::DirectoryExists(p + kRepositoryFolder)) return p;
  }
}

}  // namespace

TPelto_Engine::TPelto_Engine(std::string_view dir) {
  RootDir = platform::WithTrailingSeparator(platform::AbsolutePath(dir));
  if (!platform::DirectoryExists(RootDir + kRepositoryFolder)) {
    if (std::string found = FindRepositoryRoot(RootDir); !found.empty()) RootDir = found;
  }
  const std::string repo = RepositoryDir();
  ConfigFile = repo + "Config.txt";
  IgnoreFile = repo + "Ignore.txt";
  HistoryFile = repo + "History.txt";
  RenameFile = repo + "Rename.txt";
  CacheFile = repo + "Cache.dat";
  Store = std::make_unique<TMyFS_Engine>(RootDir);
  Index = std::make_unique<TMyContaner>();
  Cache = std::make_unique<TPelto_Cache>();
}

TPelto_Engine::~TPelto_Engine() = default;

std::string TPelto_Engine::RepositoryDir() const {
  return RootDir + kRepositoryFolder + platform::kHostSeparator;
}

std::string TPelto_Engine::IndexFile() const {
  return RepositoryDir() + "Index.dat";
}

void TPelto_Engine::CheckWorkingName(std::string_view name) {
  platform::CheckRelativeName(name);
  // The scan never stores a name in the repository folder (any case, as
  // the enumeration skips it); one from a damaged or hostile file would let
  // a revert write over the repository's own files.
  const std::string_view first = name.substr(0, name.find_first_of("\\/"));
  if (SameText(first, kRepositoryFolder))
    throw EUnsafeName(Format("Unsafe file name in repository: \"%.*s\"",
                             static_cast<int>(name.size()), name.data()));
}

std::string TPelto_Engine::WorkingPath(std::string_view name) const {
  CheckWorkingName(name);
  return platform::HostPath(RootDir, name);
}

void TPelto_Engine::Load(bool loadCache) {
  if (loaded_) throw EPeltoError("The repository is already loaded");
  loaded_ = true;
  LoadIgnoreList();
  LoadHistory();
  LoadRenames();
  LoadIndex();
  if (loadCache) LoadCache();
}

void TPelto_Engine::LoadIgnoreList() {
  if (platform::FileExists(IgnoreFile)) IgnoreList.Assign(ReadTextLines(IgnoreFile));
}

void TPelto_Engine::AddToIgnore(std::string_view name) {
  IgnoreList.Add(name);
}

void TPelto_Engine::SaveIgnoreList() {
  platform::CreateDirectories(RepositoryDir());
  WriteTextLines(IgnoreFile, IgnoreList.Entries());
}

void TPelto_Engine::LoadHistory() {
  if (platform::FileExists(HistoryFile)) History.LoadFromFile(HistoryFile);
  Store->Load(History.Names());
}

void TPelto_Engine::LoadRenames() {
  if (platform::FileExists(RenameFile)) Renames.LoadFromFile(RenameFile);
}

void TPelto_Engine::LoadIndex() {
  const std::string path = IndexFile();
  if (!platform::FileExists(path)) return;
  Index->LoadFromFile(path);
  // Refuse a hostile index before anything acts on its names.
  for (const TMyFile& f : Index->Files) {
    CheckWorkingName(f.FileName());
    if (f.Renamed) CheckWorkingName(f.LinkedFileName);
  }
}

void TPelto_Engine::SaveIndex() {
  platform::CreateDirectories(RepositoryDir());
  Index->SortFiles();
  Index->SaveToFile(IndexFile());
}

void TPelto_Engine::DeleteIndex() {
  platform::RemoveFile(IndexFile());
}

void TPelto_Engine::SaveHistory() {
  History.SaveToFile(HistoryFile);
}

void TPelto_Engine::SaveRenames() {
  if (Renames.Empty()) {
    platform::RemoveFile(RenameFile);
    return;
  }
  Renames.SaveToFile(RenameFile);
}

bool TPelto_Engine::ReadContent(TMyFile& file, bool fromCache) {
  const TMyContaner* owner = file.Container();
  if (!owner || owner->Version <= file.LinkVersion) return true;
  if (fromCache) {
    // The cache copies the newest version or the one before; a record it
    // holds with another digest is stale, and the store answers instead.
    const TMyFile* cached = Cache->Snapshot->Files.Find(file.FileName());
    if (cached && cached->Digest == file.Digest) {
      file.Content = cached->Content;
      return true;
    }
  }
  TMyContaner* source = Store->LoadedContainer(file.LinkVersion);
  if (!source) return false;
  const TMyFile* found = source->Files.Find(file.FileName());
  if (!found) return false;
  file.Content = found->Content;
  return true;
}

void TPelto_Engine::ResetCache() {
  Cache = std::make_unique<TPelto_Cache>();
}

void TPelto_Engine::LoadCache() {
  ResetCache();
  if (!platform::FileExists(CacheFile)) {
    RebuildCache();
    return;
  }
  Cache->LoadFromFile(CacheFile);
}

void TPelto_Engine::RebuildCache() {
  // The cache being replaced already holds most inherited contents; taking
  // them from it spares reading (and inflating) older containers.
  std::unique_ptr<TPelto_Cache> previous = std::move(Cache);
  ResetCache();
  TMyContaner* last = Store->Last();
  if (!last) return;
  Cache->Assign(*last);
  TMyFileList& files = Cache->Files();
  for (int i = 0; i < files.Count(); ++i) {
    TMyFile& c = files[i];
    c.ForceContents = true;
    if (last->Version <= c.LinkVersion) {
      c.Content = last->Files[i].Content;
      continue;
    }
    const TMyFile* known = previous ? previous->Files().Find(c.FileName()) : nullptr;
    if (known && known->LinkVersion == c.LinkVersion && known->Digest == c.Digest &&
        (!known->Content.Empty() || IsZeroDigest(c.Digest)))
      c.Content = known->Content;
    else
      ReadContent(c, false);
  }
  Cache->SaveToFile(CacheFile);
}

void TPelto_Engine::MergeSnapshots(TMyContaner& target, const TMyContaner& older,
                                   const TMyContaner& newer) {
  target.Files.Clear();
  for (const TMyContaner* source : {&older, &newer}) {
    for (const TMyFile& r : source->Files) {
      TMyFile* t = target.Files.Find(r.FileName());
      if (!t) {
        if (source->Version == 0 || source->Version == r.LinkVersion)
          target.Files.AddCopy(r).Content = r.Content;
      } else if (r.LinkVersion > t->LinkVersion) {
        r.AssignTo(*t);
        t->Content = r.Content;
      }
    }
  }
  target.Owner = nullptr;  // the engine's: no file of its own
  target.Version = 0;
  target.Comment = older.Comment;
  target.SortFiles();
}

TMyFile* TPelto_Engine::FindPreviousRecord(const TMyFile& file) {
  if (file.LinkVersion <= 1) return nullptr;
  TMyContaner* previous = Store->LoadedContainer(file.LinkVersion - 1);
  return previous ? previous->Files.Find(file.FileName()) : nullptr;
}

}  // namespace pelto
