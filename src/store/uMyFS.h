#pragma once
// Containers: one snapshot of the repository in one binary file. The same
// format serves the committed versions, the staged snapshot Index.dat and
// the status cache Cache.dat.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/Time.h"
#include "Content.h"
#include "Digest.h"
#include "OwningList.h"
#include "Progress.h"
#include "RecordTable.h"

namespace pelto {

class TMyFileList;
class TMyContaner;
class TMyContanerList;
class ByteReader;
namespace platform {
class AtomicFile;
}

// What a commit did to a record.
enum TChangeKind : std::uint8_t {
  ckNone = 0,
  ckModified = 1,
  ckAdded = 2,
  ckCarried = 3,  // carried over unchanged from the previous container
  ckModified4 = 4,
  ckRenamed = 5,
};

// One file record.
class TMyFile {
 public:
  TMyFile() = default;
  TMyFile(const TMyFile&) = delete;
  TMyFile& operator=(const TMyFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  const std::string& UpperName() const { return upperName_; }
  void SetFileName(std::string_view name) { SetFileName(std::string(name)); }
  void SetFileName(const char* name) { SetFileName(std::string(name)); }
  void SetFileName(std::string&& name);

  FileTime LastWriteTime = 0;
  FileTime CreationTime = 0;
  FileTime LastAccessTime = 0;
  std::uint32_t Attributes = 0;
  TMyFileList* Owner = nullptr;
  TContent Content;
  bool Unfilled = true;
  std::int64_t HeaderPos = 0;
  std::int64_t DataOffset = 0;
  bool Deleted = false;
  std::int32_t LinkVersion = 0;
  TDigest Digest{};
  std::int32_t Revision = 0;
  std::uint8_t ChangeKind = ckNone;
  std::string LinkedFileName;
  bool Renamed = false;
  bool Compressed = false;
  bool ForceContents = false;

  void SetContent(TContent content) { Content = std::move(content); }
  // Digest := SHA-256 of the content (all zero when empty).
  void CalcDigest();
  // The owning container's Version is greater than LinkVersion: the
  // content lives in an older container.
  bool IsInherited() const;
  const TMyContaner* Container() const;
  // Whether the record is a text file by the run's file types and, for a
  // name they do not decide, its content (resolved first, for an inherited
  // record).
  bool IsText() const;
  // Copies the persistent fields; not the content, nor the rename marks.
  void AssignTo(TMyFile& target) const;
  // Copies every field, the content and the rename marks included.
  void CopyAllTo(TMyFile& target) const;

 private:
  std::string fileName_;
  std::string upperName_;
};

// The records of a container, in order, with lookup by name ignoring case.
//
// A container read from a file lists its records as the file's record
// table (TRecordTable) and makes a record object only when one is asked for
// as a TMyFile; copies of records (AddCopyOf, Duplicate) are made the same
// way, when used. Reading names and fields through NameAt, ViewAt and
// PositionOf makes nothing, so that a scan or a commit over a version of
// many files holds a few bytes for each record it does not change.
class TMyFileList {
 public:
  explicit TMyFileList(TMyContaner* owner);
  ~TMyFileList();
  TMyFileList(const TMyFileList&) = delete;
  TMyFileList& operator=(const TMyFileList&) = delete;

  TMyContaner* const Owner;

  int Count() const { return static_cast<int>(slots_.size()); }
  bool Empty() const { return slots_.empty(); }
  // The record at `index`, made when it was not yet.
  TMyFile& operator[](int index) const { return *Items(index); }
  TMyFile* Items(int index) const;
  TMyFile* Last() const { return slots_.empty() ? nullptr : Items(Count() - 1); }
  void Reserve(int count);

  // Appends a new empty record (Unfilled, empty content).
  TMyFile& Add();
  // Appends `record`, which becomes this list's.
  TMyFile& Add(std::unique_ptr<TMyFile> record);
  // Appends a copy of `file` (AssignTo: no content, no rename marks).
  TMyFile& AddCopy(const TMyFile& file);
  // Appends a copy of `source`'s record `index` as AddCopy does (with its
  // content too when `withContent`), and with `changeKind` when that is not
  // negative; made only when it is used.
  void AddCopyOf(const TMyFileList& source, int index, bool withContent = false,
                 int changeKind = -1);
  // Record `index` takes the content and the digest of `holder`'s record
  // `at`, and its content is written with this list's container whatever
  // its LinkVersion (ForceContents): the status cache's copy of an
  // inherited content. Neither record is made when neither was.
  void HoldContentOf(int index, const TMyFileList& holder, int at);
  // Position of `record` at or after `from`; -1 when absent.
  int IndexOf(const TMyFile* record, int from = 0) const;
  // Removes without freeing.
  std::unique_ptr<TMyFile> Extract(int index);
  std::unique_ptr<TMyFile> Extract(const TMyFile* record);
  void Delete(int index);
  void Clear();
  // Sorts by UpperName, bytes as unsigned values; stable.
  void SortByName();
  // Sorts by any order of records, making them all; stable.
  template <class Less>
  void Sort(Less less) {
    for (std::size_t i = 0; i < slots_.size(); ++i) Make(i);
    Changed();
    std::stable_sort(slots_.begin(), slots_.end(),
                     [&](const Slot& a, const Slot& b) { return less(*a.Made, *b.Made); });
  }

  // Without making records: the stored name, every stored field, and the
  // content as it would be written; the views hold while the list does.
  std::string_view NameAt(int index) const;
  TRecordView ViewAt(int index) const;
  TRecordKey KeyAt(int index) const;
  TContent ContentAt(int index) const;
  bool ForceContentsAt(int index) const;
  bool IsMade(int index) const { return slots_[static_cast<size_t>(index)].Made != nullptr; }
  // Lets record `index` go again: one that was not made (IsMade false)
  // before a reader made it, and that nothing changed since. It is made
  // again from its table when asked for; pointers to it no longer hold.
  // For a reader of many records that needs each one only for a moment.
  void Unmake(int index) const { slots_[static_cast<size_t>(index)].Made.reset(); }
  // The first record whose name equals `name` ignoring case; -1 when none.
  int PositionOf(std::string_view name) const;
  // The same for names asked in about the list's order: the record at
  // `*hint` is tried first, and `*hint` moves past the one found. (Of two
  // records of one name, which only a damaged container holds, either may
  // be found.)
  int PositionOf(std::string_view name, int* hint) const;
  // The same, for readers on several threads at once: where it would need
  // the index, which is built when first wanted, it answers kUnknown.
  // `sorted`: the caller found the list SortedByName since it last changed
  // (a name it does not hold then needs no index to tell).
  static constexpr int kUnknown = -2;
  int PositionWithoutIndex(std::string_view name, int* hint, bool sorted = false) const;
  // Whether the records are in name order ignoring case, as SortByName puts
  // them (one look at each name).
  bool SortedByName() const;

  // The first record whose UpperName equals the upper-cased name; none and
  // -1 when absent.
  TMyFile* Find(std::string_view name, int* position = nullptr) const;
  TMyFile& FindOrAdd(std::string_view name);
  // The first renamed record of that name on the chosen side.
  TMyFile* FindRenamed(std::string_view name, bool deletedSide) const;
  // Removes and frees the record of that name, only in a snapshot that is
  // not yet committed (Version below 1).
  void Remove(std::string_view name);
  // Remove for many names at once, in one pass over the list (one by one,
  // each removal would make the next lookup rebuild the name index).
  void Remove(std::span<const std::string_view> names);

  // Called by a record of this list once its upper-cased name changed.
  void Renaming(TMyFile* record, const std::string& oldUpper, const std::string& newUpper);

  // Every record of `table`, in its order, in place of what the list held.
  void AssignTable(std::shared_ptr<const TRecordTable> table);
  // Raises EDamaged naming the file when the block of a record read from a
  // table runs past the end of its file.
  void CheckBlocks() const;
  // Whether a file the records are read from in place was cut short while
  // it was read (see platform::MappedFile); CheckIntact raises EStaleError
  // naming it.
  bool Torn() const;
  void CheckIntact() const;
  // Lets the pages of the files read in place go (they are read again when
  // used): a reader of many records, and of each one's content block's
  // length, would keep nearly the whole file resident.
  void ReleasePages() const;
  // Copies of every record, made ones copied whole (CopyAllTo), the others
  // sharing their table.
  void DuplicateInto(TMyFileList& target) const;
  // Takes over `other`'s records; `other` is left empty.
  void TakeFrom(TMyFileList& other);

  // Iteration yields TMyFile&, making each record as it goes.
  class iterator {
   public:
    iterator(const TMyFileList* list, int index) : list_(list), index_(index) {}
    TMyFile& operator*() const { return (*list_)[index_]; }
    TMyFile* operator->() const { return list_->Items(index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const iterator& o) const { return index_ == o.index_; }
    bool operator!=(const iterator& o) const { return index_ != o.index_; }

   private:
    const TMyFileList* list_;
    int index_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, Count()); }

 private:
  // A record: made, or a row of one of the tables, possibly copied.
  struct Slot {
    std::unique_ptr<TMyFile> Made;
    std::uint32_t Row = 0;
    std::uint16_t Table = 0;
    std::uint8_t Copy = 0;  // kAsCopy and kNoContent bits
    std::int8_t Kind = -1;  // a ChangeKind given to the copy; -1 none
    // kHeld: where the content and the digest are read instead.
    std::uint32_t HeldRow = 0;
    std::uint16_t HeldTable = 0;
  };
  static constexpr std::uint8_t kAsCopy = 1;     // without rename marks (AssignTo)
  static constexpr std::uint8_t kNoContent = 2;  // without the content
  static constexpr std::uint8_t kHeld = 4;       // HoldContentOf

  TMyFile& Make(std::size_t index) const;
  std::uint16_t TableId(const std::shared_ptr<const TRecordTable>& table);
  void Changed() { indexValid_ = false; }
  std::string_view SlotName(const Slot& s) const;
  // The order of SortByName: names ignoring ASCII case, bytes as unsigned.
  static bool NameLess(std::string_view x, std::string_view y);
  void BuildIndex() const;
  void IndexInsert(int position) const;

  mutable std::vector<Slot> slots_;
  std::vector<std::shared_ptr<const TRecordTable>> tables_;
  // Open addressing over positions by name ignoring case, with the name's
  // hash (Position -1: empty); the first record of a name wins.
  struct IndexEntry {
    std::int32_t Position = -1;
    std::uint32_t Hash = 0;
  };
  mutable std::vector<IndexEntry> index_;
  mutable bool indexValid_ = false;
  mutable bool sharedNames_ = false;  // the index met two records of one name
};

// Where a container is written: bytes appended, and bytes written earlier
// written over.
class TContainerSink {
 public:
  virtual ~TContainerSink() = default;
  virtual void Write(std::string_view data) = 0;
  virtual void WriteAt(std::uint64_t offset, std::string_view data) = 0;
  // Room of `count` bytes, written over later with WriteAt.
  virtual void Skip(std::uint64_t count) { Write(std::string(count, '\0')); }
};

// One snapshot.
class TMyContaner {
 public:
  // `owner` is the store's list when the container is a committed version
  // (it then has a file name), none otherwise.
  explicit TMyContaner(const TMyContanerList* owner = nullptr) : Owner(owner) {}
  TMyContaner(const TMyContaner&) = delete;
  TMyContaner& operator=(const TMyContaner&) = delete;

  const TMyContanerList* Owner;
  FileTime Date = 0;
  std::int32_t Version = 0;
  TMyFileList Files{this};
  std::string UserName;
  std::string EMail;
  std::string Comment;
  bool Loaded = false;
  // The header fields are known (Loaded, or a header read alone).
  bool HeaderRead = false;
  std::int32_t NextVersion = 0;
  std::int32_t PrevVersion = 0;

  // Writes the container in format version 2 to `out`: the content blocks
  // in record order, each compressed where it is not yet (a window of them
  // at a time on all cores, the compressed bytes let go once written), then
  // the header and the record table over the room kept for them at the
  // start. `progress` sees the contents compressed ("Compressing": records
  // and their bytes) and may cancel while they are.
  // Answers where each content block went.
  struct TWrittenBlock {
    int Index;            // the record's position
    std::int64_t Offset;  // of the block's length field
    std::size_t Length;   // of the block's bytes
  };
  std::vector<TWrittenBlock> WriteTo(TContainerSink& out, TProgress* progress = nullptr);
  std::vector<TWrittenBlock> WriteTo(platform::AtomicFile& out, TProgress* progress = nullptr);
  // The whole file as bytes.
  std::string SaveToBuffer();
  // Writes the whole file (to a temporary file that then replaces `path`),
  // then HoldFrom(path).
  void SaveToFile(const std::string& path, TProgress* progress = nullptr);
  // After this container was written to `path` (WriteTo answered
  // `blocks`): the records made in memory take their contents from the
  // file's blocks, so that writing them again reuses the compressed bytes
  // instead of holding them meanwhile. The file is mapped, not read: its
  // pages are read only when a content is used.
  void HoldFrom(const std::string& path, std::span<const TWrittenBlock> blocks);

  // Reads a container from its bytes; `blob` stays shared by the contents
  // read from it. Raises EPeltoError naming blob->Origin when the data is
  // damaged; the container is then empty and not Loaded.
  void LoadFromBlob(std::shared_ptr<const TBlob> blob);
  void LoadFromFile(const std::string& path);
  // Takes the header fields from the first bytes of a container file;
  // false when they end before the header does.
  bool LoadHeader(std::string_view head, std::string_view origin);
  // Reads the length of every content block of a container read from a
  // file, which loading leaves to the first use of each content: raises
  // EDamaged naming the file when one runs past its end.
  void CheckBlocks() const;

  std::unique_ptr<TMyContaner> Clone() const;
  // A copy of everything: the header, and every record with all its fields
  // and its content. What a rewrite prepares before memory changes.
  std::unique_ptr<TMyContaner> Duplicate() const;
  // Takes the header and the records of `other`, which is left empty.
  void TakeFrom(TMyContaner& other);
  // Replaces target's records with copies of these, contents included.
  void AssignTo(TMyContaner& target) const;
  void SortFiles();
  // The container's file: "<root>/.Pelto/Objects/<Version>.dat"; empty
  // when Version is 0 or the owner is not the store's list.
  std::string FileName() const;

 private:
  bool ReadHeader(ByteReader& r);
  void ReadFrom(const std::shared_ptr<const TBlob>& blob);
  // Takes the header fields of `other` (its strings are moved).
  void TakeHeaderFrom(TMyContaner& other);
};

// The version stored at byte offset 13 of a container file.
constexpr std::size_t kVersionOffset = 13;

}  // namespace pelto
