// Staging: rows move between the unstaged and staged lists, and the staged
// snapshot follows the staged list.
//
// Each operation runs in three steps so that a failure changes nothing: it
// checks the whole selection and plans what each row does (raising the
// documented errors before anything moves), builds the next snapshot in a
// copy and hands it to the caller to save, and only then moves the rows
// and puts the copy in the snapshot's place. The first two are the
// preparation, which may run on a worker while the rows are shown: it
// reads the rows and changes none of them; the last is the finish, on the
// rows' own thread.

#include <algorithm>
#include <optional>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/uMyFileTypes.h"

namespace pelto {

void TPeltoEngine_Loader::NotInIndex(const std::string& name) {
  throw EInternalError(Format("File '%s' not founded in the index", name.c_str()));
}

// What one selected row does when staged or unstaged.
struct TPeltoEngine_Loader::Step {
  enum Kind {
    kMove,         // the row itself changes lists
    kIntoBefore,   // its after side becomes the staged row's before side
    kIntoAfter,    // its after side becomes the staged row's after side
    kIntoRenamed,  // its after side becomes the staged rename's new content
    kPair,         // both rows of a rename pair change lists
  };
  Kind What = kMove;
  TListItemData* Row = nullptr;
  TListItemData* Target = nullptr;  // the staged row an update goes into
  TListItemData* New = nullptr;     // kPair: the sides of the pair
  TListItemData* Old = nullptr;
  TListItemData* Companion = nullptr;  // unstaging a pair: its changed-after-staging row
  TListItemData* Kept = nullptr;       // unstaging: the unstaged row that stands for the file
  // Unstaging a staged deletion whose file is back: the staged row goes,
  // and the file gets the unstaged row a scan would give it (`Back`, none
  // when it holds what the base holds).
  bool FileBack = false;
  std::unique_ptr<TListItemData> Back;
};

TPeltoEngine_Loader::TStagingPlan::TStagingPlan() = default;
TPeltoEngine_Loader::TStagingPlan::~TStagingPlan() = default;
TPeltoEngine_Loader::TStagingPlan::TStagingPlan(TStagingPlan&&) noexcept = default;
TPeltoEngine_Loader::TStagingPlan& TPeltoEngine_Loader::TStagingPlan::operator=(
    TStagingPlan&&) noexcept = default;

int TPeltoEngine_Loader::TStagingPlan::Count() const {
  return static_cast<int>(steps_.size());
}

namespace {

// Counts the rows a preparation went through, and stops it when asked to
// before anything is written.
class TStepProgress {
 public:
  TStepProgress(TProgress& progress, std::size_t total) : progress_(progress) {
    progress_.Begin("Staging", total, 0);
    progress_.CheckCancelled();
  }
  void Step() {
    if (++pending_ < kBatch) return;
    Flush();
    progress_.CheckCancelled();
  }
  void Flush() {
    if (pending_ > 0) progress_.Advance(pending_, 0);
    pending_ = 0;
  }

 private:
  static constexpr std::uint64_t kBatch = 256;
  TProgress& progress_;
  std::uint64_t pending_ = 0;
};

}  // namespace

TPeltoEngine_Loader::TRowSet TPeltoEngine_Loader::RowsOf(const TPeltoDataList& list) {
  TRowSet rows;
  rows.reserve(static_cast<size_t>(list.Count()));
  for (const TListItemData& r : list) rows.insert(&r);
  return rows;
}

void TPeltoEngine_Loader::Require(const TRowSet& rows, TListItemData* row, TRowSet& handled,
                                  const char* missing) {
  // A row handled earlier in the same call has left the list as far as
  // that call goes.
  if (!rows.contains(row) || !handled.insert(row).second)
    throw EInternalError(Format(missing, row->FileName.c_str()));
}

void TPeltoEngine_Loader::MoveOrFree(TPeltoDataList& from, TPeltoDataList& to,
                                     const TRowSet& leaving, const TRowSet& moving) {
  if (leaving.empty()) return;
  std::vector<std::unique_ptr<TListItemData>> all = from.ExtractAll();
  from.Reserve(static_cast<int>(all.size() - std::min(all.size(), leaving.size())));
  for (std::unique_ptr<TListItemData>& r : all) {
    if (!leaving.contains(r.get()))
      from.Add(std::move(r));
    else if (moving.contains(r.get()))
      to.Add(std::move(r));
  }
}

std::unordered_map<const TListItemData*, std::size_t> TPeltoEngine_Loader::SortedOrder(
    std::vector<const TListItemData*> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const TListItemData* a, const TListItemData* b) {
    return CompareOrdinal(a->FileName, b->FileName) < 0;
  });
  std::unordered_map<const TListItemData*, std::size_t> order;
  order.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order.emplace(rows[i], i);
  return order;
}

void TPeltoEngine_Loader::Arrange(
    TPeltoDataList& list, const std::unordered_map<const TListItemData*, std::size_t>& order) {
  bool known = static_cast<std::size_t>(list.Count()) == order.size();
  for (const TListItemData& r : list)
    if (!known || !order.contains(&r)) {
      known = false;
      break;
    }
  if (!known) return SortLists(list);
  std::vector<std::unique_ptr<TListItemData>> all = list.ExtractAll();
  std::vector<std::unique_ptr<TListItemData>> placed(all.size());
  for (std::unique_ptr<TListItemData>& r : all) placed[order.at(r.get())] = std::move(r);
  for (std::unique_ptr<TListItemData>& r : placed) list.Add(std::move(r));
}

void TPeltoEngine_Loader::ReplaceSnapshot(std::unique_ptr<TMyContaner> next,
                                          const TSaveSnapshot& save) {
  if (save) save(*next);
  PutSnapshot(std::move(next));
}

void TPeltoEngine_Loader::PutSnapshot(std::unique_ptr<TMyContaner> next) {
  if (StagedSnapshot == Engine.Index.get()) {
    Engine.Index = std::move(next);
    StagedSnapshot = Engine.Index.get();
  } else {
    ownedSnapshot_ = std::move(next);
    StagedSnapshot = ownedSnapshot_.get();
  }
}

// ---- staging ------------------------------------------------------------------

std::vector<TPeltoEngine_Loader::Step> TPeltoEngine_Loader::PlanAddToCommit(
    std::vector<TListItemData*> selection) const {
  std::vector<Step> steps;
  const TRowSet rows = RowsOf(Unstaged);
  TRowSet planned, pairedLater;
  const TMyFileList& records = StagedSnapshot->Files;
  std::optional<TMyRenameData::TNameCounts> renames;  // counted once, when a pair is staged
  for (TListItemData* e : selection) {
    // The other side of a pair selected on both sides is handled once.
    if (pairedLater.erase(e)) continue;
    Require(rows, e, planned, "File '%s' not founded in the source");
    Step step;
    step.Row = e;
    switch (e->Status) {
      case lsAdded:
      case lsModifiedAfterStaging:
        step.What = e->Status == lsAdded ? Step::kIntoBefore : Step::kIntoAfter;
        step.Target = Staged.FindByName(e->FileName);
        if (!step.Target || !records.Find(e->FileName)) NotInIndex(e->FileName);
        break;
      case lsRenamedModified:
        step.What = Step::kIntoRenamed;
        step.Target = e->RenameLink;
        if (!step.Target) NotInIndex(e->FileName);
        if (!records.FindRenamed(step.Target->FileName, false)) NotInIndex(step.Target->FileName);
        break;
      case lsRenamedNew:
      case lsRenamedOld: {
        step.What = Step::kPair;
        step.New = e->Status == lsRenamedNew ? e : e->RenameLink;
        step.Old = step.New ? step.New->RenameLink : nullptr;
        if (!step.New || !step.Old || !rows.contains(step.Old) || !rows.contains(step.New))
          throw EInternalError(Format("File '%s' not founded in the list",
                                      (step.Old ? step.Old->FileName : e->FileName).c_str()));
        if (!renames) renames = Engine.Renames.CountNames();
        CheckRenameCanBeStaged(*step.New, *renames);
        TListItemData* other = e == step.New ? step.Old : step.New;
        if (planned.insert(other).second) pairedLater.insert(other);
        break;
      }
      default: {
        // The old name of a staged rename stays that rename's until it is
        // committed: one snapshot has one record per name.
        const TMyFile* r = records.Find(e->FileName);
        if (r && r->Renamed)
          throw ERefused(
              Format("'%s' is renamed to '%s' in the staged changes; commit that rename before "
                     "staging a file under its old name",
                     r->FileName().c_str(), r->LinkedFileName.c_str()));
        break;
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

TListItemData* TPeltoEngine_Loader::CheckStageOne(TListItemData& row) const {
  return PlanAddToCommit({&row}).front().Target;
}

TListItemData* TPeltoEngine_Loader::CheckUnstageOne(TListItemData& row) const {
  return PlanRemoveFromCommit({&row}).front().Kept;
}

void TPeltoEngine_Loader::CheckRenameCanBeStaged(const TListItemData& n,
                                                 const TMyRenameData::TNameCounts& renames) const {
  const TListItemData* o = n.RenameLink;
  const TMyFileList& records = StagedSnapshot->Files;
  // Two pending renames onto one name, or two of one file (only a damaged
  // Rename.txt holds them): one snapshot cannot hold both under one name.
  if (n.RenameItem && TMyRenameData::Conflicting(*n.RenameItem, renames)) {
    const auto twice = renames.New.find(UpperCase(n.RenameItem->NewName));
    const bool sameNew = twice != renames.New.end() && twice->second > 1;
    throw ERefused(Format("File '%s' already present in current index",
                          (sameNew || !o ? n.FileName : o->FileName).c_str()));
  }
  // A change staged at the new name is the renamed file's own (staged before
  // the rename, and moved along by the scan): it becomes the rename.
  const TMyFile* atNew = records.Find(n.FileName);
  if (atNew && !atNew->Unfilled && !MovedStagedChange(n, *atNew))
    throw ERefused(Format("File '%s' already present in current index", n.FileName.c_str()));
  // A staged change of another file under the old name would be lost.
  const TMyFile* atOld = o ? records.Find(o->FileName) : nullptr;
  if (atOld && !atOld->Renamed && atOld->LinkVersion == 0)
    throw ERefused(
        Format("'%s' holds a staged change of a new file; unstage it before staging "
               "the rename of '%s' to '%s'",
               o->FileName.c_str(), o->FileName.c_str(), n.FileName.c_str()));
}

bool TPeltoEngine_Loader::MovedStagedChange(const TListItemData& n, const TMyFile& record) const {
  return !record.Renamed && !record.Deleted && record.LinkVersion == 0 && n.RenameItem &&
         SameText(n.RenameItem->NewName, record.FileName());
}

int TPeltoEngine_Loader::AddToCommit(std::vector<TListItemData*> selection,
                                     const TSaveSnapshot& save) {
  return FinishStaging(PrepareAddToCommit(std::move(selection), save));
}

int TPeltoEngine_Loader::RemoveFromCommit(std::vector<TListItemData*> selection,
                                          const TSaveSnapshot& save) {
  return FinishStaging(PrepareRemoveFromCommit(std::move(selection), save));
}

int TPeltoEngine_Loader::FinishStaging(TStagingPlan plan) {
  if (plan.steps_.empty()) return 0;
  PutSnapshot(std::move(plan.next_));
  if (plan.unstage_)
    FinishRemoveFromCommit(plan.steps_, plan.order_);
  else
    FinishAddToCommit(plan.steps_, plan.order_);
  return plan.Count();
}

TPeltoEngine_Loader::TStagingPlan TPeltoEngine_Loader::PrepareAddToCommit(
    std::vector<TListItemData*> selection, const TSaveSnapshot& save, TProgress& progress) {
  TStagingPlan plan;
  plan.steps_ = PlanAddToCommit(std::move(selection));
  if (plan.steps_.empty()) return plan;

  TStepProgress counted(progress, plan.steps_.size());
  std::unique_ptr<TMyContaner> next = StagedSnapshot->Duplicate();
  for (const Step& s : plan.steps_) {
    counted.Step();
    switch (s.What) {
      case Step::kMove:
        StageRecordIn(*next, *s.Row);
        break;
      case Step::kPair:
        StageRecordIn(*next, *s.New);
        break;
      case Step::kIntoBefore:
      case Step::kIntoAfter:
      case Step::kIntoRenamed: {
        TMyFile* r = s.What == Step::kIntoRenamed
                         ? next->Files.FindRenamed(s.Target->FileName, false)
                         : next->Files.Find(s.Row->FileName);
        r->Content = s.Row->After.Content();
        r->Digest = s.Row->AfterDigest;
        break;
      }
    }
  }
  counted.Flush();
  // A snapshot kept in memory only (while the last commit is changed) holds
  // the bytes it stages: the working files may change before the commit,
  // and a content read from one then no longer matches its digest.
  if (StagedSnapshot != Engine.Index.get()) {
    for (const Step& s : plan.steps_) {
      TMyFile* r = nullptr;
      switch (s.What) {
        case Step::kMove:
          r = next->Files.Find(s.Row->FileName);
          break;
        case Step::kPair:
          r = next->Files.Find(s.New->FileName);
          break;
        case Step::kIntoBefore:
        case Step::kIntoAfter:
          r = next->Files.Find(s.Row->FileName);
          break;
        case Step::kIntoRenamed:
          r = next->Files.FindRenamed(s.Target->FileName, false);
          break;
      }
      if (r && !r->Deleted && !r->Content.Empty() && !r->Content.StoredBlock().first)
        r->Content = TContent(std::string(r->Content.Bytes()));
    }
  }
  // The staged list's order afterwards, as sorting it would give it: its
  // rows, then those joining it in the order the unstaged list has them.
  {
    TRowSet joining;
    for (const Step& s : plan.steps_)
      if (s.What == Step::kMove)
        joining.insert(s.Row);
      else if (s.What == Step::kPair)
        joining.insert({s.New, s.Old});
    std::vector<const TListItemData*> rows;
    rows.reserve(static_cast<std::size_t>(Staged.Count()) + joining.size());
    for (const TListItemData& r : Staged) rows.push_back(&r);
    for (const TListItemData& r : Unstaged)
      if (joining.contains(&r)) rows.push_back(&r);
    plan.order_ = SortedOrder(std::move(rows));
  }
  if (save) save(*next);
  plan.next_ = std::move(next);
  return plan;
}

void TPeltoEngine_Loader::FinishAddToCommit(std::vector<Step>& steps, const TOrder& order) {
  // Rows leave the unstaged list together at the end: one by one, each
  // would be looked for and closed up after in a list of many thousands.
  TRowSet leaving, moving;
  for (const Step& s : steps) {
    TListItemData& row = *s.Row;
    TListItemData* t = s.Target;
    switch (s.What) {
      case Step::kMove:
        if (row.Status == lsMissing) row.Status = lsDeleted;
        leaving.insert(&row);
        moving.insert(&row);
        continue;
      case Step::kPair:
        leaving.insert({s.New, s.Old});
        moving.insert({s.New, s.Old});
        continue;
      case Step::kIntoBefore:
        t->Before.Assign(row.After);
        t->BeforeDigest = row.AfterDigest;
        t->Status = lsNew;
        break;
      case Step::kIntoAfter:
        t->After.Assign(row.After);
        t->AfterDigest = row.AfterDigest;
        if (t->IsText) t->CompareText();
        t->Status = lsModified;
        break;
      case Step::kIntoRenamed:
        t->After.Assign(row.After);
        t->AfterDigest = row.AfterDigest;
        t->RenamedModifiedLink = nullptr;
        break;
    }
    // Its content now lives in the staged row.
    leaving.insert(&row);
  }
  MoveOrFree(Unstaged, Staged, leaving, moving);
  Arrange(Staged, order);
}

void TPeltoEngine_Loader::StageRecord(TListItemData& row) {
  StageRecordIn(*StagedSnapshot, row);
}

void TPeltoEngine_Loader::StageRecordIn(TMyContaner& snapshot, TListItemData& row) const {
  TMyFileList& files = snapshot.Files;
  if (row.Status == lsMissing || row.Status == lsDeleted) {
    TMyFile& r = files.FindOrAdd(row.FileName);
    if (r.Unfilled) {
      r.Deleted = true;
      r.Unfilled = false;
    }
    return;
  }
  if (row.Status == lsRenamedNew) {
    const TListItemData* o = row.RenameLink;
    const std::string path = Engine.WorkingPath(row.FileName);
    const auto info = platform::StatPath(path);
    if (!info) throw ENotFound(Format("File '%s' not founded", path.c_str()));
    TMyFile& r = files.FindOrAdd(row.FileName);
    r.Attributes = info->Attributes;
    r.CreationTime = info->CreationTime;
    r.LastAccessTime = info->LastAccessTime;
    r.LastWriteTime = info->LastWriteTime;
    r.LinkVersion = row.BaseLinkVersion;
    r.ChangeKind = ckRenamed;
    r.Renamed = true;
    r.Deleted = false;  // the name may hold a staged deletion until now
    r.Unfilled = false;
    r.LinkedFileName = o ? o->FileName : std::string();
    r.Content = row.After.Content();
    r.Digest = row.AfterDigest;
    // The staged snapshot keeps the renamed file's content itself, so that
    // a rename staged in one session commits the right bytes in another.
    r.ForceContents = true;
    if (o && !files.FindRenamed(o->FileName, true)) {
      // A record the snapshot holds for the old name (the last commit's
      // own, while that commit is being changed) gives way to the rename:
      // one name, one record.
      TMyFile* existing = files.Find(o->FileName);
      TMyFile& old = existing && !existing->Renamed ? *existing : files.Add();
      old.Content.Clear();
      old.Digest = TDigest{};
      old.SetFileName(o->FileName);
      old.Renamed = true;
      old.Deleted = true;
      old.Unfilled = false;
      old.LinkVersion = row.BaseLinkVersion;
      old.ChangeKind = ckRenamed;
      old.LinkedFileName = row.FileName;
    }
    return;
  }
  TMyFile& r = files.FindOrAdd(row.FileName);
  if (!r.Unfilled || !row.Owner) return;
  r.Attributes = row.Owner->Attributes;
  r.CreationTime = row.Owner->CreationTime;
  r.LastAccessTime = row.Owner->LastAccessTime;
  r.LastWriteTime = row.Owner->LastWriteTime;
  const bool isNew = row.IsNewFile();
  r.Content = isNew ? row.Before.Content() : row.After.Content();
  r.Digest = isNew ? row.BeforeDigest : row.AfterDigest;
  r.ChangeKind = isNew ? ckAdded : ckModified;
  r.Unfilled = false;
}

// ---- unstaging ----------------------------------------------------------------

std::vector<TPeltoEngine_Loader::Step> TPeltoEngine_Loader::PlanRemoveFromCommit(
    std::vector<TListItemData*> selection) const {
  std::vector<Step> steps;
  const TRowSet rows = RowsOf(Staged);
  std::optional<TRowSet> unstagedRows;
  TRowSet planned, pairedLater;
  const TMyFileList& records = StagedSnapshot->Files;
  std::optional<TMyRenameData::TNameCounts> renames;  // counted once, when a pair is staged
  for (TListItemData* e : selection) {
    if (pairedLater.erase(e)) continue;
    Require(rows, e, planned, "File '%s' not founded in the index");
    Step step;
    step.Row = e;
    if (e->IsRenamePair) {
      step.What = Step::kPair;
      step.New = e->Status == lsRenamedNew ? e : e->RenameLink;
      step.Old = step.New ? step.New->RenameLink : nullptr;
      if (!step.New || !step.Old || !rows.contains(step.New) || !rows.contains(step.Old))
        NotInIndex(e->FileName);
      step.Companion = step.New->RenamedModifiedLink;
      if (step.Companion && !unstagedRows) unstagedRows = RowsOf(Unstaged);
      if (step.Companion && !unstagedRows->contains(step.Companion))
        throw EInternalError(
            Format("File '%s' not found in source", step.Companion->FileName.c_str()));
      for (const auto& [side, deletedSide] : {std::pair{step.New, false}, {step.Old, true}})
        if (!records.FindRenamed(side->FileName, deletedSide))
          throw EInternalError(Format("File '%s' not found in index", side->FileName.c_str()));
      TListItemData* other = e == step.New ? step.Old : step.New;
      if (planned.insert(other).second) pairedLater.insert(other);
    } else {
      step.Kept = Unstaged.FindByName(e->FileName);
      if (step.Kept && !step.Kept->IsNewFile() && (!Base || !Base->Files.Find(e->FileName)))
        throw ENotFound(Format("File '%s' not found in the latest commit(%d)", e->FileName.c_str(),
                               Base ? Base->Version : 0));
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

std::unique_ptr<TListItemData> TPeltoEngine_Loader::WorkingFileRow(const TListItemData& staged) {
  const std::string& name = staged.FileName;
  auto row = std::make_unique<TListItemData>();
  TListItemData& r = *row;
  r.Owner = staged.Owner;
  r.SetName(name);
  TDigest digest;
  const TContent working = WorkingContent(name, digest);
  TMyFile* b = Base ? Base->Files.Find(name) : nullptr;
  if (!b || b->Deleted) {
    // Not committed: a new file, as the scan lists one.
    r.Status = lsNew;
    r.Before.SetFromContent(working);
    r.BeforeDigest = digest;
    r.IsText = FileTypes().IsText(name, {&r.Before.Content()});
    return row;
  }
  r.After.SetFromContent(working);
  r.AfterDigest = digest;
  if (Base->Version > b->LinkVersion) Engine.ReadContent(*b, true);
  r.Before.SetFromContent(b->Content);
  r.BeforeDigest = Engine.ResolvedDigest(*b);
  if (r.DigestsEqual()) return nullptr;
  r.Status = lsModified;
  r.IsText = FileTypes().IsText(name, {&r.Before.Content(), &r.After.Content()});
  if (r.IsText) {
    r.CompareText();
    if (!r.HasDifferences()) return nullptr;
  }
  return row;
}

TPeltoEngine_Loader::TStagingPlan TPeltoEngine_Loader::PrepareRemoveFromCommit(
    std::vector<TListItemData*> selection, const TSaveSnapshot& save, TProgress& progress) {
  TStagingPlan plan;
  plan.unstage_ = true;
  plan.steps_ = PlanRemoveFromCommit(std::move(selection));
  if (plan.steps_.empty()) return plan;

  TStepProgress counted(progress, plan.steps_.size());
  std::unique_ptr<TMyContaner> next = StagedSnapshot->Duplicate();
  std::vector<std::string_view> removed;
  for (Step& s : plan.steps_) {
    counted.Step();
    // A staged deletion whose file came back (the scan lists it staged as
    // missing, and nothing unstaged) is that file's change again once it
    // is taken back: modified, or nothing when it holds what the base does.
    if (s.What == Step::kMove && s.Row->Status == lsMissing && !s.Kept) {
      const auto info = platform::StatPath(Engine.WorkingPath(s.Row->FileName));
      if (info && info->IsRegular && !info->IsSymlink) {
        s.FileBack = true;
        s.Back = WorkingFileRow(*s.Row);
      }
    }
    if (s.What == Step::kPair) {
      next->Files.Delete(next->Files.IndexOf(next->Files.FindRenamed(s.New->FileName, false)));
      next->Files.Delete(next->Files.IndexOf(next->Files.FindRenamed(s.Old->FileName, true)));
    } else {
      removed.push_back(s.Row->FileName);
    }
  }
  next->Files.Remove(removed);
  counted.Flush();
  // The unstaged list's order afterwards, as sorting it would give it: the
  // rows it keeps, those coming back in the staged list's order, then the
  // rows of files that came back.
  {
    TRowSet dropped, coming;
    for (const Step& s : plan.steps_) {
      if (s.What == Step::kPair) {
        coming.insert({s.New, s.Old});
        if (s.Companion) dropped.insert(s.Companion);
      } else if (!s.FileBack && !s.Kept) {
        coming.insert(s.Row);
      }
    }
    std::vector<const TListItemData*> rows;
    rows.reserve(static_cast<std::size_t>(Unstaged.Count()) + coming.size());
    for (const TListItemData& r : Unstaged)
      if (!dropped.contains(&r)) rows.push_back(&r);
    for (const TListItemData& r : Staged)
      if (coming.contains(&r)) rows.push_back(&r);
    for (const Step& s : plan.steps_)
      if (s.Back) rows.push_back(s.Back.get());
    plan.order_ = SortedOrder(std::move(rows));
  }
  if (save) save(*next);
  plan.next_ = std::move(next);
  return plan;
}

void TPeltoEngine_Loader::FinishRemoveFromCommit(std::vector<Step>& steps, const TOrder& order) {
  TRowSet leavingStaged, movingBack, leavingUnstaged;
  std::vector<std::unique_ptr<TListItemData>> back;
  for (Step& s : steps) {
    if (s.What == Step::kPair) {
      TListItemData* n = s.New;
      if (TListItemData* m = s.Companion) {
        n->Before.Clear();
        n->CalcBeforeDigest();
        n->After.Assign(m->After);
        n->AfterDigest = m->AfterDigest;
        if (n->IsText) n->CompareText();
        leavingUnstaged.insert(m);
        n->RenamedModifiedLink = nullptr;
      }
      leavingStaged.insert({n, s.Old});
      movingBack.insert({n, s.Old});
      continue;
    }
    TListItemData& row = *s.Row;
    if (s.FileBack) {
      leavingStaged.insert(&row);
      if (s.Back) back.push_back(std::move(s.Back));
      continue;
    }
    TListItemData* u = s.Kept;
    if (u && u->IsNewFile()) {
      u->After.Clear();
      u->CalcAfterDigest();
      u->ClearComparison();
    } else if (u) {
      u->Before.Assign(row.Before);
      u->CalcBeforeDigest();
      if (u->IsText) u->CompareText();
    }
    TListItemData& target = u ? *u : row;
    if (target.Status == lsAdded) target.Status = lsNew;
    if (target.Status == lsModifiedAfterStaging) target.Status = lsModified;
    // A staged deletion taken back is a missing file again, as a scan
    // lists it (and as Revert restores it).
    if (target.Status == lsDeleted) target.Status = lsMissing;
    leavingStaged.insert(&row);
    if (!u) movingBack.insert(&row);
  }
  MoveOrFree(Unstaged, Unstaged, leavingUnstaged, {});
  MoveOrFree(Staged, Unstaged, leavingStaged, movingBack);
  for (std::unique_ptr<TListItemData>& r : back) Unstaged.Add(std::move(r));
  Arrange(Unstaged, order);
}

}  // namespace pelto
