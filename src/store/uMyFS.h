#pragma once
// Containers: one snapshot of the repository in one binary file. The same
// format serves the committed versions, the staged snapshot Index.dat and
// the status cache Cache.dat.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Time.h"
#include "store/Content.h"
#include "store/Digest.h"
#include "store/OwningList.h"
#include "store/Progress.h"

namespace pelto {

class TMyFileList;
class TMyContaner;
class TMyContanerList;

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
  bool Seen = false;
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
  // Whether the name has a text extension (the run's file types).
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
class TMyFileList : public OwningList<TMyFile> {
  using Base = OwningList<TMyFile>;

 public:
  explicit TMyFileList(TMyContaner* owner) : Owner(owner) {}

  TMyContaner* const Owner;

  // Appends a new empty record (Unfilled, empty content).
  TMyFile& Add();
  // Appends `record`, which becomes this list's.
  TMyFile& Add(std::unique_ptr<TMyFile> record);
  // Appends a copy of `file` (AssignTo: no content, no rename marks).
  TMyFile& AddCopy(const TMyFile& file);
  // Removes without freeing.
  std::unique_ptr<TMyFile> Extract(int index);
  std::unique_ptr<TMyFile> Extract(const TMyFile* record);

  // The first record whose UpperName equals the upper-cased name; none and
  // -1 when absent.
  TMyFile* Find(std::string_view name, int* position = nullptr) const;
  TMyFile& FindOrAdd(std::string_view name);
  // The first renamed record of that name on the chosen side.
  TMyFile* FindRenamed(std::string_view name, bool deletedSide) const;
  // Removes and frees the record of that name, only in a snapshot that is
  // not yet committed (Version below 1).
  void Remove(std::string_view name);

  // Called by a record of this list before its upper-cased name changes.
  void Renaming(TMyFile* record, const std::string& oldUpper, const std::string& newUpper);

 protected:
  void Changed() override {
    if (!appending_) indexValid_ = false;
  }

 private:
  // Upper-cased name -> the first record of that name. Kept up to date
  // through appends and renames, rebuilt after anything else.
  mutable std::unordered_map<std::string, TMyFile*> index_;
  mutable bool indexValid_ = false;
  bool appending_ = false;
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
  std::int32_t NextVersion = 0;
  std::int32_t PrevVersion = 0;

  // Writes the container in format version 2, piece by piece, to `sink`.
  // Compressing the records not yet compressed comes first; `progress`
  // follows it ("Compressing").
  void SaveTo(const std::function<void(std::string_view)>& sink,
              TProgress& progress = NoProgress());
  // The whole file as bytes.
  std::string SaveToBuffer();
  // Writes the whole file (to a temporary file that then replaces `path`).
  void SaveToFile(const std::string& path, TProgress& progress = NoProgress());

  // Reads a container from its bytes; `blob` stays shared by the contents
  // read from it. Raises EPeltoError naming blob->Origin when the data is
  // damaged; the container is then empty and not Loaded.
  void LoadFromBlob(std::shared_ptr<const TBlob> blob);
  void LoadFromFile(const std::string& path);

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
};

// The version stored at byte offset 13 of a container file.
constexpr std::size_t kVersionOffset = 13;

}  // namespace pelto
