// The byte layout of container files: format version 2 written, versions
// 1 and 2 read.

#include <limits>

#include "platform/Errors.h"
#include "store/ByteStream.h"
#include "store/Parallel.h"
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

std::string TMyContaner::SaveToBuffer() {
  // Decide what is compressed, then compress what is not yet: records are
  // independent, so both cores can work without changing a byte.
  std::vector<TMyFile*> toCompress;
  for (TMyFile& f : Files) {
    f.Compressed = HoldsContent(*this, f) && f.Content.AtLeast(kCompressFrom);
    if (f.Compressed && !f.Content.HasZlibBlock()) toCompress.push_back(&f);
  }
  ParallelFor(toCompress.size(), [&](std::size_t i) { toCompress[i]->Content.ZlibBlock(); });

  std::string out;
  ByteWriter w(out);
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
  }

  for (TMyFile& f : Files) {
    f.DataOffset = static_cast<std::int64_t>(w.Position());
    std::string_view data;
    if (HoldsContent(*this, f)) data = f.Compressed ? f.Content.ZlibBlock() : f.Content.Bytes();
    if (data.size() > kMaxBlock)
      throw EPeltoError(Format("File '%s' is too large to be stored", f.FileName().c_str()));
    w.String(data);
  }

  for (const TMyFile& f : Files) w.PatchI64(static_cast<std::size_t>(f.HeaderPos), f.DataOffset);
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
