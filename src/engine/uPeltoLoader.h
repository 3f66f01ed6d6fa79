#pragma once
// The status loader: compares the working copy, the staged snapshot and
// the base version and fills the unstaged and staged row lists. Staging,
// unstaging and reverting move rows between them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/uListBoxData.h"
#include "store/uMyFileObjects.h"

namespace pelto {

class TPelto_Engine;
class TMyContaner;
class TMyFile;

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

  // Entries the enumeration skipped, as messages the caller may show.
  std::vector<std::string> Warnings;
  // Called now and then during a scan with the working files and bytes
  // read so far; from any thread, one call at a time.
  std::function<void(std::uint64_t files, std::uint64_t bytes)> OnProgress;

  // Chooses the staged snapshot and the base. `preserved`: a copy of the
  // previous loader's staged snapshot, carried over a rescan while the last
  // commit is being changed.
  void Open(const TMyContaner* preserved, bool changingLastCommit);
  // Fills both lists. Once after Open.
  void Scan();
  void ScanRenames();
  void ScanFolder(TFolderObject& folder);
  void CompareStaged(const std::string& name, TMyFile& staged, TListItemData& row,
                     TMyContaner& baseSource);
  void FindMissing();
  // Stages rows of Unstaged (a rename pair counts once); returns how many.
  int AddToCommit(std::vector<TListItemData*> selection);
  // Moves rows of Staged back; returns how many.
  int RemoveFromCommit(std::vector<TListItemData*> selection);
  // Fills the staged snapshot's record for a row just staged.
  void StageRecord(TListItemData& row);
  // Writes the older side of each row of Unstaged back over its working
  // file; returns how many rows were reverted.
  int Revert(std::vector<TListItemData*> selection);

  // Sorts by FileName, bytes as unsigned values, case significant.
  static void SortLists(TPeltoDataList& list);
  void Clear();

 private:
  struct Job;
  void Prepare(TFolderObject& folder, std::vector<Job>& jobs,
               std::unordered_map<std::string, std::size_t>& byName);
  void Read(Job& job);
  void Place(Job& job);
  // CompareStaged with the working file already read.
  void CompareStagedWith(const std::string& name, TMyFile& staged, TListItemData& row,
                         TMyContaner& baseSource, const TContent& working,
                         const TDigest& workingDigest);

  // Removes `name` from the rest of `selection` after `position`, so that a
  // pair selected on both sides is handled once.
  static void DropLater(std::vector<TListItemData*>& selection, size_t position,
                        const TListItemData* other);

  std::unique_ptr<TMyContaner> ownedSnapshot_;
};

}  // namespace pelto
