#pragma once
// One open repository: finds the root, owns the repository's state in
// memory, loads it and writes it back.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/uMyHistory.h"
#include "engine/uMyRename.h"
#include "engine/uPeltoCache.h"
#include "engine/uPeltoIgnore.h"
#include "engine/uPeltoStatCache.h"
#include "platform/Errors.h"
#include "store/uMyFS.h"
#include "store/uMyFSStore.h"

namespace pelto {

namespace platform {
class LockFile;
}

class TPelto_Engine {
 public:
  // Create: finds the repository root at or above `dir` (an upward search
  // for ".Pelto"); without one, `dir` itself is the root of an empty
  // repository. Reads and creates nothing.
  explicit TPelto_Engine(std::string_view dir);
  ~TPelto_Engine();
  TPelto_Engine(const TPelto_Engine&) = delete;
  TPelto_Engine& operator=(const TPelto_Engine&) = delete;

  std::unique_ptr<TMyFS_Engine> Store;
  TPelto_IgonreList IgnoreList{this};
  std::string RootDir;  // the working-copy root, with a trailing '/'
  std::string ConfigFile;
  std::string IgnoreFile;
  std::string HistoryFile;
  std::string RenameFile;
  std::string CacheFile;
  std::unique_ptr<TMyContaner> Index;  // the staged snapshot, Version 0
  TMyHistoryData History;
  TMyRenameData Renames;
  std::unique_ptr<TPelto_Cache> Cache;
  // What the last scans learnt of the working files (Stat.dat).
  TPelto_StatCache StatCache;
  std::string StatFile;

  // Reads the metadata: ignore list, history and store, renames, index,
  // cache. Once per engine. Without `loadCache` the cache stays empty (to
  // rebuild a damaged one).
  void Load(bool loadCache = true);

  // "<root>/.Pelto/"
  std::string RepositoryDir() const;
  // The repository folder or its Objects folder when it is a symbolic link
  // (without a trailing '/'): nothing is read or written through one.
  // Empty when neither is.
  std::string LinkedRepositoryFolder() const;
  std::string IndexFile() const;

  void LoadIgnoreList();
  // Adds an exact relative path to the ignore list (upper-cased).
  void AddToIgnore(std::string_view name);
  void SaveIgnoreList();

  void LoadHistory();
  void LoadRenames();
  void LoadIndex();
  void SaveIndex();
  void DeleteIndex();
  void SaveHistory();
  // Writes Rename.txt, or deletes it when no rename is pending.
  void SaveRenames();

  // Loads Cache.dat, or rebuilds it when missing.
  void LoadCache();
  // Copies the newest version, every content resolved, into Cache.dat;
  // without versions nothing is written.
  void RebuildCache();
  void ResetCache();
  // Writes what the scan learnt of the working files, when it learnt
  // something and the repository folder exists; never fails for it.
  void SaveStatCache();

  // Makes `file` hold its bytes when its container inherits them: from the
  // status cache, or from the container of its LinkVersion. A missing
  // container or record leaves the content as it was and answers false.
  bool ReadContent(TMyFile& file, bool fromCache);
  // The record of the same name in version LinkVersion - 1; none when
  // LinkVersion is 1 or less or nothing is there.
  TMyFile* FindPreviousRecord(const TMyFile& file);

  // Turns the staged snapshot into the next version: writes its container,
  // links the previous one to it, extends History.txt, consumes the pending
  // renames it commits and empties the index. `date` 0 means now; an empty
  // name or e-mail takes the defaults. Nothing when nothing is staged.
  void Commit(std::string_view comment, std::string_view userName, FileTime date,
              std::string_view eMail);
  // Rewrites the newest version `last` from `staged` (the loader's merged
  // snapshot) in place: same number, same place in the chain.
  void ChangeLastCommit(std::string_view comment, std::string_view userName, TMyContaner& last,
                        TMyContaner& staged, std::string_view eMail);
  // The history window's revert of record `file` of version `container`:
  // the version takes the file as it was in the version before.
  void RevertRecord(TMyContaner& container, TMyFile& file);

  // Fills `target` with `older`'s records and then `newer`'s: a record not
  // yet there is copied when its source is a staged snapshot or holds its
  // content; one already there is replaced by a staged record or by a newer
  // LinkVersion.
  void MergeSnapshots(TMyContaner& target, const TMyContaner& older, const TMyContaner& newer);

  // The host path of a stored relative name under the root; refuses names
  // that would lead outside it or into the repository folder.
  std::string WorkingPath(std::string_view name) const;
  // Raises EUnsafeName for a name WorkingPath refuses.
  static void CheckWorkingName(std::string_view name);

  // The repository's writer lock (.Pelto/Lock, taken exclusively), held
  // while an instance lives (nested instances share it). Taking it waits a
  // while for other processes that read or write, then raises EBusyError;
  // it raises EStaleError when another process changed the repository's
  // files since this engine read them: writing then would undo that work.
  // Load holds the same lock shared while it reads, so that it never sees
  // a write half done.
  class WriteLock {
   public:
    explicit WriteLock(TPelto_Engine& engine);
    // Waiting at most `wait`: writes that may be left out (the caches) do
    // not hold the user up.
    WriteLock(TPelto_Engine& engine, std::chrono::milliseconds wait);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

   private:
    TPelto_Engine& engine_;
  };

 private:
  struct Fingerprint {
    bool Exists = false;
    std::uint64_t Identity = 0, Size = 0;
    FileTime Written = 0;
    bool operator==(const Fingerprint&) const = default;
  };
  static Fingerprint Take(const std::string& path);
  // The files whose change by another process makes this engine's view
  // stale, as they were read (or last written by this engine).
  void RememberFiles();
  void Remember(const std::string& path);
  void CheckNotStale() const;
  std::vector<std::string> WatchedFiles() const;
  void BuildCache();
  void RebuildCache(std::chrono::milliseconds wait);

  bool loaded_ = false;
  std::map<std::string, Fingerprint> seen_;
  std::unique_ptr<platform::LockFile> lock_;
  int lockDepth_ = 0;
};

}  // namespace pelto
