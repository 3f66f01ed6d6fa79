/*
 * Implements file records, the lazy list that holds them and the copying, saving and loading of
 * whole containers. Each Slot of a TMyFileList is either a made TMyFile or a row of a shared
 * TRecordTable plus flag bits (kAsCopy, kNoContent, kHeld) and an optional change kind; NameAt,
 * ViewAt, KeyAt and ContentAt read either form, and Make builds and caches a TMyFile from the row
 * on first use. Lookup by name scans lists under 16 records and otherwise probes an open-addressed
 * index that is built lazily and dropped by Changed whenever positions move. A record reaches its
 * list through Owner, so a rename reports back through Renaming to keep the index current.
 * SaveToFile writes through an AtomicFile, commits, and then HoldFrom points made contents at the
 * written file's blocks.
 */
#include "store/uMyFS.h"

#include <algorithm>
#include <utility>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Mapping.h"
#include "store/ByteStream.h"
#include "store/Names.h"
#include "store/uMyFileTypes.h"

namespace pelto {

// ---- TMyFile ---------------------------------------------------------------

void TMyFile::SetFileName(std::string&& name) {
  std::string upper = UpperCase(name);
  std::string old = std::exchange(upperName_, std::move(upper));
  // fileName_ must hold the new name before Renaming runs, because IndexInsert hashes NameAt,
  // which reads FileName() for a made record.
  fileName_ = std::move(name);
  if (Owner) Owner->Renaming(this, old, upperName_);
}

void TMyFile::CalcDigest() {
  Digest = Content.Sha256();
}

const TMyContaner* TMyFile::Container() const {
  return Owner ? Owner->Owner : nullptr;
}

bool TMyFile::IsText() const {
  return FileTypes().IsText(fileName_, {&Content});
}

bool TMyFile::IsInherited() const {
  const TMyContaner* c = Container();
  // A record with no container is never inherited.
  return c && c->Version > LinkVersion;
}

void TMyFile::AssignTo(TMyFile& target) const {
  target.SetFileName(fileName_);
  target.LastWriteTime = LastWriteTime;
  target.CreationTime = CreationTime;
  target.LastAccessTime = LastAccessTime;
  target.Attributes = Attributes;
  target.Deleted = Deleted;
  target.Unfilled = Unfilled;
  target.Digest = Digest;
  target.LinkVersion = LinkVersion;
  target.Revision = Revision;
  target.ChangeKind = ChangeKind;
  // The target's place in a file and its ForceContents are cleared rather than copied; CopyAllTo
  // sets them back afterwards.
  target.HeaderPos = 0;
  target.DataOffset = 0;
  target.ForceContents = false;
}

void TMyFile::CopyAllTo(TMyFile& target) const {
  AssignTo(target);
  target.Content = Content;
  target.HeaderPos = HeaderPos;
  target.DataOffset = DataOffset;
  target.LinkedFileName = LinkedFileName;
  target.Renamed = Renamed;
  target.Compressed = Compressed;
  target.ForceContents = ForceContents;
}

// ---- TMyFileList -------------------------------------------------------------

TMyFileList::TMyFileList(TMyContaner* owner) : Owner(owner) {}
TMyFileList::~TMyFileList() = default;

TMyFile* TMyFileList::Items(int index) const {
  // The pointer stays valid while the slot exists, even when slots_ grows, because the record
  // lives on the heap behind Made; Extract, Delete, Clear, Remove and Unmake end it.
  return &Make(static_cast<std::size_t>(index));
}

TMyFile& TMyFileList::Make(std::size_t index) const {
  Slot& slot = slots_[index];
  if (slot.Made) return *slot.Made;
  const TRecordTable& table = *tables_[slot.Table];
  // Built from ViewAt rather than the bare row, so a lazy copy loses its rename marks and
  // DataOffset, takes its own change kind and a held digest, just as a made copy would.
  const TRecordView v = ViewAt(static_cast<int>(index));
  auto f = std::make_unique<TMyFile>();
  // Owner is still null here, so this SetFileName does not reach Renaming and leaves the index
  // alone.
  f->SetFileName(v.Name);
  f->Revision = v.Revision;
  f->Deleted = v.Deleted;
  f->Renamed = v.Renamed;
  f->Compressed = v.Compressed;
  f->ChangeKind = v.ChangeKind;
  f->LinkVersion = v.LinkVersion;
  f->Digest = v.Digest;
  f->Attributes = v.Attributes;
  f->LastWriteTime = v.LastWriteTime;
  f->CreationTime = v.CreationTime;
  f->LastAccessTime = v.LastAccessTime;
  f->LinkedFileName = std::string(v.LinkedFileName);
  f->DataOffset = v.DataOffset;
  if (slot.Copy & kHeld) {
    // The digest came with the view.
    f->Content = tables_[slot.HeldTable]->Content(slot.HeldRow);
    // Matches ForceContentsAt, which reports true for any held slot before it is made.
    f->ForceContents = true;
  } else if (!(slot.Copy & kNoContent)) {
    f->Content = table.Content(slot.Row);
  }
  // Make is const so that readers can make records; slots_ is mutable, and only the back-pointer
  // needs the cast.
  f->Owner = const_cast<TMyFileList*>(this);
  slot.Made = std::move(f);
  return *slot.Made;
}

void TMyFileList::Reserve(int count) {
  if (count > 0) slots_.reserve(static_cast<std::size_t>(count));
}

TMyFile& TMyFileList::Add() {
  return Add(std::make_unique<TMyFile>());
}

TMyFile& TMyFileList::Add(std::unique_ptr<TMyFile> record) {
  // Owner is set before the push so that a later SetFileName on an unnamed record reaches Renaming
  // and gets its index entry.
  record->Owner = this;
  Slot slot;
  slot.Made = std::move(record);
  slots_.push_back(std::move(slot));
  // An earlier record of the same name stays first; a new record gets its
  // name (and its place in the index) right after this.
  if (indexValid_) IndexInsert(Count() - 1);
  return *slots_.back().Made;
}

TMyFile& TMyFileList::AddCopy(const TMyFile& file) {
  TMyFile& copy = Add();
  file.AssignTo(copy);
  return copy;
}

std::uint16_t TMyFileList::TableId(const std::shared_ptr<const TRecordTable>& table) {
  // Tables are matched by pointer identity, so a table already shared costs no new id; for
  // example, copying 1000 rows of one source table adds a single entry.
  for (std::size_t i = 0; i < tables_.size(); ++i)
    if (tables_[i] == table) return static_cast<std::uint16_t>(i);
  tables_.push_back(table);
  return static_cast<std::uint16_t>(tables_.size() - 1);
}

void TMyFileList::AddCopyOf(const TMyFileList& source, int index, bool withContent,
                            int changeKind) {
  const Slot& from = source.slots_[static_cast<std::size_t>(index)];
  // A made or held source record, or a full table list, is copied whole through AddCopy, because a
  // lazy slot can only refer to a row of a table this list also holds.
  if (from.Made || (from.Copy & kHeld) || tables_.size() >= 0xFFFF) {
    const TMyFile& original = source[index];
    TMyFile& copy = AddCopy(original);
    if (withContent) copy.Content = original.Content;
    if (changeKind >= 0) copy.ChangeKind = static_cast<std::uint8_t>(changeKind);
    return;
  }
  Slot slot;
  slot.Row = from.Row;
  slot.Table = TableId(source.tables_[from.Table]);
  // For example, a source slot with Copy 0 and withContent false gets 1|2 = 3: read as a copy
  // without rename marks and without content. Bits the source already had are kept.
  slot.Copy = static_cast<std::uint8_t>(from.Copy | kAsCopy | (withContent ? 0 : kNoContent));
  slot.Kind = changeKind >= 0 ? static_cast<std::int8_t>(changeKind) : from.Kind;
  slots_.push_back(std::move(slot));
  if (indexValid_) IndexInsert(Count() - 1);
}

void TMyFileList::HoldContentOf(int index, const TMyFileList& holder, int at) {
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  const Slot& from = holder.slots_[static_cast<std::size_t>(at)];
  // Falls back to making record `index` when either side is already made or the holder's own slot
  // is held or without content, since a held reference points to exactly one row.
  if (slot.Made || from.Made || (from.Copy & (kHeld | kNoContent)) || tables_.size() >= 0xFFFE) {
    TMyFile& f = Make(static_cast<std::size_t>(index));
    f.Content = holder.ContentAt(at);
    f.Digest = holder.KeyAt(at).Digest;
    f.ForceContents = true;
    return;
  }
  slot.HeldTable = TableId(holder.tables_[from.Table]);
  slot.HeldRow = from.Row;
  // kNoContent is cleared so that ContentAt, Make and CheckBlocks read the holder's row instead of
  // answering with no content.
  slot.Copy = static_cast<std::uint8_t>((slot.Copy | kHeld) & ~kNoContent);
}

void TMyFileList::Renaming(TMyFile* record, const std::string& oldUpper,
                           const std::string& newUpper) {
  if (!indexValid_ || oldUpper == newUpper) return;
  // A record appended without a name gets its place now; any other rename
  // leaves which record of a name comes first to a new index.
  if (oldUpper.empty() && !slots_.empty() && slots_.back().Made.get() == record) {
    IndexInsert(Count() - 1);
    return;
  }
  Changed();
}

int TMyFileList::IndexOf(const TMyFile* record, int from) const {
  // Only made records can match; an unmade slot has no object to compare with. A negative `from`
  // starts at 0.
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < slots_.size(); ++i)
    if (slots_[i].Made.get() == record) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<TMyFile> TMyFileList::Extract(int index) {
  // The slot is made first so there is an object to hand out even for a row that was never used.
  Make(static_cast<std::size_t>(index));
  auto record = std::move(slots_[static_cast<std::size_t>(index)].Made);
  slots_.erase(slots_.begin() + index);
  // Every later position moved down by one, so the index no longer holds.
  Changed();
  record->Owner = nullptr;
  return record;
}

std::unique_ptr<TMyFile> TMyFileList::Extract(const TMyFile* record) {
  const int i = IndexOf(record);
  return i < 0 ? nullptr : Extract(i);
}

void TMyFileList::Delete(int index) {
  slots_.erase(slots_.begin() + index);
  Changed();
}

void TMyFileList::Clear() {
  slots_.clear();
  // Tables are dropped together with the slots, since no slot refers to them any longer.
  tables_.clear();
  Changed();
}

std::string_view TMyFileList::NameAt(int index) const {
  const Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.Made) return slot.Made->FileName();
  return tables_[slot.Table]->Name(slot.Row);
}

TRecordView TMyFileList::ViewAt(int index) const {
  const Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (const TMyFile* f = slot.Made.get()) {
    TRecordView v;
    v.Name = f->FileName();
    v.Revision = f->Revision;
    v.Deleted = f->Deleted;
    v.Renamed = f->Renamed;
    v.Compressed = f->Compressed;
    v.ChangeKind = f->ChangeKind;
    v.LinkVersion = f->LinkVersion;
    v.Digest = f->Digest;
    v.Attributes = f->Attributes;
    v.LastWriteTime = f->LastWriteTime;
    v.CreationTime = f->CreationTime;
    v.LastAccessTime = f->LastAccessTime;
    v.LinkedFileName = f->LinkedFileName;
    v.DataOffset = f->DataOffset;
    return v;
  }
  TRecordView v = tables_[slot.Table]->View(slot.Row);
  // Mirrors AssignTo for lazy copies: no rename marks, no linked name, not marked compressed and
  // no place in a file.
  if (slot.Copy & kAsCopy) {
    v.Renamed = false;
    v.LinkedFileName = {};
    v.Compressed = false;
    v.DataOffset = 0;
  }
  if (slot.Kind >= 0) v.ChangeKind = static_cast<std::uint8_t>(slot.Kind);
  if (slot.Copy & kHeld) v.Digest = tables_[slot.HeldTable]->Key(slot.HeldRow).Digest;
  return v;
}

TRecordKey TMyFileList::KeyAt(int index) const {
  const Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (const TMyFile* f = slot.Made.get()) return TRecordKey{f->LinkVersion, f->Deleted, f->Digest};
  TRecordKey key = tables_[slot.Table]->Key(slot.Row);
  if (slot.Copy & kHeld) key.Digest = tables_[slot.HeldTable]->Key(slot.HeldRow).Digest;
  return key;
}

TContent TMyFileList::ContentAt(int index) const {
  const Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.Made) return slot.Made->Content;
  // A held slot reads its content from the holder's row, whatever its own row holds.
  if (slot.Copy & kHeld) return tables_[slot.HeldTable]->Content(slot.HeldRow);
  if (slot.Copy & kNoContent) return {};
  return tables_[slot.Table]->Content(slot.Row);
}

bool TMyFileList::ForceContentsAt(int index) const {
  const Slot& slot = slots_[static_cast<std::size_t>(index)];
  return slot.Made ? slot.Made->ForceContents : (slot.Copy & kHeld) != 0;
}

void TMyFileList::BuildIndex() const {
  // The table is a power of two at least twice the record count, and at least 16, so the mask
  // works and probes end; 100 records give 200, rounded up to 256.
  std::size_t capacity = 16;
  while (capacity < slots_.size() * 2) capacity *= 2;
  index_.assign(capacity, IndexEntry{});
  indexValid_ = true;
  sharedNames_ = false;
  for (int i = 0; i < Count(); ++i) IndexInsert(i);
}

void TMyFileList::IndexInsert(int position) const {
  // The index is kept at most half full; past that it is dropped instead of grown, and PositionOf
  // builds it anew at the next lookup.
  if (index_.size() < slots_.size() * 2) {
    indexValid_ = false;  // too full: built anew when next wanted
    return;
  }
  const std::string_view name = NameAt(position);
  // Empty names are never indexed; a record named later gets its entry through Renaming.
  if (name.empty()) return;
  const std::uint64_t hash = NameHash(name);
  // The high 32 bits tell entries apart cheaply before the full name comparison, and the low bits
  // choose the first slot to probe.
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t j = hash & mask;; j = (j + 1) & mask) {
    IndexEntry& e = index_[j];
    if (e.Position < 0) {
      e = IndexEntry{position, tag};
      return;
    }
    if (e.Hash == tag && SameText(NameAt(e.Position), name)) {
      sharedNames_ = true;
      return;  // the first one stays
    }
  }
}

int TMyFileList::PositionOf(std::string_view name) const {
  // Short lists are scanned directly and never build an index; an empty name matches nothing.
  if (Count() < 16) {
    for (int i = 0; i < Count(); ++i)
      if (!name.empty() && SameText(NameAt(i), name)) return i;
    return -1;
  }
  if (name.empty()) return -1;
  if (!indexValid_) BuildIndex();
  const std::uint64_t hash = NameHash(name);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t j = hash & mask;; j = (j + 1) & mask) {
    const IndexEntry& e = index_[j];
    // Reaching an empty entry ends the probe chain: the name was never inserted.
    if (e.Position < 0) return -1;
    if (e.Hash == tag && SameText(NameAt(e.Position), name)) return e.Position;
  }
}

int TMyFileList::PositionOf(std::string_view name, int* hint) const {
  int found = PositionWithoutIndex(name, hint);
  if (found == kUnknown) {
    // Only this fallback builds the index, so PositionWithoutIndex stays free of writes to shared
    // state.
    found = PositionOf(name);
    if (found >= 0) *hint = found + 1;
  }
  return found;
}

int TMyFileList::PositionWithoutIndex(std::string_view name, int* hint, bool sorted) const {
  // In order, the next record is the one asked for, and is read where the
  // last one was: no lookup, and no index built for it.
  int found = *hint;
  if (found < 0 || found >= Count() || name.empty() || !SameText(NameAt(found), name)) {
    // Where a sorted list would hold it (the records of a container read
    // from disk are sorted): found there, no index is built. Otherwise, or
    // when the list is not sorted after all, the index answers; a short
    // list has none.
    const auto at = std::partition_point(
        slots_.begin(), slots_.end(), [&](const Slot& s) { return NameLess(SlotName(s), name); });
    if (at != slots_.end() && SameText(SlotName(*at), name))
      found = static_cast<int>(at - slots_.begin());
    else if (sorted || name.empty())
      found = -1;
    else if (Count() < 16 || indexValid_)
      found = PositionOf(name);  // builds nothing
    else
      return kUnknown;
  }
  if (found >= 0) *hint = found + 1;
  return found;
}

TMyFile* TMyFileList::Find(std::string_view name, int* position) const {
  const int found = PositionOf(name);
  if (position) *position = found;
  return found < 0 ? nullptr : Items(found);
}

TMyFile& TMyFileList::FindOrAdd(std::string_view name) {
  if (TMyFile* f = Find(name)) return *f;
  TMyFile& f = Add();
  // The new record is the last and had an empty upper name, so Renaming inserts it into the index
  // if one is valid.
  f.SetFileName(name);
  return f;
}

TMyFile* TMyFileList::FindRenamed(std::string_view name, bool deletedSide) const {
  // One record a name, as a list mostly holds: the record of that name is
  // the one, or there is none.
  if (!name.empty() && Count() >= 16) {
    // With at least 16 records this builds the index when needed, and sharedNames_ then tells
    // whether the name may occur twice.
    const int at = PositionOf(name);
    // With no shared names, the record at `at` is the only one of that name, so checking it alone
    // answers; otherwise every record is scanned.
    if (indexValid_ && !sharedNames_) {
      if (at < 0) return nullptr;
      const TRecordView v = ViewAt(at);
      return v.Renamed && v.Deleted == deletedSide ? Items(at) : nullptr;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    const TRecordView v = ViewAt(i);
    if (v.Renamed && v.Deleted == deletedSide && SameText(v.Name, name)) return Items(i);
  }
  return nullptr;
}

void TMyFileList::Remove(std::string_view name) {
  // Committed containers (Version 1 or more) are never changed here; the call does nothing.
  if (Owner && Owner->Version >= 1) return;
  const int pos = PositionOf(name);
  if (pos >= 0) Delete(pos);
}

void TMyFileList::Remove(std::span<const std::string_view> names) {
  if (Owner && Owner->Version >= 1) return;
  std::vector<bool> gone(slots_.size(), false);
  bool any = false;
  for (std::string_view name : names)
    if (const int pos = PositionOf(name); pos >= 0) any = gone[static_cast<size_t>(pos)] = true;
  if (!any) return;
  size_t kept = 0;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!gone[i]) slots_[kept++] = std::move(slots_[i]);
  slots_.resize(kept);
  Changed();
}

void TMyFileList::AssignTable(std::shared_ptr<const TRecordTable> table) {
  Clear();
  const std::uint32_t rows = table->Count();
  tables_.push_back(std::move(table));
  slots_.resize(rows);
  // Every slot refers to table 0, the one just pushed after Clear, with Row equal to its position.
  for (std::uint32_t i = 0; i < rows; ++i) slots_[i].Row = i;
}

void TMyFileList::CheckBlocks() const {
  for (const Slot& slot : slots_) {
    if (slot.Made || (slot.Copy & kNoContent)) continue;
    const bool held = slot.Copy & kHeld;
    // A held slot is checked against the holder's row, since that is the block it will read.
    const TRecordTable& table = *tables_[held ? slot.HeldTable : slot.Table];
    if (!table.BlockFits(held ? slot.HeldRow : slot.Row))
      throw EDamaged(
          Format("Corrupted container \"%s\": a content block runs past the end of the file",
                 table.Blob->Origin.c_str()));
  }
}

void TMyFileList::DuplicateInto(TMyFileList& target) const {
  target.Clear();
  // Sharing the tables keeps every slot's Table and HeldTable ids valid in the target without
  // remapping.
  target.tables_ = tables_;
  target.slots_.reserve(slots_.size());
  for (const Slot& slot : slots_) {
    Slot copy;
    if (slot.Made) {
      copy.Made = std::make_unique<TMyFile>();
      slot.Made->CopyAllTo(*copy.Made);
      // The deep copy would otherwise still point at this list as its owner.
      copy.Made->Owner = &target;
    } else {
      copy.Row = slot.Row;
      copy.Table = slot.Table;
      copy.Copy = slot.Copy;
      copy.Kind = slot.Kind;
      copy.HeldRow = slot.HeldRow;
      copy.HeldTable = slot.HeldTable;
    }
    target.slots_.push_back(std::move(copy));
  }
}

void TMyFileList::TakeFrom(TMyFileList& other) {
  slots_ = std::move(other.slots_);
  tables_ = std::move(other.tables_);
  // Clearing after the moves leaves `other` empty in a defined state and drops its index.
  other.Clear();
  for (Slot& slot : slots_)
    if (slot.Made) slot.Made->Owner = this;
  Changed();
}

std::string_view TMyFileList::SlotName(const Slot& s) const {
  return s.Made ? std::string_view(s.Made->FileName()) : tables_[s.Table]->Name(s.Row);
}

bool TMyFileList::NameLess(std::string_view x, std::string_view y) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Comparing upper-cased bytes as unsigned makes "ab" and "AB" equal and puts "a" (read as 'A',
    // 0x41) before "_" (0x5F); a proper prefix comes first, so "a" sorts before "ab".
    const auto cx = static_cast<unsigned char>(UpperAscii(x[i]));
    const auto cy = static_cast<unsigned char>(UpperAscii(y[i]));
    if (cx != cy) return cx < cy;
  }
  return x.size() < y.size();
}

bool TMyFileList::SortedByName() const {
  return std::is_sorted(slots_.begin(), slots_.end(), [&](const Slot& a, const Slot& b) {
    return NameLess(SlotName(a), SlotName(b));
  });
}

void TMyFileList::SortByName() {
  auto less = [&](const Slot& a, const Slot& b) { return NameLess(SlotName(a), SlotName(b)); };
  // Mostly the list is sorted already, or two sorted runs (staged records,
  // then the records carried over): merged in one pass.
  auto descent = [&](std::size_t from) {
    // Answers the first position where a record sorts before its predecessor, or the size when
    // there is none.
    for (std::size_t i = from + 1; i < slots_.size(); ++i)
      if (less(slots_[i], slots_[i - 1])) return i;
    return slots_.size();
  };
  const std::size_t first = descent(0);
  // An already sorted list returns before Changed, so a valid index survives.
  if (first == slots_.size()) return;
  Changed();
  // Two sorted runs are merged: names A C B D give first = 2, and the run from 2 reaches the end,
  // so [A,C] and [B,D] are merged into A B C D. Otherwise a full stable sort runs.
  if (descent(first) == slots_.size())
    std::inplace_merge(slots_.begin(), slots_.begin() + static_cast<long>(first), slots_.end(),
                       less);
  else
    std::stable_sort(slots_.begin(), slots_.end(), less);
}

// ---- TMyContaner -------------------------------------------------------------

std::unique_ptr<TMyContaner> TMyContaner::Clone() const {
  auto c = std::make_unique<TMyContaner>(Owner);
  // Only the records are copied, with their contents; the clone's header fields keep their
  // defaults.
  AssignTo(*c);
  return c;
}

std::unique_ptr<TMyContaner> TMyContaner::Duplicate() const {
  auto c = std::make_unique<TMyContaner>(Owner);
  c->Date = Date;
  c->Version = Version;
  c->UserName = UserName;
  c->EMail = EMail;
  c->Comment = Comment;
  c->Loaded = Loaded;
  c->HeaderRead = HeaderRead;
  c->NextVersion = NextVersion;
  c->PrevVersion = PrevVersion;
  // Slots that were never made stay lazy in the copy, sharing this container's tables.
  Files.DuplicateInto(c->Files);
  return c;
}

void TMyContaner::TakeHeaderFrom(TMyContaner& other) {
  Version = other.Version;
  PrevVersion = other.PrevVersion;
  NextVersion = other.NextVersion;
  UserName = std::move(other.UserName);
  EMail = std::move(other.EMail);
  Comment = std::move(other.Comment);
  Date = other.Date;
}

void TMyContaner::TakeFrom(TMyContaner& other) {
  TakeHeaderFrom(other);
  Loaded = other.Loaded;
  HeaderRead = other.HeaderRead;
  Files.TakeFrom(other.Files);
}

void TMyContaner::AssignTo(TMyContaner& target) const {
  target.Files.Clear();
  target.Files.Reserve(Files.Count());
  // Each record becomes a lazy copy with its content where its source slot allows one; change
  // kinds stay as the source had them.
  for (int i = 0; i < Files.Count(); ++i) target.Files.AddCopyOf(Files, i, true);
}

void TMyContaner::SortFiles() {
  Files.SortByName();
}

namespace {

class FileSink : public TContainerSink {
 public:
  explicit FileSink(platform::AtomicFile& file) : file_(file) {}
  void Write(std::string_view data) override { file_.Write(data); }
  void WriteAt(std::uint64_t offset, std::string_view data) override {
    file_.WriteAt(offset, data);
  }
  void Skip(std::uint64_t count) override { file_.Skip(count); }

 private:
  platform::AtomicFile& file_;
};

}  // namespace

std::vector<TMyContaner::TWrittenBlock> TMyContaner::WriteTo(platform::AtomicFile& out,
                                                             TProgress* progress) {
  FileSink sink(out);
  return WriteTo(sink, progress);
}

void TMyContaner::SaveToFile(const std::string& path, TProgress* progress) {
  platform::AtomicFile file(path);
  const std::vector<TWrittenBlock> blocks = WriteTo(file, progress);
  // The file is committed before HoldFrom maps it, so the mapping opens the file now at `path`.
  file.Commit();
  HoldFrom(path, blocks);
}

void TMyContaner::HoldFrom(const std::string& path, std::span<const TWrittenBlock> blocks) {
  try {
    std::shared_ptr<TBlob> blob;
    for (const TWrittenBlock& b : blocks) {
      // Only made records hold their contents in memory; lazy slots already read theirs from a
      // table.
      if (!Files.IsMade(b.Index)) continue;
      TMyFile& f = Files[b.Index];
      if (f.Content.Empty()) continue;
      // The file is mapped once, on the first block that needs it, and shared by every content
      // taken from it.
      if (!blob) {
        blob = std::make_shared<TBlob>();
        blob->Origin = path;
        blob->File = platform::MappedFile::Open(path);
      }
      // The block's place is known from the write: reading its length
      // again would read a page of the file for every record.
      const std::string_view data = blob->Bytes();
      // The four bytes skipped are the block's length field, which TWrittenBlock::Offset points
      // at.
      const auto at = static_cast<std::size_t>(b.Offset) + 4;
      // The length is compared with the room left after `at` so that the check cannot overflow; a
      // block out of range stops the loop, and the records after it keep their contents in memory.
      if (b.Offset < 0 || at > data.size() || b.Length > data.size() - at) return;
      f.Content = TContent::FromStored(blob, data.substr(at, b.Length), f.Compressed);
    }
  } catch (const EPeltoError&) {
    // The file is written; its contents stay as they were held.
  }
}

bool TMyFileList::Torn() const {
  for (const auto& table : tables_)
    if (table && table->Blob->File && !table->Blob->File->Intact()) return true;
  return false;
}

void TMyFileList::CheckIntact() const {
  for (const auto& table : tables_)
    if (table) table->Blob->CheckIntact();
}

void TMyFileList::ReleasePages() const {
  for (const auto& table : tables_)
    if (table) table->Blob->Release(table->Blob->Bytes());
}

void TMyContaner::CheckBlocks() const {
  Files.CheckBlocks();
}

void TMyContaner::LoadFromFile(const std::string& path) {
  auto blob = std::make_shared<TBlob>();
  blob->File = platform::MappedFile::Open(path);
  // Origin is set before loading so that an error raised while reading names the file.
  blob->Origin = path;
  LoadFromBlob(std::move(blob));
}

}  // namespace pelto
