// The byte layout of container files: format version 2 written, versions
// 1 and 2 read.

#include <limits>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "store/ByteStream.h"
#include "store/Parallel.h"
#include "store/Zlib.h"
#include "store/uMyFS.h"

namespace pelto {

namespace {

constexpr std::int32_t kFormatVersion = 2;
constexpr std::size_t kCompressFrom = 256;
constexpr std::size_t kMaxBlock =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
// The fewest bytes one record and its content block can take.
constexpr std::size_t kMinRecordBytes = 4 + 4 + 4 + 4 + 32 + 4 + 24 + 8 + 4;

// A stored string's bytes, in place.
std::string_view ReadName(ByteReader& r) {
  const std::int32_t n = r.I32();
  return n <= 0 ? std::string_view() : r.Bytes(static_cast<std::size_t>(n));
}

}  // namespace

void TMyContaner::SaveTo(const std::function<void(std::string_view)>& sink, TProgress* progress) {
  const int count = Files.Count();
  // What each record writes: records not made write their stored fields
  // and, where this container holds their content, their stored block.
  std::vector<TContent> held(static_cast<std::size_t>(count));
  std::vector<char> compressed(static_cast<std::size_t>(count), 0);
  std::vector<std::size_t> toCompress;
  for (int i = 0; i < count; ++i) {
    const TRecordView v = Files.ViewAt(i);
    const bool holds = v.LinkVersion == Version || Files.ForceContentsAt(i);
    if (!holds) continue;
    TContent& c = held[static_cast<std::size_t>(i)] = Files.ContentAt(i);
    compressed[static_cast<std::size_t>(i)] = c.AtLeast(kCompressFrom);
    if (compressed[static_cast<std::size_t>(i)] && !c.HasZlibBlock())
      toCompress.push_back(static_cast<std::size_t>(i));
  }
  for (int i = 0; i < count; ++i)
    if (Files.IsMade(i)) Files[i].Compressed = compressed[static_cast<std::size_t>(i)] != 0;
  // Decide what is compressed, then compress what is not yet: records are
  // independent, so both cores can work without changing a byte. Once
  // compressed, a record's plain bytes can go: whatever else still holds
  // them keeps them, and they inflate again if this record needs them.
  if (progress) {
    std::uint64_t bytes = 0;
    for (std::size_t i : toCompress) bytes += held[i].Size();
    progress->Begin("Compressing", toCompress.size(), bytes);
  }
  ParallelFor(toCompress.size(), [&](std::size_t k) {
    if (progress) progress->CheckCancelled();
    const std::size_t i = toCompress[k];
    TContent& c = held[i];
    const std::size_t size = c.Size();
    // What a reader may inflate bounds what is stored.
    if (size > kMaxContentSize)
      throw ERefused(Format("File '%s' is too large to be stored",
                            std::string(Files.NameAt(static_cast<int>(i))).c_str()));
    c.ZlibBlock();
    if (Files.IsMade(static_cast<int>(i))) Files[static_cast<int>(i)].Content = c;
    c.ReleasePlain();
    if (Files.IsMade(static_cast<int>(i))) Files[static_cast<int>(i)].Content.ReleasePlain();
    if (progress) progress->Advance(1, size);
  });
  if (progress) progress->CheckCancelled();

  // The header and the records are small and built here; the content
  // blocks follow them straight from where they are held.
  std::string head;
  ByteWriter w(head);
  w.String("Pelto");
  w.I32(kFormatVersion);
  w.I32(Version);
  w.I32(PrevVersion);
  w.I32(NextVersion);
  w.String(UserName);
  w.String(EMail);
  w.String(Comment);
  w.U64(Date);
  w.I32(count);

  std::vector<std::string_view> blocks(static_cast<std::size_t>(count));
  std::vector<std::size_t> headerPos(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const TRecordView v = Files.ViewAt(i);
    w.String(v.Name);
    w.I32(v.Revision);
    w.U8(v.Deleted ? 1 : 0);
    w.U8(v.Renamed ? 1 : 0);
    w.U8(compressed[k]);
    w.U8(v.ChangeKind);
    w.I32(v.LinkVersion);
    w.Raw(std::string_view(reinterpret_cast<const char*>(v.Digest.data()), v.Digest.size()));
    w.U32(v.Attributes);
    w.U64(v.LastWriteTime);
    w.U64(v.CreationTime);
    w.U64(v.LastAccessTime);
    if (v.Renamed) w.String(v.LinkedFileName);
    headerPos[k] = w.Position();
    w.I64(0);
    const TContent& c = held[k];
    const std::string_view data = c.Empty()       ? std::string_view()
                                  : compressed[k] ? c.ZlibBlock()
                                                  : c.Bytes();
    if (data.size() > kMaxBlock)
      throw ERefused(Format("File '%s' is too large to be stored", std::string(v.Name).c_str()));
    blocks[k] = data;
  }

  std::int64_t offset = static_cast<std::int64_t>(head.size());
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    w.PatchI64(headerPos[k], offset);
    if (Files.IsMade(i)) {
      TMyFile& f = Files[i];
      f.HeaderPos = static_cast<std::int64_t>(headerPos[k]);
      f.DataOffset = offset;
    }
    offset += 4 + static_cast<std::int64_t>(blocks[k].size());
  }

  // Small pieces are gathered, large ones go through as they are (and a
  // large block read in place lets its pages go once written).
  std::string pending = std::move(head);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::string_view data = blocks[k];
    ByteWriter(pending).I32(static_cast<std::int32_t>(data.size()));
    if (data.size() < 65536) {
      pending.append(data);
    } else {
      sink(pending);
      pending.clear();
      sink(data);
      held[k].ReleaseStoredPages();
    }
    if (pending.size() >= (1u << 20)) {
      sink(pending);
      pending.clear();
    }
  }
  if (!pending.empty()) sink(pending);
}

std::string TMyContaner::SaveToBuffer() {
  std::string out;
  SaveTo([&](std::string_view piece) { out.append(piece); });
  return out;
}

// Reads the header up to the record count; false for a format without
// records (0 or less).
bool TMyContaner::ReadHeader(ByteReader& r) {
  r.String();  // the magic, not checked
  const std::int32_t format = r.I32();
  if (format <= 0) return false;
  Version = r.I32();
  PrevVersion = r.I32();
  NextVersion = r.I32();
  // Version 1 stored the author's name in the 8-bit code page; both forms
  // are kept as the bytes they are.
  UserName = r.String();
  EMail = r.String();
  Comment = r.String();
  Date = r.U64();
  return true;
}

bool TMyContaner::LoadHeader(std::string_view head, std::string_view origin) {
  TMyContaner c;
  ByteReader r(head, origin);
  try {
    if (c.ReadHeader(r)) r.I32();  // the record count ends the header
  } catch (const EDamaged&) {
    return false;  // ends early: more is to be read
  }
  Version = c.Version;
  PrevVersion = c.PrevVersion;
  NextVersion = c.NextVersion;
  UserName = std::move(c.UserName);
  EMail = std::move(c.EMail);
  Comment = std::move(c.Comment);
  Date = c.Date;
  HeaderRead = true;
  return true;
}

void TMyContaner::LoadFromBlob(std::shared_ptr<const TBlob> blob) {
  Files.Clear();
  Loaded = false;
  const std::string_view data = blob->Bytes();
  ByteReader r(data, blob->Origin);
  if (!ReadHeader(r)) {
    Loaded = HeaderRead = true;
    return;
  }
  const std::int32_t count = r.I32();
  if (count > 0 && static_cast<std::size_t>(count) > r.Remaining() / kMinRecordBytes)
    r.Fail("the record count is larger than the file can hold");

  // The record table is read and checked here, once; the records are made
  // from it when they are used, and no content block is touched.
  auto table = std::make_shared<TRecordTable>(blob);
  if (count > 0) table->Starts.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    table->Starts.push_back(r.Position());
    const std::string_view name = ReadName(r);
    r.Bytes(4);  // Revision
    r.U8();      // Deleted
    const bool renamed = r.U8() != 0;
    r.Bytes(2);  // Compressed, ChangeKind
    const std::int32_t link = r.I32();
    r.Bytes(32 + 4 + 24);  // Digest, Attributes, the three times
    const std::string_view linked = renamed ? ReadName(r) : std::string_view();
    const std::int64_t dataOffset = r.I64();
    // Names lead to files of the working copy, and links to versions
    // that can exist: anything else is damage, or an attack.
    if (!platform::IsSafeRelativeName(name) || (renamed && !platform::IsSafeRelativeName(linked)))
      r.Fail(Format("a record names a file outside the working copy (\"%s\")",
                    std::string(platform::IsSafeRelativeName(name) ? linked : name).c_str()));
    if (Version >= 1 && (link < 1 || link > Version))
      r.Fail(Format("the record of \"%s\" links to version %d, which version %d cannot hold",
                    std::string(name).c_str(), link, Version));
    if (dataOffset < 0 || static_cast<std::uint64_t>(dataOffset) + 4 > data.size())
      r.Fail("a content block lies outside the file");
  }
  Files.AssignTable(std::move(table));
  Loaded = HeaderRead = true;
}

}  // namespace pelto
