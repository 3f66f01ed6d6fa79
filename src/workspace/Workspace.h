#pragma once
// One open working copy, as a front end holds it: the engine and the status
// loader over it, the commit mode, and every operation a window or pelto-cli
// runs on them. Each operation here is the one sequence of engine calls it
// takes (stage then save the index, commit then rebuild the cache when it
// lags, ...); front ends call these and never the engine's steps.
//
// Failures: an operation that raises leaves the workspace as it was before
// the call: the engine's memory untouched, or, where a file on disk was
// already replaced and could not be put back, read again from disk, so
// that memory and disk agree. A failed or cancelled rescan leaves nothing
// loaded (the project folder stays chosen), as the main window shows it.
//
// Rows: the listeners (Listener.h) hear before any operation frees, moves
// or replaces the rows of the lists, and again once the lists hold what
// they hold now, failure or not.
//
// Threads: a workspace belongs to one thread (the user interface's). The
// long operations (rescan, commit, cache rebuild, staging and unstaging
// rows) take a runner (Runner.h)
// and run their work on it, which may be one worker thread; until their
// completion has run on the owner's thread the workspace is busy: it
// refuses every other operation (ERefused) and the owner only reads the
// row lists and their contents (painting, the inline view). The work never
// changes a row: a scan builds a new engine and loader that share nothing
// with the workspace and are swapped in by the completion; a commit or a
// cache rebuild uses the engine, whose rows they leave alone; staging
// builds and saves the next staged snapshot with the engine, and its
// completion moves the rows. Contents and the lines of rows may be read
// from both threads at once.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// pelto-cli reads the rows' fields; the desktop program reads them through
// workspace/Rows.h.
#include "../diff/LineChoice.h"
#include "../engine/Shelves.h"
#include "../engine/uListBoxData.h"
#include "../engine/uPeltoProblems.h"
#include "../engine/uPeltoRepair.h"
#include "../platform/Time.h"
#include "../store/Content.h"
#include "../store/Progress.h"
#include "../store/ScanWarnings.h"
#include "History.h"
#include "Runner.h"

namespace pelto {

class IWorkspaceListener;
class TListItemData;
class TPelto_Engine;
class TPeltoEngine_Loader;
class TMyContaner;
class TOptions;
struct TComparison;

enum class TCommitMode : std::uint8_t { NewCommit, ChangeLastCommit };

// What a rescan needs, taken on the owning thread.
struct TScanRequest {
  std::string ProjectDir;
  TCommitMode Mode = TCommitMode::NewCommit;
  // While the last commit is being changed: a copy of what was staged, so
  // that it survives the rescan.
  std::unique_ptr<TMyContaner> Preserved;
  TScanRequest();
  ~TScanRequest();
  TScanRequest(TScanRequest&&) noexcept;
  TScanRequest& operator=(TScanRequest&&) noexcept;
};

// A scanned repository, ready to be swapped in.
struct TScanResult {
  std::unique_ptr<TPelto_Engine> Engine;
  std::unique_ptr<TPeltoEngine_Loader> Loader;
  TCommitMode Mode = TCommitMode::NewCommit;
  TScanResult();
  ~TScanResult();
  TScanResult(TScanResult&&) noexcept;
  TScanResult& operator=(TScanResult&&) noexcept;
};

// Opens the repository of request.ProjectDir with a new engine and loader
// and scans it. Runs on any thread; shares nothing with any workspace.
// Raises ENotFound "Project directory not exists.\n\r(%s)" for a folder that
// does not exist, ECancelled when the token asks to stop (nothing was
// written then), and whatever loading or scanning raises.
TScanResult ScanProject(TScanRequest request, TProgress& progress = NoProgress());

// Reads the list of text-file extensions the program uses from the
// settings location (once at start, before any scan).
void LoadFileTypes();

// The working-copy root that holds `dir`: the nearest folder at or above it
// with a repository folder, with a trailing '/'; empty when there is none
// (the first write would then start one in `dir` itself).
std::string FindWorkingCopy(std::string_view dir);

// Starts an empty repository in `dir`, creating the folder when missing.
// Returns false when `dir` holds one already. Raises ERefused when `dir`
// lies inside another working copy: that one would go on listing the new
// one's files as its own.
bool InitRepository(std::string_view dir);

// Rebuilds History.txt of the repository holding `dir` from the versions'
// own links (see engine/uPeltoRepair.h): what a repository opened as
// damaged asks for. No workspace may hold that repository open meanwhile
// with anything to write; reopen it afterwards.
TRepairReport RepairRepository(std::string_view dir);

// The two versions of a row's file that a patch carries (History.h). A
// rename pair is one change, whichever of its rows is asked for.
using TRowVersions = TFileChange;

// A commit's author: the one the request gives; else a new commit is by
// the author of `Options` (the built-in one where those say nothing), and a
// changed last commit keeps its own. Both front ends follow this one rule.
struct TCommitRequest {
  std::string Comment;                // blanks and control characters at both ends are dropped
  std::string UserName;               // the author given for this commit; empty: none given
  std::string EMail;                  // the address given for this commit; empty: none given
  FileTime Date = 0;                  // a new commit's date; 0: now
  const TOptions* Options = nullptr;  // whose author a new commit takes when none is given
};

struct TCommitOutcome {
  std::int32_t Version = 0;  // the version written or changed
  bool Changed = false;      // the last commit was changed rather than a new one made
  // The author the version carries, and whether the request named none, so
  // that the built-in name or address was taken.
  std::string UserName;
  std::string EMail;
  bool DefaultAuthor = false;
  // What went wrong after the commit was made (a cache that could not be
  // rebuilt, a scan after it that failed): worth telling, not a failure.
  std::vector<std::string> Warnings;
};

// The completion of an operation that moves rows: how many it moved (a
// rename pair counts once), 0 when `error` is set.
using TCountDone = std::function<void(std::exception_ptr error, int count)>;

// The completion of a commit: the outcome is meaningful when `error` is null.
using TCommitDone = std::function<void(std::exception_ptr error, const TCommitOutcome& outcome)>;

// What shelving or applying a shelf did, for a front end to tell.
struct TShelfDone {
  int Id = 0;     // the shelf made or applied
  int Files = 0;  // how many files it holds
  // Applying was refused, before anything changed, because these files
  // (stored names) changed since the shelf was made; forcing it writes
  // over them.
  std::vector<std::string> ChangedSince;
  std::vector<std::string> Warnings;  // what went wrong after it was done
};

// The completion of a shelf's operation: the outcome is meaningful when
// `error` is null.
using TShelfCompletion = std::function<void(std::exception_ptr error, const TShelfDone& done)>;

// What "Show Changes" did with a row.
struct TShowChangesResult {
  enum class TKind {
    Nothing,     // nothing to compare, or the options choose no comparer
    Started,     // an outside comparison program was started
    SideBySide,  // for the front end's own side-by-side view: `Comparison`
  };
  TKind Kind = TKind::Nothing;
  std::shared_ptr<const TComparison> Comparison;
};

class TWorkspace {
 public:
  TWorkspace();
  // Frees what is open without telling the listeners (they go first).
  ~TWorkspace();
  TWorkspace(const TWorkspace&) = delete;
  TWorkspace& operator=(const TWorkspace&) = delete;

  // ---- who hears of the rows --------------------------------------------------

  // `listener` (not owned) hears of every change of the rows until removed.
  void AddListener(IWorkspaceListener& listener);
  void RemoveListener(IWorkspaceListener& listener);

  // ---- state ---------------------------------------------------------------

  // The folder being opened or open, with a trailing separator once opened;
  // empty when none was chosen.
  const std::string& ProjectDir() const { return projectDir_; }
  // An engine is open (with or without a scan).
  bool HasEngine() const { return engine_ != nullptr; }
  // The open engine's working copy has a repository folder; without one
  // nothing is tracked yet.
  bool HasRepository() const;
  // A scan succeeded: the engine and the loader with its two lists.
  bool IsLoaded() const { return loader_ != nullptr; }
  // A long operation runs on a runner and has not completed yet.
  bool Busy() const { return busy_; }
  TCommitMode Mode() const { return mode_; }
  // The loader shows the last commit being changed.
  bool ChangingLastCommit() const;
  // The repository holds at least one version.
  bool CanChangeLastCommit() const;
  // The number of the newest version; 0 without an engine or a version.
  std::int32_t NewestVersion() const;
  // The loader compares with a committed version.
  bool HasBase() const;
  TPelto_Engine* Engine() const { return engine_.get(); }
  TPeltoEngine_Loader* Loader() const { return loader_.get(); }
  // The unstaged rows in the order the lists show them; the staged rows in
  // the loader's order. Empty when nothing is loaded.
  std::vector<TListItemData*> UnstagedRows() const;
  std::vector<TListItemData*> StagedRows() const;
  // How many rows each list holds, without putting them in order.
  std::size_t UnstagedCount() const;
  std::size_t StagedCount() const;
  // What the last scan skipped or set right by itself (symbolic links,
  // special files, names the repository cannot store, ...), each with its
  // kind; empty when nothing is loaded. An ignored path is never among them.
  std::span<const TScanWarning> ScanWarnings() const;
  // Those warnings in one line, for a status bar or a terminal ("96
  // symbolic links skipped"); empty when there are none.
  std::string WarningSummary() const;
  // Their messages, one each, for the list behind that line.
  std::vector<std::string> Warnings() const;
  // The folders the last scan listed, as stored names ("" the root,
  // "sub\\deeper"); ignored folders are never among them. Empty when
  // nothing is loaded. What a watcher of the working copy watches.
  std::vector<std::string> ScannedFolders() const;
  // Whether the scan leaves out an entry by its bare name (the repository
  // folder, the ignore patterns of the last scan).
  bool IgnoredName(std::string_view bareName) const;
  // What loading found wrong with the open repository, each with what to do
  // (a damaged History.txt, an Index.dat set aside, conflicting pending
  // renames, a read-only repository): for the window's notice and
  // pelto-cli's warnings. Empty when nothing is open. Every load (a rescan
  // too) finds them again: a damaged History.txt is told until it is
  // repaired, an Index.dat only by the load that set it aside (tell it
  // then: the next load finds nothing wrong).
  const TRepositoryProblems& Problems() const;
  // A problem refuses commits (and the other writes of committed versions,
  // reverts included): each raises EDamaged saying why until it is repaired.
  bool RefusesCommits() const;
  // The comment of the last commit, shown while it is being changed.
  std::string LastCommitComment() const;

  // ---- opening and scanning ------------------------------------------------
  // The forms with a runner complete through `done`, on the owner's thread,
  // and never raise themselves; the forms without one run inline and raise.

  // Chooses `dir`, selects the mode (the window's open selects New Commit)
  // and scans. On failure nothing is loaded, and a missing folder is
  // forgotten again.
  void OpenProject(std::string_view dir, IRunner& runner, TDone done,
                   TCommitMode mode = TCommitMode::NewCommit);
  void OpenProject(std::string_view dir, TProgress& progress = NoProgress(),
                   TCommitMode mode = TCommitMode::NewCommit);
  // Scans again in the current mode; while the last commit is being
  // changed, what was staged is kept. Fails with ERefused "Repository is
  // not loaded." when no folder was chosen. What is loaded stays listed
  // while the scan runs; on failure nothing is loaded.
  void Rescan(IRunner& runner, TDone done);
  void Rescan(TProgress& progress = NoProgress());
  // Scans again after changes to `changedNames` alone (stored names of files
  // or folders, '/' taken for '\\'; a folder stands for everything below
  // it, new files in new folders included): those are looked at again, and
  // the rows of every other name are taken from the last scan. The lists
  // come out as a whole scan would make them (renames, deletions, new
  // files, ignored paths, pending renames and staged rows alike). A whole
  // scan is made instead (Rescan above) when the last scan cannot be
  // started from: none is loaded, it was of some names only, the mode
  // changed, another process changed the repository, a commit, a rename
  // or a change of the ignore list was written since, or more than
  // kMaxChangedNames names (or the root, or an unsafe name) are given. No
  // names with a usable last scan: nothing changed, and nothing is done.
  // Fails as Rescan does; a failed or cancelled one leaves nothing loaded.
  void Rescan(std::span<const std::string> changedNames, IRunner& runner, TDone done);
  void Rescan(std::span<const std::string> changedNames, TProgress& progress = NoProgress());
  // Beyond this many changed names a whole scan is as quick.
  static constexpr std::size_t kMaxChangedNames = 500;
  // Selects the commit mode and rescans.
  void SetMode(TCommitMode mode, IRunner& runner, TDone done);
  void SetMode(TCommitMode mode, TProgress& progress = NoProgress());
  // Forgets the loader and the engine (the folder stays chosen).
  void Close();
  // Opens the engine alone, without a scan, for work that needs no lists
  // (a new commit, ignoring names, renaming, the cache). Chooses `dir`.
  void OpenEngine(std::string_view dir, bool loadCache = true);

  // Scans the open engine's working copy for the rows of `names` alone
  // (stored names of files or folders; see TPeltoEngine_Loader::Scan), in
  // New Commit mode: what a verb that names its files needs, without
  // reading the rest of the tree. On failure nothing is loaded.
  void ScanOnly(std::span<const std::string> names, TProgress& progress = NoProgress());

  // ---- staging ---------------------------------------------------------------
  // Rows are the loader's; each returns how many were handled (a rename pair
  // counts once) and saves what it changed before it changes the lists.

  // Moves unstaged rows to the staged list and saves the staged snapshot
  // (compressing what it holds: `progress` follows that). With a runner,
  // the work (checking the rows, building the next snapshot and saving it)
  // may run on a worker while the rows stay listed, and the rows move in
  // the completion; a failure or a cancellation leaves the lists, the
  // staged snapshot and Index.dat as they were.
  void Stage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done);
  int Stage(std::span<TListItemData* const> rows, TProgress& progress = NoProgress());
  // Moves staged rows back and saves the staged snapshot, as Stage does.
  void Unstage(std::span<TListItemData* const> rows, IRunner& runner, TCountDone done);
  int Unstage(std::span<TListItemData* const> rows, TProgress& progress = NoProgress());
  // Writes the older side of each unstaged row over its working file (a
  // pending rename moves back) and drops the row.
  int Revert(std::span<TListItemData* const> rows);
  // ---- part of a file ------------------------------------------------------
  // Some changed lines of one row (see diff/LineChoice.h): the staged
  // content made lies between the older side and the working file, and the
  // file shows in both lists as a file staged and then changed. A pick of
  // every change is the whole-row operation; a pick of none changes nothing
  // and returns 0, else 1. Binary files, rename pairs, deletions and new
  // files (rows without an older side) are refused with ERefused saying
  // so; WholeOnly tells beforehand.

  // Why only the whole row can be staged, unstaged (`stagedList`) or
  // reverted: "a binary file", "a new file", "a deletion" or "part of a
  // rename"; null when part of it can be.
  static const char* WholeOnly(const TListItemData& row, bool stagedList);
  // Stages the picked lines of an unstaged row and saves the staged snapshot.
  int StageLines(TListItemData& row, const TLinePick& pick, TProgress& progress = NoProgress());
  // Takes the picked lines of a staged row out of what is staged.
  int UnstageLines(TListItemData& row, const TLinePick& pick, TProgress& progress = NoProgress());
  // Writes the working file of an unstaged row with the picked changes
  // undone, the rest as it is.
  int RevertLines(TListItemData& row, const TLinePick& pick);

  // Adds the rows' names to the ignore list, saves it once, and takes the
  // rows out of the unstaged list (they stay away until the next rescan).
  int Ignore(std::span<TListItemData* const> rows);
  // Adds exact relative names (stored form) to the ignore list and saves it.
  void IgnoreNames(std::span<const std::string> names);
  // The committed files (of the newest version) that ignoring `name` would
  // hide. As a pattern (a name without a folder part matches that name at
  // every depth, a file's or a folder's, which hides everything below it)
  // the files would show as deleted, and 'add -A' would drop them from the
  // next version; the file whose path `name` is, is left out of the lists
  // of changes instead: its changes would no longer show.
  struct THiddenFiles {
    std::vector<std::string> AsPattern;
    std::vector<std::string> AsPath;
  };
  THiddenFiles HiddenByIgnoring(std::string_view name) const;
  // Takes exact entries (ignoring case) out of the ignore list and saves it;
  // returns the entries taken out, as they were written. Raises ENotFound
  // "'%s' is not in the ignore list" for a name that is no entry, before
  // anything is written.
  std::vector<std::string> UnignoreNames(std::span<const std::string> names);

  // Stages the deletion of committed files (stored names of files of the
  // newest version; a folder: every such file below it) and deletes them
  // from the working copy, or keeps them there with `keepFiles` (they are
  // then no longer in the next version, and show as new). Refuses, before
  // anything changes, a name that is no committed file, a file in a pending
  // or staged rename, and, unless `force` or `keepFiles`, a file whose
  // working copy or staged content differs from the committed one (its
  // changes would be lost). Rescans when a scan was loaded. Returns the
  // stored names removed.
  std::vector<std::string> Remove(std::span<const std::string> names, bool keepFiles, bool force);

  // ---- committing ------------------------------------------------------------

  // Commits what is staged as a new version, or changes the last commit in
  // that mode; rebuilds the cache when it would lag; selects New Commit and,
  // when a scan was loaded, scans again (a scan that fails after the commit
  // is a warning of the outcome, and leaves nothing loaded). Fails with
  // ERefused "Repository is not loaded." without an engine and "No files
  // for commit." when nothing is staged.
  void Commit(const TCommitRequest& request, IRunner& runner, TCommitDone done);
  TCommitOutcome Commit(const TCommitRequest& request, TProgress& progress = NoProgress());
  // The commit alone, inline, without the scan after it (the mode is New
  // Commit again). ECancelled only before anything is written.
  TCommitOutcome CommitStaged(const TCommitRequest& request, TProgress& progress = NoProgress());

  // Rebuilds the status cache, then scans again when a scan was loaded.
  void RebuildCache(IRunner& runner, TDone done);
  void RebuildCache(TProgress& progress = NoProgress());
  // The rebuild alone.
  void RebuildCacheOnly(TProgress& progress = NoProgress());

  // ---- renaming committed files ------------------------------------------------

  // Moves a committed file (or folder) of the newest version and records the
  // rename; rescans when a scan was loaded. Returns false when there was
  // nothing to move. Raises ERefused "Only committed files can be renamed"
  // without a version. With `alreadyMoved` the user moved it already: the
  // rename is only recorded.
  bool RenameFile(std::string_view oldName, std::string_view newName, bool alreadyMoved = false);
  bool RenameFolder(std::string_view oldFolder, std::string_view newFolder,
                    bool alreadyMoved = false);
  // Either of the two, as `oldName` is a committed file or a folder; a
  // `newName` that is an existing folder (empty: the root) receives it
  // under its own name, as mv does. Raises ENotFound when `oldName` is
  // neither. Returns the name it was moved to.
  std::string Move(std::string_view oldName, std::string_view newName, bool alreadyMoved = false);

  // ---- shelves ------------------------------------------------------------------------
  // Work put aside for a while (engine/Shelves.h). Each needs an engine;
  // Shelve needs a scan in New Commit mode. The ones that change the
  // working copy leave no scan loaded (the lists would be stale): the
  // front end rescans before it shows them.

  // Puts what the scan lists as staged or changed aside (new files only
  // with `includeNew`) as a new shelf, and takes the working copy and the
  // staged snapshot back to the newest version. Raises ERefused "No local
  // changes to shelve" when there is nothing.
  TShelveOutcome Shelve(const std::string& comment, bool includeNew,
                        TProgress& progress = NoProgress());
  // The same as long work, followed by a rescan that replaces the rows
  // (also when shelving failed part way, so that the lists show what disk
  // holds; not when it was refused or cancelled before anything changed).
  void Shelve(const std::string& comment, bool includeNew, IRunner& runner, TShelfCompletion done);
  // Whether Shelve would be refused for the mode or a damaged repository:
  // it needs a scan in New Commit mode of a repository with a version.
  bool CanShelve() const;
  // The shelves, newest first.
  std::vector<TShelfInfo> Shelves();
  TShelfInfo Shelf(int id);
  // What applying shelf `id` changes, file by file.
  std::vector<TShelfChange> ShelfChanges(int id);
  // Brings shelf `id` back (engine/Shelves.h ApplyShelf); with `drop` it
  // goes once applied. Returns warnings worth telling.
  std::vector<std::string> ApplyShelf(int id, bool force, bool drop);
  // The same as long work, followed by a rescan that replaces the rows.
  // A refusal over files changed since the shelf was made is no failure:
  // the outcome names them (ChangedSince), nothing changed and nothing is
  // rescanned.
  void ApplyShelf(int id, bool force, IRunner& runner, TShelfCompletion done);
  void DropShelf(int id);

  // ---- comparing -----------------------------------------------------------------

  // "Show Changes" of a row (of the staged list when `stagedList`) with the
  // comparer `options` choose: both sides written to temporary files, and
  // an outside program started or the comparison handed back for the front
  // end's side-by-side view. Raises when a program cannot be started.
  TShowChangesResult ShowChanges(const TListItemData& row, bool stagedList,
                                 const TOptions& options);
  // The old and the new version of a row's file (of the staged list when
  // `stagedList`): a deletion's old content is read from the base.
  TRowVersions Versions(const TListItemData& row, bool stagedList);
  // What differs from committed version `version` to the working copy as
  // the last scan saw it (every file a commit of all changes would hold),
  // or to the staged snapshot with `staged`; renames paired, those recorded
  // since the version and those pending or staged. Raises ENotFound for a
  // version that does not exist.
  std::vector<TFileChange> CompareWithVersion(std::int32_t version, bool staged);

 private:
  struct TScanJob;
  struct TShelfJob;
  class TRowsChange;

  void RequireLoaded() const;
  void RequireEngine() const;
  // A shelf's operation on `runner`: `work` on the engine (true when it
  // may have changed the working copy), then the rescan when it did; the
  // finish replaces the rows.
  void RunShelfOperation(IRunner& runner, std::string what, std::shared_ptr<TShelfJob> job,
                         std::function<bool(TProgress&)> work, TShelfCompletion done);
  // Raises ERefused while a long operation runs.
  void RequireIdle() const;
  // Runs `work` on `runner` as the one operation under way: busy until
  // `finish` (which takes in the result, or cleans up and raises the
  // failure again) has run on the owner's thread; `done` then hears what
  // failed.
  void RunOperation(IRunner& runner, std::string what, IRunner::TWork work,
                    std::function<void(std::exception_ptr)> finish, TDone done);
  // What a rescan needs, taken on the owning thread (raising as Rescan
  // fails without a folder).
  TScanRequest PrepareRescan() const;
  // The changed names as a scan of some names takes them; none when the
  // last scan cannot be started from and a whole scan is due.
  std::optional<std::vector<std::string>> IncrementalScope(
      std::span<const std::string> changedNames) const;
  // Swaps a scan's result in, or leaves nothing loaded after a failed one.
  void Apply(TScanResult result);
  void ScanFailed();
  // Stage (`unstage` false) or Unstage on a runner.
  void MoveRows(bool unstage, std::span<TListItemData* const> rows, IRunner& runner,
                TCountDone done);
  // The commit and its cache policy, on the engine alone: the work of a
  // commit, which may run on a worker.
  TCommitOutcome CommitWork(const TCommitRequest& request, TProgress& progress);

  std::string projectDir_;
  TCommitMode mode_ = TCommitMode::NewCommit;
  std::unique_ptr<TPelto_Engine> engine_;
  std::unique_ptr<TPeltoEngine_Loader> loader_;  // destroyed before engine_
  std::vector<IWorkspaceListener*> listeners_;
  int rowsChanging_ = 0;  // nested changes of the rows under way
  bool busy_ = false;
};

}  // namespace pelto
