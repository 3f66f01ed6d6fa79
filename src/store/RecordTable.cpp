/*
 * Decodes a container's record table straight from the file's bytes, starting at the offsets held
 * in Starts. Each record is a counted name, fixed fields, a linked name when renamed, then an
 * 8-byte offset of its content block, which begins with a 4-byte length. Name and Key decode only
 * the leading part; View decodes everything; Content and BlockFits follow DataOffset to the block.
 */
#include "store/RecordTable.h"

#include <bit>
#include <cstring>

#include "platform/Errors.h"

namespace pelto {

namespace {

// The loader checked every record it listed: reads here stay inside them.
static_assert(std::endian::native == std::endian::little, "fields are read as stored");
// Copied byte by byte because a record start has no alignment; the static_assert makes the native
// order the stored one.
std::uint32_t U32At(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t U64At(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A stored string: a count (0 or less: empty), then the bytes.
std::string_view StringAt(const char*& p) {
  // Read as signed, so a count with its top bit set is negative and taken as empty, like zero.
  const auto n = static_cast<std::int32_t>(U32At(p));
  p += 4;
  if (n <= 0) return {};
  const std::string_view s(p, static_cast<std::size_t>(n));
  p += n;
  return s;
}

}  // namespace

std::string_view TRecordTable::Name(std::uint32_t row) const {
  const char* p = Blob->Bytes().data() + Starts[row];
  return StringAt(p);
}

TRecordKey TRecordTable::Key(std::uint32_t row) const {
  const char* p = Blob->Bytes().data() + Starts[row];
  const auto n = static_cast<std::int32_t>(U32At(p));
  // Skips the name as StringAt does, without making a view; p then points at the revision, so
  // Deleted is p[4], LinkVersion p+8 and the digest p+12.
  p += 4 + (n > 0 ? n : 0);
  TRecordKey k;
  k.Deleted = p[4] != 0;
  k.LinkVersion = static_cast<std::int32_t>(U32At(p + 8));
  std::memcpy(k.Digest.data(), p + 12, k.Digest.size());
  return k;
}

TRecordView TRecordTable::View(std::uint32_t row) const {
  const char* p = Blob->Bytes().data() + Starts[row];
  TRecordView v;
  v.Name = StringAt(p);
  v.Revision = static_cast<std::int32_t>(U32At(p));
  v.Deleted = p[4] != 0;
  v.Renamed = p[5] != 0;
  v.Compressed = p[6] != 0;
  v.ChangeKind = static_cast<std::uint8_t>(p[7]);
  v.LinkVersion = static_cast<std::int32_t>(U32At(p + 8));
  std::memcpy(v.Digest.data(), p + 12, v.Digest.size());
  // Revision, four flag bytes and link version take 12 bytes, then the 32-byte digest: 44 in all.
  p += 12 + 32;
  v.Attributes = U32At(p);
  v.LastWriteTime = U64At(p + 4);
  v.CreationTime = U64At(p + 12);
  v.LastAccessTime = U64At(p + 20);
  // Attributes (4 bytes) and three 8-byte times: 28.
  p += 28;
  // Only a renamed record stores a linked name; otherwise the data offset follows at once.
  if (v.Renamed) v.LinkedFileName = StringAt(p);
  v.DataOffset = static_cast<std::int64_t>(U64At(p));
  return v;
}

bool TRecordTable::BlockFits(std::uint32_t row) const {
  const std::string_view data = Blob->Bytes();
  const auto at = static_cast<std::size_t>(View(row).DataOffset);
  const auto len = static_cast<std::int32_t>(U32At(data.data() + at));
  // A length below 1 is an empty block, which always fits; otherwise it must fit after its 4-byte
  // prefix, e.g. at offset 100 in a 120-byte file at most 16.
  return len < 1 || static_cast<std::size_t>(len) <= data.size() - at - 4;
}

TContent TRecordTable::Content(std::uint32_t row) const {
  const TRecordView v = View(row);
  const std::string_view data = Blob->Bytes();
  // The offset was checked when the table was read; the length is read
  // here, so that loading a table touches no content block.
  const auto at = static_cast<std::size_t>(v.DataOffset);
  const auto len = static_cast<std::int32_t>(U32At(data.data() + at));
  // An empty block gives empty content, whatever the record's Compressed flag says.
  if (len < 1) return {};
  if (static_cast<std::size_t>(len) > data.size() - at - 4)
    return TContent::Damaged(
        Format("Corrupted container \"%s\": a content block runs past the end of the file",
               Blob->Origin.c_str()));
  return TContent::FromStored(Blob, data.substr(at + 4, static_cast<std::size_t>(len)),
                              v.Compressed);
}

}  // namespace pelto
