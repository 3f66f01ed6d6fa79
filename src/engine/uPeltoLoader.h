#pragma once
// The status loader: compares the working copy, the staged snapshot and
// the base version and fills the unstaged and staged row lists. Staging,
// unstaging and reverting move rows between them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../diff/LineChoice.h"
#include "../store/NameTable.h"
#include "../store/Progress.h"
#include "../store/uMyFileObjects.h"
#include "uListBoxData.h"
#include "uMyRename.h"

namespace pelto {

class TPelto_Engine;
class TMyContaner;
class TMyFile;
struct TMyRenameItem;

// The working copy listed ahead of a scan, while the repository is read
// (the two are independent, and the listing is most of a clean scan): the
// tree, what the listing skipped, and the ignore patterns it listed with.
struct TWorkTreeListing {
  std::string Root;
  std::vector<std::string> Patterns;
  std::unique_ptr<TFolderObject> Tree;  // none when the listing failed
  std::vector<TScanWarning> Warnings;
  std::vector<TUnreadableFolder> Unreadable;
};

class TPeltoEngine_Loader {
 public:
  explicit TPeltoEngine_Loader(TPelto_Engine& engine);
  ~TPeltoEngine_Loader();
  TPeltoEngine_Loader(const TPeltoEngine_Loader&) = delete;
  TPeltoEngine_Loader& operator=(const TPeltoEngine_Loader&) = delete;

  std::unique_ptr<TFolderObject> WorkTree;
  TPeltoDataList Staged;
  TPeltoDataList Unstaged;
  TPelto_Engine& Engine;
  TMyContaner* StagedSnapshot = nullptr;
  TMyContaner* Base = nullptr;
  TMyContaner* BasePrevious = nullptr;
  bool ChangingLastCommit = false;
  TFileIgnoreList IgnorePatterns;

  // What the scan skipped or set right by itself, for the caller to show.
  std::vector<TScanWarning> Warnings;
  // Rows taken out of the unstaged list by "Add To Ignore": kept until the
  // next scan, since other rows may still refer to them.
  TPeltoDataList Ignored;

  // Chooses the staged snapshot and the base. `preserved`: a copy of the
  // previous loader's staged snapshot, carried over a rescan while the last
  // commit is being changed.
  void Open(const TMyContaner* preserved, bool changingLastCommit);
  // Fills both lists. Once after Open. Reports the working files and
  // their bytes; a cancellation, checked between files, raises ECancelled
  // before anything is written (the scan writes only at its end: the index
  // when a staged change followed its file's rename, and the stat cache).
  // With `only` (stored names of files or folders), the rows of those
  // alone (and of every rename): the rest of the working copy is not read.
  void Scan(TProgress& progress = NoProgress(), std::span<const std::string> only = {});
  // A whole scan that takes the tree from `ahead` when it was listed from
  // this engine's root with the patterns Open loaded (otherwise the tree
  // is listed again, and a listing that failed fails here as it would).
  void Scan(TProgress& progress, TWorkTreeListing&& ahead);
  // Reads what a scan compares the listed files with (the stat cache), for
  // a caller about to wait for a listing made alongside: the scan then
  // starts with it read.
  void ReadAhead();
  // Lists the working copy of the project at `dir` as the next whole scan
  // will, reading nothing of its repository but the ignore list. Never
  // raises: a listing that failed leaves the tree empty.
  static TWorkTreeListing ListAhead(std::string_view dir);
  // The scan covered the whole working copy, not some names only.
  bool Whole() const { return scope_.empty(); }
  // The rows still stand for the repository as it is: no other process
  // changed it since the engine read it, and no version, rename or ignore
  // list was written since the scan. A rescan of the names that changed
  // may then start from them (TakeOver).
  bool Current() const;
  // After a Scan of some names, on the engine of `last` (a whole scan,
  // still Current): takes the rows and warnings of every other name from
  // `last`, so that the lists are the ones a whole scan would make now, and
  // stands for a whole scan from then on, its tree (WorkTree) the last one
  // with what the scope holds now in place of what it held. Rename rows are
  // this scan's, which makes every rename's again. `last` is left empty.
  void TakeOver(TPeltoEngine_Loader& last);
  // Whether a name is one the scan was asked for.
  bool InScope(std::string_view name) const;
  // Whether the base, the staged snapshot or a pending rename has a file
  // below folder `folder` (a stored name).
  bool TracksBelow(std::string_view folder) const;
  // The rows of staged and pending renames; true when a staged change was
  // moved to its file's new name (the index is then to be saved).
  bool ScanRenames();
  void ScanFolder(TFolderObject& folder);
  void CompareStaged(const std::string& name, TMyFile& staged, TListItemData& row,
                     TMyContaner& baseSource);
  void FindMissing();
  // Saves the next staged snapshot before the lists change (the caller's
  // SaveIndex, when the snapshot is the engine's index); none keeps the
  // change in memory.
  using TSaveSnapshot = std::function<void(TMyContaner& next)>;

  // Stages rows of Unstaged (a rename pair counts once); returns how many.
  // Every row is checked before anything changes; a failure, `save`'s
  // included, leaves the lists and the snapshot as they were.
  int AddToCommit(std::vector<TListItemData*> selection, const TSaveSnapshot& save = {});
  // Moves rows of Staged back; returns how many. Fails as AddToCommit does.
  int RemoveFromCommit(std::vector<TListItemData*> selection, const TSaveSnapshot& save = {});

 private:
  struct Step;

 public:
  // The same in two steps, for a caller that runs the long part on a worker
  // while the rows stay shown (workspace/Runner.h). The preparation checks
  // the selection, builds the next staged snapshot and saves it through
  // `save`; it changes no row, list or snapshot of this loader (only the
  // engine, which the caller holds for it meanwhile), so a failure or a
  // cancellation (`progress`'s token, checked until `save` writes) leaves
  // everything as it was. FinishStaging, on the thread that owns the rows,
  // puts the snapshot in place and moves the rows; nothing else may change
  // the loader between the two.
  class TStagingPlan {
   public:
    TStagingPlan();
    ~TStagingPlan();
    TStagingPlan(TStagingPlan&&) noexcept;
    TStagingPlan& operator=(TStagingPlan&&) noexcept;
    // How many rows it moves (a rename pair counts once).
    int Count() const;

   private:
    friend class TPeltoEngine_Loader;
    bool unstage_ = false;
    std::vector<Step> steps_;
    std::unique_ptr<TMyContaner> next_;
    // The list the rows go to, as its rows stand once sorted, by position:
    // sorting is done by the preparation.
    std::unordered_map<const TListItemData*, std::size_t> order_;
  };
  TStagingPlan PrepareAddToCommit(std::vector<TListItemData*> selection,
                                  const TSaveSnapshot& save = {},
                                  TProgress& progress = NoProgress());
  TStagingPlan PrepareRemoveFromCommit(std::vector<TListItemData*> selection,
                                       const TSaveSnapshot& save = {},
                                       TProgress& progress = NoProgress());
  // Returns the plan's count.
  int FinishStaging(TStagingPlan plan);
  // Fills the staged snapshot's record for a row just staged.
  void StageRecord(TListItemData& row);
  // Writes the older side of each row of Unstaged back over its working
  // file; returns how many rows were reverted. Each row is done whole
  // before the next: a failure leaves the rows before it reverted, and the
  // failing row's file and lists as they were.
  int Revert(std::vector<TListItemData*> selection);

  // ---- part of a row ----
  // Staging, unstaging or reverting some changed lines of a row leaves the
  // file as a file staged and then changed leaves it: a staged row and its
  // "modified after staging" companion, the staged content lying between
  // the older content and the working file. Each call fails as the whole-row
  // operations do, changing nothing; a choice that takes every change is the
  // whole-row operation, one that takes none changes nothing and returns 0.

  // Why only the whole row can be staged, unstaged (`stagedList`) or
  // reverted: "a binary file", "a new file", "a deletion" or "part of a
  // rename"; null when part of it can be.
  static const char* WholeOnly(const TListItemData& row, bool stagedList);
  // The blocks of a row's comparison cut as `cut`: its own comparison for
  // View, the patch's for Patch (refused for a content holding a NUL byte).
  static std::vector<TDiffBlock> PickBlocks(TListItemData& row, TLineCut cut);
  // Stages the picked lines of a row of Unstaged; returns 1, or 0 when the
  // pick takes no change. Raises ERefused when only the whole row can be
  // staged.
  int AddLinesToCommit(TListItemData& row, const TLinePick& pick, const TSaveSnapshot& save = {});
  // Takes the picked lines of a row of Staged out of the staged content.
  int RemoveLinesFromCommit(TListItemData& row, const TLinePick& pick,
                            const TSaveSnapshot& save = {});
  // Writes the working file of a row of Unstaged back with the picked lines
  // as the row's older side has them, the rest as they are.
  int RevertLines(TListItemData& row, const TLinePick& pick);

  // Sorts by FileName, bytes as unsigned values, case significant.
  static void SortLists(TPeltoDataList& list);
  void Clear();

 private:
  void ScanStagedRenames();
  // True when a staged change moved back to its file's old name.
  bool ForgetUndoneRenames();
  // True when a staged change moved to its file's new name.
  bool ScanPendingRenames();
  void AddChangedAfterStaging(TListItemData& stagedNew);
  // A working file as a content read when used, with its digest (`digest`).
  // `listed`: the file as the scan's listing has it, when the caller
  // looked it up already.
  TContent WorkingContent(const std::string& name, TDigest& digest,
                          const TFileObject* listed = nullptr);
  // The file of stored name `name` (exact spelling) as the enumeration of
  // this scan found it; none when it did not (not there, ignored, out of
  // scope, or reached through a link). A folder moved with thousands of
  // files has a pending rename for each: they are looked up here instead of
  // on disk one by one.
  const TFileObject* EnumeratedFile(const std::string& name);
  // Whether the working file of `name` is there (the enumeration's answer,
  // else the disk's); raises EUnsafeName for a way through a link.
  bool WorkingFileThere(const std::string& name);
  // The enumeration's files: their names side by side, each file with
  // where its name is, found through a table of the names' hashes.
  struct TEnumerated {
    std::size_t At, Length;
    const TFileObject* File;
  };
  std::string enumeratedNames_;
  std::vector<TEnumerated> enumerated_;
  TNameTable enumeratedTable_;
  bool enumeratedIndexed_ = false;

  struct Job;
  // A job for every file below `folder`, in enumeration order. `byName`
  // (upper-cased names) when two names of the tree may differ in letter
  // case only: the jobs are then classified here, to keep one of two such
  // names, and are left for the caller to classify otherwise.
  // `path`: the folder's relative name with its separator (empty for the
  // root); `names` collects every job's name.
  void Prepare(TFolderObject& folder, std::string& path, std::deque<Job>& jobs, std::string& names,
               std::unordered_map<std::string, std::size_t>* byName);
  static std::string_view NameOf(const Job& job, const std::string& names);
  // What the stat cache knows of a file of the base: reads in place only,
  // so jobs are looked at on all cores (`hint`: where the last name of the
  // same thread was found).
  void Look(Job& job, std::string_view name, std::size_t* hint) const;
  // Whether a file of the base is to be read, once looked at: resolving
  // its record may read a container, so this runs on the engine's thread.
  void Decide(Job& job, std::string_view name);
  // Where the last name of a run of jobs was found among the staged and
  // the base's records, which are in about the same order.
  struct Hints {
    int Staged = 0;
    int Base = 0;
    bool StagedSorted = false;  // StagedSnapshot's records are SortedByName
  };
  // What the file of `job` is to the staged snapshot and the base (S, B,
  // What, Read). Without `mayIndex`, safe on several threads at once: false,
  // and the job undecided, where a list's index would be needed.
  bool Classify(Job& job, std::string_view name, Hints& hints, bool mayIndex) const;
  void ScanFolder(TFolderObject& folder, TProgress& progress);
  // Scan, with the tree of `ahead` when given.
  void ScanListed(TProgress& progress, std::span<const std::string> only, TWorkTreeListing* ahead);
  void Read(Job& job, const TProgress& progress);
  // Finds which texts of changed digest hold other lines too, on all cores
  // (progress: "Comparing", the files and their bytes).
  void CompareLines(std::deque<Job>& jobs, const std::string& names, TProgress& progress);
  // Whether the stat cache knows how the lines of a file it knows compare
  // with those of the content of digest `with`: the answer goes into the
  // job's comparison as if made.
  bool KnownLines(Job& job, const TDigest& with) const;
  void Place(Job& job, const std::string& name);
  // The rows of a staged file (the staged one filled in `row`, the
  // companion returned when the working file differs from what is staged),
  // as the scan makes them. `workingText`: what the text rule's look at the
  // working file found, when the caller looked as it read it; `linesDiffer`:
  // whether the working file's lines differ from the staged content's, when
  // the caller compared them.
  std::unique_ptr<TListItemData> StagedRows(const std::string& name, TMyFile& staged,
                                            TListItemData& row, TMyContaner& baseSource,
                                            const TContent& working, const TDigest& workingDigest,
                                            std::optional<bool> workingText = {},
                                            std::optional<bool> linesDiffer = {});
  // The text rule for a staged file, looking at no content it need not.
  static bool StagedIsText(std::string_view name, bool workingText, const TMyFile& base,
                           const TMyFile& staged, const TDigest& workingDigest);
  // The checks of staging one row whole, for staging part of it: the staged
  // row its change goes into (none when the file is not staged yet).
  TListItemData* CheckStageOne(TListItemData& row) const;
  // The checks of unstaging one row whole: the unstaged row of its file
  // (none when the working file holds what is staged).
  TListItemData* CheckUnstageOne(TListItemData& row) const;
  // The staged row or record a change of the unstaged list belongs to is
  // not there: the lists and the snapshot disagree, which the program's own
  // steps never let happen.
  [[noreturn]] static void NotInIndex(const std::string& name);
  // Refuses a part of a row that can only be handled whole.
  static void RequirePart(const TListItemData& row, bool stagedList, const char* done);
  // Puts a staged file's new rows in the place of its old ones.
  void ReplaceRows(TListItemData* oldStaged, TListItemData* oldUnstaged,
                   std::unique_ptr<TListItemData> staged, std::unique_ptr<TListItemData> companion);
  // CompareStaged with the working file already read.
  // `workingText`: what the text rule's look at the working file found;
  // `linesDiffer` as StagedRows takes it.
  void CompareStagedWith(const std::string& name, TMyFile& staged, TListItemData& row,
                         TMyContaner& baseSource, const TContent& working,
                         const TDigest& workingDigest, bool workingText,
                         std::optional<bool> linesDiffer);

  // Moves a renamed file back to its old name and forgets the rename.
  void RevertRename(TListItemData& newSide, TListItemData& oldSide, TMyRenameItem& item);
  std::vector<Step> PlanAddToCommit(std::vector<TListItemData*> selection) const;
  std::vector<Step> PlanRemoveFromCommit(std::vector<TListItemData*> selection) const;
  void CheckRenameCanBeStaged(const TListItemData& newSide,
                              const TMyRenameData::TNameCounts& renames) const;
  // A record at a pending rename's new name that holds a change staged
  // before the file was renamed.
  bool MovedStagedChange(const TListItemData& newSide, const TMyFile& record) const;
  void StageRecordIn(TMyContaner& snapshot, TListItemData& row) const;
  // Saves `next` through `save`, then makes it the staged snapshot.
  void ReplaceSnapshot(std::unique_ptr<TMyContaner> next, const TSaveSnapshot& save);
  // Makes `next`, saved already, the staged snapshot.
  void PutSnapshot(std::unique_ptr<TMyContaner> next);
  using TOrder = std::unordered_map<const TListItemData*, std::size_t>;
  void FinishAddToCommit(std::vector<Step>& steps, const TOrder& order);
  void FinishRemoveFromCommit(std::vector<Step>& steps, const TOrder& order);
  // The unstaged row a scan makes of a file of the base that is in the
  // working copy: none when the file holds what the base holds.
  std::unique_ptr<TListItemData> WorkingFileRow(const TListItemData& staged);

  // The rows of a list, for lookups that stay quick on lists of many
  // thousands of rows.
  using TRowSet = std::unordered_set<const TListItemData*>;
  static TRowSet RowsOf(const TPeltoDataList& list);
  // Checks that `row` is one of `rows` and not yet handled by this call,
  // and counts it handled; raises `missing` (a format naming the file).
  static void Require(const TRowSet& rows, TListItemData* row, TRowSet& handled,
                      const char* missing);
  // Positions of `rows` in the order SortLists gives them (`rows` in the
  // order they stand in the list before it sorts).
  static std::unordered_map<const TListItemData*, std::size_t> SortedOrder(
      std::vector<const TListItemData*> rows);
  // Puts the rows of `list` in `order` (SortedOrder of exactly its rows);
  // sorts them when they are not those rows.
  static void Arrange(TPeltoDataList& list,
                      const std::unordered_map<const TListItemData*, std::size_t>& order);
  // Takes the rows of `leaving` out of `from` in one pass: those of `moving`
  // go to `to`, the others are freed.
  static void MoveOrFree(TPeltoDataList& from, TPeltoDataList& to, const TRowSet& leaving,
                         const TRowSet& moving);

  std::unique_ptr<TMyContaner> ownedSnapshot_;
  // Per record of Base: a working file (or a staged deletion's) stands for
  // it.
  std::vector<char> baseSeen_;
  // Per staged record: a working file stands for it (a staged deletion whose
  // file is back has its row).
  std::vector<char> stagedSeen_;
  std::vector<std::string> scope_;    // the names a partial scan was asked for
  std::vector<std::uint64_t> stamp_;  // the engine's ScanStamp when the scan ended
  // Whether folder `folder` (a stored name) holds a name of the scope.
  bool AboveScope(std::string_view folder) const;
  // Puts in `into` (folder `path` of the last scan's tree) what `from` (the
  // same folder of this scan's, none when it is gone) lists of the scope,
  // in place of what `into` had of it.
  void Graft(TFolderObject& into, TFolderObject* from, const std::string& path);
  bool renamesChanged_ = false;  // the scan forgot a pending rename
};

}  // namespace pelto
