// The byte layout of container files: format version 2 written, versions
// 1 and 2 read.

#include <algorithm>
#include <limits>
#include <vector>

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

namespace {

// The bytes of one record's entry in the record table.
std::size_t RecordBytes(const TRecordView& v) {
  return 4 + v.Name.size() + 4 + 4 + 4 + 32 + 4 + 3 * 8 +
         (v.Renamed ? 4 + v.LinkedFileName.size() : 0) + 8;
}

// What a window of blocks may hold compressed before it is written.
constexpr std::size_t kWindowRecords = 256;
constexpr std::uint64_t kWindowBytes = 32u << 20;

}  // namespace

std::vector<TMyContaner::TWrittenBlock> TMyContaner::WriteTo(TContainerSink& out,
                                                             TProgress* progress) {
  const int count = Files.Count();
  // The records holding their content, in order, and whether each block is
  // stored compressed (decided before anything is compressed). Their
  // contents are taken a window at a time: the whole list of them would
  // hold an object for every content, and reading a stored block's length
  // touches a page of its file.
  struct Placed {
    int Index;
    bool Compressed;
    std::int64_t Offset = 0;
    std::size_t Length = 0;  // of the block written
  };
  std::vector<Placed> placed;
  std::vector<const TBlob*> sources;  // the files contents are read from in place
  std::uint64_t headSize =
      9 + 4 + 3 * 4 + 4 + UserName.size() + 4 + EMail.size() + 4 + Comment.size() + 8 + 4;
  std::uint64_t toCompressBytes = 0, toCompressCount = 0;
  {
    TStoredPages looked(kCopyRun);
    for (int i = 0; i < count; ++i) {
      const TRecordView v = Files.ViewAt(i);
      headSize += RecordBytes(v);
      if (v.LinkVersion != Version && !Files.ForceContentsAt(i)) continue;
      const TContent c = Files.ContentAt(i);
      if (c.Empty()) continue;
      const bool compressed = c.AtLeast(kCompressFrom);
      if (compressed && !c.HasZlibBlock()) {
        ++toCompressCount;
        toCompressBytes += c.Size();
      }
      placed.push_back(Placed{i, compressed});
      if (const TBlob* blob = c.StoredBlock().first;
          blob && std::find(sources.begin(), sources.end(), blob) == sources.end())
        sources.push_back(blob);
      looked.Used(c);
    }
  }
  // What the look at every record read of the files they lie in (their
  // tables, the blocks' lengths) is read again where the writing needs it.
  Files.ReleasePages();
  for (int i = 0; i < count; ++i)
    if (Files.IsMade(i)) Files[i].Compressed = false;
  for (const Placed& p : placed)
    if (Files.IsMade(p.Index)) Files[p.Index].Compressed = p.Compressed;
  if (progress) {
    progress->Begin("Compressing", toCompressCount, toCompressBytes);
    progress->CheckCancelled();
  }

  // The record table is written last, over room kept for it: its offsets
  // wait for the sizes of the compressed blocks.
  out.Skip(headSize);
  std::int64_t offset = static_cast<std::int64_t>(headSize);
  // Small blocks are gathered up to a run per write: room made once.
  std::string pending;
  pending.reserve(kCopyRun + 65536 + 4);
  TStoredPages pages(kCopyRun);
  auto flush = [&] {
    if (!pending.empty()) out.Write(pending);
    pending.clear();
    pages.Flush();
  };
  // A window's contents, and the block made for this write alone (the
  // contents shared with rows are not made to keep it).
  struct Held {
    Placed* At;
    TContent Content;
    TContent Made;
  };
  int next = 0;  // the first record whose block is not yet written
  std::size_t k = 0;
  while (k < placed.size() || next < count) {
    // A window of placed records: those without a zlib block yet are
    // compressed on all cores.
    std::vector<Held> held;
    std::uint64_t bytes = 0;
    std::vector<std::size_t> work;
    while (k + held.size() < placed.size() && held.size() < kWindowRecords &&
           bytes < kWindowBytes) {
      Placed& p = placed[k + held.size()];
      Held h{&p, Files.ContentAt(p.Index), {}};
      if (p.Compressed && !h.Content.HasZlibBlock()) {
        work.push_back(held.size());
        bytes += h.Content.Size();
      }
      held.push_back(std::move(h));
    }
    const std::size_t end = k + held.size();
    ParallelFor(work.size(), [&](std::size_t w) {
      if (progress) progress->CheckCancelled();
      Held& h = held[work[w]];
      const std::size_t size = h.Content.Size();
      // What a reader may inflate bounds what is stored.
      if (size > kMaxContentSize)
        throw ERefused(
            Format("File '%s' is too large to be stored: %zu bytes, and the largest "
                   "content is %s",
                   std::string(Files.NameAt(h.At->Index)).c_str(), size, kMaxContentSizeText));
      h.Made = h.Content.Unshared();
      h.Made.ZlibBlock();
      if (progress) progress->Advance(1, size);
    });
    if (progress) progress->CheckCancelled();
    // The blocks of every record up to the window's last, in order (a
    // record holding nothing has a length of 0).
    const int until = end < placed.size() ? placed[end].Index : count;
    std::size_t h = 0;
    for (; next < until; ++next) {
      std::string_view data;
      Held* written = nullptr;
      if (h < held.size() && held[h].At->Index == next) {
        written = &held[h++];
        const TContent& c = written->Made.HasZlibBlock() ? written->Made : written->Content;
        data = written->At->Compressed ? c.ZlibBlock() : c.Bytes();
        if (data.size() > kMaxBlock)
          throw ERefused(
              Format("File '%s' is too large to be stored: its block takes %zu bytes, "
                     "and the largest content is %s",
                     std::string(Files.NameAt(next)).c_str(), data.size(), kMaxContentSizeText));
        written->At->Offset = offset;
        written->At->Length = data.size();
      }
      if (Files.IsMade(next)) Files[next].DataOffset = offset;
      ByteWriter(pending).I32(static_cast<std::int32_t>(data.size()));
      if (data.size() < 65536) {
        pending.append(data);
      } else {
        flush();
        // A large block read in place is written a run at a time, each
        // run's pages let go once written: copying it does not keep it
        // resident.
        const auto [blob, stored] =
            written ? written->Content.StoredBlock() : std::pair<const TBlob*, std::string_view>{};
        const bool inPlace = blob && blob->File && stored.data() == data.data();
        constexpr std::size_t kRun = 8u << 20;
        for (std::size_t at = 0; at < data.size(); at += kRun) {
          const std::string_view run = data.substr(at, kRun);
          out.Write(run);
          if (inPlace) blob->Release(run);
        }
      }
      if (written) {
        pages.Used(written->Content);
        written->Made = TContent();  // this write's block goes once written
        written->Content.ReleasePlain();
      }
      offset += 4 + static_cast<std::int64_t>(data.size());
      if (pending.size() >= kCopyRun) flush();
    }
    k = end;
  }
  flush();

  // The sources read in place must have stayed whole while they were
  // copied: a file cut short gives zeros for what it lost.
  Files.CheckIntact();
  for (const TBlob* blob : sources) blob->CheckIntact();
  Files.ReleasePages();

  // The header and the record table, with every block's place.
  std::string head;
  head.reserve(static_cast<std::size_t>(headSize));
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
  std::size_t h = 0;
  std::int64_t emptyAt = static_cast<std::int64_t>(headSize);
  for (int i = 0; i < count; ++i) {
    const TRecordView v = Files.ViewAt(i);
    const bool holds = h < placed.size() && placed[h].Index == i;
    w.String(v.Name);
    w.I32(v.Revision);
    w.U8(v.Deleted ? 1 : 0);
    w.U8(v.Renamed ? 1 : 0);
    w.U8(holds && placed[h].Compressed ? 1 : 0);
    w.U8(v.ChangeKind);
    w.I32(v.LinkVersion);
    w.Raw(std::string_view(reinterpret_cast<const char*>(v.Digest.data()), v.Digest.size()));
    w.U32(v.Attributes);
    w.U64(v.LastWriteTime);
    w.U64(v.CreationTime);
    w.U64(v.LastAccessTime);
    if (v.Renamed) w.String(v.LinkedFileName);
    if (Files.IsMade(i)) Files[i].HeaderPos = static_cast<std::int64_t>(w.Position());
    const std::int64_t at = holds ? placed[h].Offset : emptyAt;
    w.I64(at);
    emptyAt = at + 4 + (holds ? static_cast<std::int64_t>(placed[h].Length) : 0);
    if (holds) ++h;
  }
  out.WriteAt(0, head);
  std::vector<TWrittenBlock> blocks;
  blocks.reserve(placed.size());
  for (const Placed& b : placed) blocks.push_back(TWrittenBlock{b.Index, b.Offset, b.Length});
  return blocks;
}

namespace {

class BufferSink : public TContainerSink {
 public:
  explicit BufferSink(std::string& out) : out_(out) {}
  void Write(std::string_view data) override { out_.append(data); }
  void WriteAt(std::uint64_t offset, std::string_view data) override {
    out_.replace(static_cast<std::size_t>(offset), data.size(), data);
  }

 private:
  std::string& out_;
};

}  // namespace

std::string TMyContaner::SaveToBuffer() {
  std::string out;
  BufferSink sink(out);
  WriteTo(sink);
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
  TakeHeaderFrom(c);
  HeaderRead = true;
  return true;
}

void TMyContaner::LoadFromBlob(std::shared_ptr<const TBlob> blob) {
  try {
    ReadFrom(blob);
    // A file cut short while it was read: the table may hold zeros for
    // what it lost.
    blob->CheckIntact();
  } catch (const EPeltoError&) {
    Files.Clear();
    Loaded = false;
    blob->CheckIntact();  // that, not damage, is the cause
    throw;
  }
}

void TMyContaner::ReadFrom(const std::shared_ptr<const TBlob>& blob) {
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
