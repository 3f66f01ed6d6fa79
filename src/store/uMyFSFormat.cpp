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

bool HoldsContent(const TMyContaner& c, const TMyFile& f) {
  return f.LinkVersion == c.Version || f.ForceContents;
}

}  // namespace

void TMyContaner::SaveTo(const std::function<void(std::string_view)>& sink, TProgress& progress) {
  // Decide what is compressed, then compress what is not yet: records are
  // independent, so both cores can work without changing a byte.
  std::vector<TMyFile*> toCompress;
  for (TMyFile& f : Files) {
    f.Compressed = HoldsContent(*this, f) && f.Content.AtLeast(kCompressFrom);
    if (f.Compressed && !f.Content.HasZlibBlock()) toCompress.push_back(&f);
  }
  std::uint64_t bytesTotal = 0;
  for (const TMyFile* f : toCompress) bytesTotal += f->Content.Size();
  if (!toCompress.empty()) progress.Begin("Compressing", toCompress.size(), bytesTotal);
  // Once compressed, a record's plain bytes can go: whatever else still
  // holds them keeps them, and they inflate again if this record needs them.
  ParallelFor(toCompress.size(), [&](std::size_t i) {
    // What a reader may inflate bounds what is stored.
    const std::size_t size = toCompress[i]->Content.Size();
    if (size > kMaxContentSize)
      throw ERefused(
          Format("File '%s' is too large to be stored", toCompress[i]->FileName().c_str()));
    toCompress[i]->Content.ZlibBlock();
    toCompress[i]->Content.ReleasePlain();
    progress.Advance(1, size);
  });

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
  w.I32(Files.Count());

  std::vector<std::string_view> blocks;
  blocks.reserve(static_cast<size_t>(Files.Count()));
  for (TMyFile& f : Files) {
    w.String(f.FileName());
    w.I32(f.Revision);
    w.U8(f.Deleted ? 1 : 0);
    w.U8(f.Renamed ? 1 : 0);
    w.U8(f.Compressed ? 1 : 0);
    w.U8(f.ChangeKind);
    w.I32(f.LinkVersion);
    w.Raw(std::string_view(reinterpret_cast<const char*>(f.Digest.data()), f.Digest.size()));
    w.U32(f.Attributes);
    w.U64(f.LastWriteTime);
    w.U64(f.CreationTime);
    w.U64(f.LastAccessTime);
    if (f.Renamed) w.String(f.LinkedFileName);
    f.HeaderPos = static_cast<std::int64_t>(w.Position());
    w.I64(0);
    std::string_view data;
    if (HoldsContent(*this, f)) data = f.Compressed ? f.Content.ZlibBlock() : f.Content.Bytes();
    if (data.size() > kMaxBlock)
      throw ERefused(Format("File '%s' is too large to be stored", f.FileName().c_str()));
    blocks.push_back(data);
  }

  std::int64_t offset = static_cast<std::int64_t>(head.size());
  for (int i = 0; i < Files.Count(); ++i) {
    TMyFile& f = Files[i];
    f.DataOffset = offset;
    w.PatchI64(static_cast<std::size_t>(f.HeaderPos), offset);
    offset += 4 + static_cast<std::int64_t>(blocks[static_cast<size_t>(i)].size());
  }

  // Small pieces are gathered, large ones go through as they are.
  std::string pending = std::move(head);
  for (std::string_view data : blocks) {
    ByteWriter(pending).I32(static_cast<std::int32_t>(data.size()));
    if (data.size() < 65536) {
      pending.append(data);
    } else {
      sink(pending);
      pending.clear();
      sink(data);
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

void TMyContaner::LoadFromBlob(std::shared_ptr<const TBlob> blob) {
  Files.Clear();
  Loaded = false;
  ByteReader r(blob->Data, blob->Origin);
  try {
    r.String();  // the magic, not checked
    const std::int32_t format = r.I32();
    if (format <= 0) {
      Loaded = true;
      return;
    }
    Version = r.I32();
    PrevVersion = r.I32();
    NextVersion = r.I32();
    // Version 1 stored the author's name in the 8-bit code page; both forms
    // are kept as the bytes they are.
    UserName = r.String();
    EMail = r.String();
    Comment = r.String();
    Date = r.U64();
    const std::int32_t count = r.I32();
    if (count > 0 && static_cast<std::size_t>(count) > r.Remaining() / kMinRecordBytes)
      r.Fail("the record count is larger than the file can hold");

    if (count > 0) Files.Reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
      TMyFile& f = Files.Add();
      f.SetFileName(r.String());
      f.Revision = r.I32();
      f.Deleted = r.U8() != 0;
      f.Renamed = r.U8() != 0;
      f.Compressed = r.U8() != 0;
      f.ChangeKind = r.U8();
      f.LinkVersion = r.I32();
      const auto digest = r.Bytes(f.Digest.size());
      std::copy(digest.begin(), digest.end(), reinterpret_cast<char*>(f.Digest.data()));
      f.Attributes = r.U32();
      f.LastWriteTime = r.U64();
      f.CreationTime = r.U64();
      f.LastAccessTime = r.U64();
      if (f.Renamed) f.LinkedFileName = r.String();
      f.DataOffset = r.I64();
      // Names lead to files of the working copy, and links to versions
      // that can exist: anything else is damage, or an attack.
      if (!platform::IsSafeRelativeName(f.FileName()) ||
          (f.Renamed && !platform::IsSafeRelativeName(f.LinkedFileName)))
        r.Fail(Format("a record names a file outside the working copy (\"%s\")",
                      (platform::IsSafeRelativeName(f.FileName()) ? f.LinkedFileName : f.FileName())
                          .c_str()));
      if (Version >= 1 && (f.LinkVersion < 1 || f.LinkVersion > Version))
        r.Fail(Format("the record of \"%s\" links to version %d, which version %d cannot hold",
                      f.FileName().c_str(), f.LinkVersion, Version));
    }

    const std::string_view data = blob->Data;
    for (TMyFile& f : Files) {
      if (f.DataOffset < 0 || static_cast<std::uint64_t>(f.DataOffset) + 4 > data.size())
        r.Fail("a content block lies outside the file");
      ByteReader block(data.substr(static_cast<std::size_t>(f.DataOffset)), blob->Origin);
      const std::int32_t len = block.I32();
      if (len >= 1) {
        if (static_cast<std::size_t>(len) > block.Remaining())
          r.Fail("a content block runs past the end of the file");
        f.Content =
            TContent::FromStored(blob, block.Bytes(static_cast<std::size_t>(len)), f.Compressed);
      }
    }
  } catch (...) {
    Files.Clear();
    throw;
  }
  Loaded = true;
}

}  // namespace pelto
