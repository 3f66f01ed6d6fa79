#pragma once
// One open repository: finds the root, owns the repository's state in
// memory, loads it and writes it back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../platform/Errors.h"
#include "../store/Progress.h"
#include "../store/uMyFS.h"
#include "../store/uMyFSStore.h"
#include "uMyHistory.h"
#include "uMyRename.h"
#include "uPeltoCache.h"
#include "uPeltoIgnore.h"
#include "uPeltoJournal.h"
#include "uPeltoProblems.h"
#include "uPeltoStatCache.h"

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
  // Journal.txt: a write of several files between its point and its
  // tidying (engine/uPeltoJournal.h).
  std::string JournalFile;
  std::unique_ptr<TMyContaner> Index;  // the staged snapshot, Version 0
  TMyHistoryData History;
  TMyRenameData Renames;
  std::unique_ptr<TPelto_Cache> Cache;
  // Set when Cache.dat turned out damaged: the store answered instead.
  std::string CacheWarning;
  // What the last scans learnt of the working files (Stat.dat).
  TPelto_StatCache StatCache;
  std::string StatFile;
  // What loading found wrong (engine/uPeltoProblems.h), in the order found.
  TRepositoryProblems Problems;

  // Reads the metadata: ignore list, history and store, renames, index,
  // cache. Once per engine. Without `loadCache` the cache stays empty (to
  // rebuild a damaged one). Loading repairs what an interrupted writer left
  // (a commit's tidying, a missing cache) when nobody else writes; without
  // `repair` it only reads, and the repairs are made in memory.
  void Load(bool loadCache = true, bool repair = true);

  // Raises EDamaged, saying what is wrong and what to do, while a problem
  // found at loading refuses commits: what writes or rewrites committed
  // versions (and a revert, which writes their contents back) asks first.
  void RequireIntactHistory() const;

  // The repository folder exists and this user cannot write to it: it can
  // be looked at, and every write (WriteLock) is refused with ERefused.
  bool ReadOnly() const;

  // A free name beside `path` for a damaged file kept aside
  // ("Index-damaged.dat", then "Index-damaged-2.dat", ...): host path.
  static std::string AsideName(const std::string& path);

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
  // Adds the names and saves the list; the list in memory changes only once
  // it is written.
  void SaveIgnoreListWith(std::span<const std::string> names);
  // Takes the entries equal to `names` (ignoring case) out and saves the
  // list, as SaveIgnoreListWith adds. Returns the entries taken out, as
  // they were written; nothing is written when there are none.
  std::vector<std::string> SaveIgnoreListWithout(std::span<const std::string> names);

  void LoadHistory();
  void LoadRenames();
  void LoadIndex();
  void SaveIndex();
  // Writes `index` as Index.dat (this engine's index or the one that is to
  // replace it); `progress` follows the compression of what it holds.
  void SaveIndexFrom(TMyContaner& index, TProgress& progress = NoProgress());
  void DeleteIndex();
  void SaveHistory();
  // Writes Rename.txt, or deletes it when no rename is pending.
  void SaveRenames();
  void SaveRenamesFrom(const TMyRenameData& renames);

  // Loads Cache.dat, or rebuilds it when missing.
  void LoadCache();
  // Copies the newest version, every content resolved, into Cache.dat;
  // without versions nothing is written. A failure keeps the cache this
  // engine had.
  void RebuildCache(TProgress& progress = NoProgress());
  void ResetCache();
  // When Cache.dat was cut short by another program while it was read: it
  // counts as absent from now on (the versions answer, with a warning), and
  // the answer is true. A scan that read it meanwhile is to be run again.
  bool SetAsideTornCache();
  // Raises EStaleError when the cache in use was cut short while it was read.
  void CheckCacheIntact() const;
  // Writes what the scan learnt of the working files, when it learnt
  // something; never fails for it. Before the repository folder exists (the
  // scan of a first `add`), it is kept and written with the first index.
  void SaveStatCache();
  // Deletes Stat.dat and what this engine knows of it: before a committed
  // record is rewritten, since the files it found clean were found equal
  // to the records as they were.
  void ForgetStatCache();

  // Makes `file` hold its bytes when its container inherits them: from the
  // status cache, or from the container of its LinkVersion. A missing
  // container or record leaves the content as it was and answers false.
  bool ReadContent(TMyFile& file, bool fromCache);
  // The content record `position` of `container` resolves to, as
  // ReadContent finds it (from the status cache first), making no record;
  // empty when the container or record holding it is missing.
  TContent ResolvedContent(const TMyContaner& container, int position);
  // The digest of the content `file` resolves to (its own when it holds its
  // content; otherwise that of the record holding it, which a record written
  // by another program may contradict), found without inflating anything:
  // from the status cache, else from the holding container's records. The
  // record's own when the holder is missing.
  TDigest ResolvedDigest(const TMyFile& file);
  // The same for record `position` of `container`, making no record.
  TDigest ResolvedDigest(const TMyContaner& container, int position);
  // The record of the same name in version LinkVersion - 1; none when
  // LinkVersion is 1 or less or nothing is there.
  TMyFile* FindPreviousRecord(const TMyFile& file);

  // The author of a new commit that names none.
  static constexpr const char* kDefaultUserName = "Torvanel";
  static constexpr const char* kDefaultEMail = "noreply@pelto.dev";

  struct TCommitInfo {
    std::int32_t Version = 0;  // the version written; 0 when nothing was staged
    // The commit counted, but tidying up after it did not finish (it is
    // finished before this engine's next write, or by the next engine).
    std::string Warning;
  };
  // Turns the staged snapshot into the next version: writes its container,
  // links the previous one to it, extends History.txt, consumes the pending
  // renames it commits and empties the index. `date` 0 means now; an empty
  // name or e-mail takes the defaults. Nothing when nothing is staged.
  // Everything is prepared (digests, compression) before the first write;
  // `progress` may cancel until then. A failure leaves memory as it was
  // (the previous version's link to the next one excepted, which disk then
  // holds too); after History.txt is written the commit counts.
  TCommitInfo Commit(std::string_view comment, std::string_view userName, FileTime date,
                     std::string_view eMail, TProgress& progress = NoProgress());
  // Makes `staged` (a commit's changed records: added, modified, deleted,
  // and both sides of each rename) the whole of version `version`, which
  // follows `last` (none for the first): every changed record linked to the
  // version, revisions counted on `last`'s records, the records `last`
  // holds and `staged` does not carried over, the links to the neighbours
  // set, the records sorted, and every content the version holds hashed
  // and compressed. The comment, author and date are the caller's. Writes
  // nothing; `progress` may cancel until it is done. Raises "Index '%s' is
  // corrupted!" when a change counts on a record that `last` lacks.
  static void CompleteVersion(TMyContaner& staged, const TMyContaner* last, std::int32_t version,
                              TProgress& progress = NoProgress());
  // Rewrites the newest version `last` from `staged` (the loader's merged
  // snapshot, left as it is) in place: same number, same place in the
  // chain. Fails as Commit does; `last` changes only once it is written.
  TCommitInfo ChangeLastCommit(std::string_view comment, std::string_view userName,
                               TMyContaner& last, const TMyContaner& staged, std::string_view eMail,
                               TProgress& progress = NoProgress());

  // Rewrites of a committed version (the history window's). Each writes the
  // version's container from a changed copy and changes `container` only
  // once that succeeded.
  //
  // Revert of record `file`: the version takes the file as the version
  // before had it (a committed deletion without an earlier record goes).
  // Rebuilds the status cache. False when there is nothing to go back to.
  bool RevertRecord(TMyContaner& container, TMyFile& file);
  // Takes record `file` out of the version; rebuilds the status cache.
  // Revert and removal raise ERefused when a later version inherits the
  // record's content.
  void RemoveRecord(TMyContaner& container, TMyFile& file);
  // A new comment, author, e-mail and date for the version.
  void EditCommit(TMyContaner& container, std::string_view comment, std::string_view userName,
                  std::string_view eMail, FileTime date);

  // A write of several files (engine/uPeltoJournal.h). BeginJournal before
  // the point (it adds to the journal the proofs of what the tidying will
  // change); after the point Tidy applies what the journal says to disk
  // (memory must already hold it), and tells what did not get written.
  // `left` receives the working files a shelf's journal left as they were,
  // because they changed in between (a shelf that was to go after applying
  // then stays).
  // DropJournal when the point could not be reached and nothing it
  // creates is there; Undo when the point could not be reached but what it
  // creates is (it is taken away now, or before the next write).
  void BeginJournal(TJournal& journal);
  void DropJournal() noexcept;
  std::string Tidy(const TJournal& journal, std::vector<std::string>* left = nullptr);
  void Undo(const TJournal& journal);
  // Whether the journal's point is on disk.
  bool Reached(const TJournal& journal) const;
  // What a journal left by a writer that is gone proves against the files
  // as they are: `listed` tells the versions History.txt lists, `index` is
  // the staged snapshot as read (none when not read).
  TJournalRecovery Recover(const TJournal& journal, const std::function<bool(std::int32_t)>& listed,
                           const TMyContaner* index) const;
  // The tidying, in memory: the pending renames, the staged snapshot.
  void ApplyJournal(const TJournal& journal, bool renames = true, bool index = true);

  // Fills `target` with `older`'s records and then `newer`'s: a record not
  // yet there is copied when its source is a staged snapshot or holds its
  // content; one already there is replaced by a staged record or by a newer
  // LinkVersion.
  void MergeSnapshots(TMyContaner& target, const TMyContaner& older, const TMyContaner& newer);

  // Writes `content` over the working file at host path `path` (making its
  // folders, which a failure takes away again), under the writer lock. The
  // temporary file lies in the repository's Temp folder and is moved into
  // place, so that a writer killed half way leaves nothing in the user's
  // folders; the next writer empties that folder. (Beside the file only
  // where the working copy spans another file system than the repository.)
  void WriteWorkingFile(const std::string& path, std::string_view content);
  // "<root>/.Pelto/Temp/"
  std::string WorkingTempDir() const;

  // Whether another process changed a metadata file (History.txt, Index.dat,
  // Rename.txt, Ignore.txt) since this engine read or last wrote it: what it
  // holds in memory is then stale.
  bool Stale() const;
  // What the rows of a scan rest on besides the staged snapshot, as it is on
  // disk now: History.txt, Rename.txt, Ignore.txt and the newest version's
  // file. Equal stamps, the same files (a commit, a rename, an ignored name
  // or a rewritten version changes it, whoever wrote it).
  std::vector<std::uint64_t> ScanStamp() const;
  // Load found a journal left by an interrupted writer: finishing it may
  // have moved working files (a shelf's), so a listing of the working copy
  // made before or during the load may not show them as they are.
  bool JournalFoundAtLoad() const { return journalAtLoad_; }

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
  // Writes Stat.dat as the last scan left it; never fails for it.
  void WriteStatCache();
  // At load, under the shared lock: a journal left by a write that did not
  // finish, applied in memory when it counted.
  void ReadJournal();
  // At load, once the journal is read: History.txt against the containers
  // in Objects (what it skipped, what it lists twice or lists without a
  // file, what it does not list).
  void NoticeHistoryDamage();
  // A damaged Index.dat is moved aside (never overwritten by the next save)
  // once the writer lock is held: at load when nobody else writes, else
  // before the next write of the index.
  void SetAsideDamagedIndex();

  // Then on disk (and a damaged index set aside), unless another process
  // writes or the engine only reads.
  void FinishJournalIfAlone();
  // Disk follows memory after an unfinished write; before any other write.
  void FinishJournal();
  // What writers stopped half way left (their temporary files in the
  // repository's folders, the Temp folder's files): removed by the writer
  // that takes the lock, since no other writer can be at work.
  void RemoveLeftovers() const noexcept;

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
  // The same for one file, right before this engine replaces or deletes
  // it: a write replaces only the file it read, even should another writer
  // have got in (the lock file removed under a holder, say).
  void CheckUnchanged(const std::string& path) const;
  std::vector<std::string> WatchedFiles() const;
  // A copy of the newest version with every content resolved, reusing what
  // `previous` holds.
  std::unique_ptr<TPelto_Cache> BuildCache(TPelto_Cache* previous, TProgress& progress);
  // Gives up at once, rather than after `wait`, when another process holds
  // the lock (the cache a load rebuilds is not worth waiting for).
  void RebuildCache(std::chrono::milliseconds wait, TProgress& progress);
  // After a rewrite of a committed version: a cache that cannot follow is
  // left as it was.
  void RebuildCacheAfterEdit();

  // The position in the cache's records of an inherited record; -1 when
  // the cache does not have it or cannot be read.
  int CachePosition(std::string_view name, std::int32_t linkVersion);
  TDigest ResolveDigest(std::string_view name, std::int32_t linkVersion,
                        std::int32_t containerVersion, const TDigest& own);

  bool loaded_ = false;
  bool repair_ = true;
  // Found while loading History.txt, judged once the journal is read.
  std::vector<TMyHistoryData::TSkippedLine> historySkipped_;
  std::vector<std::string> historyMissing_;
  // Index.dat did not read: why, until it is moved aside.
  std::string indexDamage_;
  bool cacheDamaged_ = false;
  // A journal whose tidying is not on disk yet, and what of it is to be
  // done.
  std::optional<TJournal> pending_;
  bool journalAtLoad_ = false;
  TJournalRecovery recovery_;
  // The working files the last tidying of a shelf's journal left as they were.
  std::vector<std::string> tidyLeft_;
  std::map<std::string, Fingerprint> seen_;
  std::unique_ptr<platform::LockFile> lock_;
  int lockDepth_ = 0;
  // What a scan learnt of the working files is not written yet: the
  // repository folder was not there (SaveStatCache).
  bool statCacheWaiting_ = false;
};

}  // namespace pelto
