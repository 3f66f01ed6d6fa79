#pragma once
// A container file's record table read in place: where each record starts
// in the file's bytes, and the fields of a record decoded from there when
// they are asked for. Loading a container builds only this, so that a
// version of many files costs a few bytes a record until its records are
// used, and the pages of its content blocks are never touched by it.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "../platform/Time.h"
#include "Content.h"
#include "Digest.h"

namespace pelto {

// One record's stored fields. The names view the bytes they were decoded
// from (the table's file, or a record's own strings).
struct TRecordView {
  std::string_view Name;
  std::int32_t Revision = 0;
  bool Deleted = false;
  bool Renamed = false;
  bool Compressed = false;
  std::uint8_t ChangeKind = 0;
  std::int32_t LinkVersion = 0;
  TDigest Digest{};
  std::uint32_t Attributes = 0;
  FileTime LastWriteTime = 0;
  FileTime CreationTime = 0;
  FileTime LastAccessTime = 0;
  std::string_view LinkedFileName;
  std::int64_t DataOffset = 0;
};

// What a scan compares of a record.
struct TRecordKey {
  std::int32_t LinkVersion = 0;
  bool Deleted = false;
  TDigest Digest{};
};

class TRecordTable {
 public:
  explicit TRecordTable(std::shared_ptr<const TBlob> blob) : Blob(std::move(blob)) {}

  const std::shared_ptr<const TBlob> Blob;
  std::vector<std::uint64_t> Starts;  // where each record begins

  std::uint32_t Count() const { return static_cast<std::uint32_t>(Starts.size()); }
  std::string_view Name(std::uint32_t row) const;
  TRecordView View(std::uint32_t row) const;
  TRecordKey Key(std::uint32_t row) const;
  // The record's content as the file stores it, viewed in place; a block
  // running past the end of the file gives a content whose every use
  // raises EDamaged naming the file.
  TContent Content(std::uint32_t row) const;
  // Whether the record's block lies inside the file (reads its length).
  bool BlockFits(std::uint32_t row) const;
};

}  // namespace pelto
