// The container byte layout, checked against bytes built independently of
// the writer, and the reader's behaviour on damaged files.

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/Errors.h"
#include "store/ByteStream.h"
#include "store/uMyFS.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::FromHex;

// Version 3 with a held record and an inherited renamed one.
const char* kGolden =
    "0500000050656c746f0200000003000000020000000000000003000000416e6e03000000614062010000006300"
    "005af64cf5d4010200000005000000612e7478740100000000000002030000008f434346648f6b96df89dda901"
    "c5176b10a6d83961dd3c1ac88b59b2dc327aa4200000000100000000000000020000000000000003000000000000"
    "00f70000000000000007000000425c632e747874020000000001000501000000000000000000000000000000000000"
    "000000000000000000000000000000000021000000040000000000000005000000000000000600000000000000070"
    "000006f6c642e747874fd0000000000000002000000686900000000";

// Sets every header field and two records. "a.txt" has LinkVersion equal to the container Version,
// so its content is held and written. "B\\c.txt" links to version 1, so its content is inherited
// and left out, and because it is renamed its LinkedFileName is written.
void FillGolden(TMyContaner& c) {
  c.Version = 3;
  c.PrevVersion = 2;
  c.UserName = "Ann";
  c.EMail = "a@b";
  c.Comment = "c";
  c.Date = 132000000000000000ULL;
  TMyFile& a = c.Files.Add();
  a.SetFileName("a.txt");
  a.Revision = 1;
  a.ChangeKind = ckAdded;
  a.LinkVersion = 3;
  a.Attributes = 0x20;
  a.LastWriteTime = 1;
  a.CreationTime = 2;
  a.LastAccessTime = 3;
  a.SetContent(TContent("hi"));
  // Only the first record gets a digest; the second keeps the digest it was constructed with.
  a.CalcDigest();
  TMyFile& b = c.Files.Add();
  b.SetFileName("B\\c.txt");
  b.Revision = 2;
  b.Renamed = true;
  b.ChangeKind = ckRenamed;
  b.LinkVersion = 1;
  b.Attributes = 0x21;
  b.LastWriteTime = 4;
  b.CreationTime = 5;
  b.LastAccessTime = 6;
  b.LinkedFileName = "old.txt";
  b.SetContent(TContent("not written: inherited"));
}

// Origin is the path that every error message from loading must contain.
std::shared_ptr<TBlob> Blob(std::string bytes, std::string origin = "test.dat") {
  auto blob = std::make_shared<TBlob>();
  blob->Data = std::move(bytes);
  blob->Origin = std::move(origin);
  return blob;
}

TEST(ContainerFormat, WritesGoldenBytes) {
  TMyContaner c;
  FillGolden(c);
  // The writer's output must equal the fixed bytes exactly.
  EXPECT_EQ(test::ToHex(c.SaveToBuffer()), kGolden);
}

TEST(ContainerFormat, ReadsGoldenBytes) {
  TMyContaner c;
  c.LoadFromBlob(Blob(FromHex(kGolden)));
  ASSERT_TRUE(c.Loaded);
  EXPECT_EQ(c.Version, 3);
  EXPECT_EQ(c.PrevVersion, 2);
  // FillGolden never sets NextVersion, and it reads back as 0.
  EXPECT_EQ(c.NextVersion, 0);
  EXPECT_EQ(c.UserName, "Ann");
  EXPECT_EQ(c.EMail, "a@b");
  EXPECT_EQ(c.Comment, "c");
  EXPECT_EQ(c.Date, 132000000000000000ULL);
  ASSERT_EQ(c.Files.Count(), 2);
  const TMyFile& a = c.Files[0];
  EXPECT_EQ(a.FileName(), "a.txt");
  EXPECT_EQ(a.Content.Bytes(), "hi");
  EXPECT_EQ(a.Digest, CalcSha256("hi"));
  EXPECT_EQ(a.LastAccessTime, 3u);
  const TMyFile& b = c.Files[1];
  EXPECT_EQ(b.UpperName(), "B\\C.TXT");
  EXPECT_TRUE(b.Renamed);
  EXPECT_EQ(b.LinkedFileName, "old.txt");
  EXPECT_TRUE(b.IsInherited());
  // No block was written for the inherited record, so it reads back with empty content.
  EXPECT_TRUE(b.Content.Empty());
  // Rewriting what was read gives the same bytes.
  EXPECT_EQ(test::ToHex(c.SaveToBuffer()), kGolden);
}

TEST(ContainerFormat, EmptyContainerIsHeaderOnly) {
  TMyContaner c;
  const std::string bytes = c.SaveToBuffer();
  // magic(9) + format, versions(16) + 3 empty strings(12) + date(8) + count(4)
  EXPECT_EQ(bytes.size(), 49u);
  EXPECT_EQ(bytes.substr(45), std::string(4, '\0'));
}

// Compresses with zlib directly at level 9, so the tests check the writer's level and stream
// format without going through the writer.
std::string ZlibLevel9(const std::string& data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(len);
  return out;
}

// The content block of the only record of a one-record container.
struct Block {
  bool Compressed;
  std::string Data;
};
// Saves c and reloads it to learn where the first record's block starts. It then reads that
// block's 32-bit length and that many bytes from the saved buffer, and returns them with the
// record's Compressed flag.
Block OnlyBlock(TMyContaner& c) {
  const std::string bytes = c.SaveToBuffer();
  TMyContaner back;
  back.LoadFromBlob(Blob(bytes));
  const auto offset = static_cast<size_t>(back.Files[0].DataOffset);
  ByteReader r(std::string_view(bytes).substr(offset), "x");
  const auto len = static_cast<size_t>(r.I32());
  return {back.Files[0].Compressed, std::string(r.Bytes(len))};
}

TEST(ContainerFormat, ContentBlockRules) {
  struct Case {
    const char* what;
    size_t size;
    std::int32_t linkVersion;
    bool force;
    bool compressed;
    bool stored;
  };
  // Compression starts at 256 bytes. Inherited content (LinkVersion 4 below Version 5) is left out
  // unless ForceContents is set, and forced content still follows the size rule.
  const Case cases[] = {
      {"255 bytes stay plain", 255, 5, false, false, true},
      {"256 bytes are compressed", 256, 5, false, true, true},
      {"empty held content", 0, 5, false, false, true},
      {"inherited content is not written", 300, 4, false, false, false},
      {"inherited small content is not written", 10, 4, false, false, false},
      {"forced inherited content is written", 300, 4, true, true, true},
      {"forced small content stays plain", 10, 4, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string data;
    // A repeating pattern of 'a' to 'g' compresses, so blocks of 256 bytes or more shrink.
    for (size_t i = 0; i < k.size; ++i) data.push_back(static_cast<char>('a' + i % 7));
    TMyContaner c;
    c.Version = 5;
    TMyFile& f = c.Files.Add();
    f.SetFileName("f");
    f.LinkVersion = k.linkVersion;
    f.ForceContents = k.force;
    f.SetContent(TContent(data));
    const Block b = OnlyBlock(c);
    EXPECT_EQ(b.Compressed, k.compressed);
    if (!k.stored)
      EXPECT_EQ(b.Data, "");
    else if (k.compressed)
      EXPECT_EQ(b.Data, ZlibLevel9(data));
    else
      EXPECT_EQ(b.Data, data);
  }
}

TEST(ContainerFormat, LinkedNameOnlyWhenRenamed) {
  TMyContaner plain, renamed;
  for (TMyContaner* c : {&plain, &renamed}) {
    TMyFile& f = c->Files.Add();
    f.SetFileName("x");
    f.LinkedFileName = "held in memory";
    f.Renamed = (c == &renamed);
  }
  // Renaming adds only a 32-bit length plus the 14 bytes of "held in memory".
  EXPECT_EQ(renamed.SaveToBuffer().size() - plain.SaveToBuffer().size(), 4u + 14u);
  TMyContaner back;
  back.LoadFromBlob(Blob(plain.SaveToBuffer()));
  // Without the rename mark the name is not written, so it reads back empty.
  EXPECT_EQ(back.Files[0].LinkedFileName, "");
}

TEST(ContainerFormat, VersionIsAtOffset13) {
  TMyContaner c;
  c.Version = 0x01020304;
  // The long user name shows that the version field stays at kVersionOffset whatever the lengths
  // of the strings.
  c.UserName = "a long name that moves everything after it";
  const std::string bytes = c.SaveToBuffer();
  ByteReader r(std::string_view(bytes).substr(kVersionOffset), "x");
  EXPECT_EQ(r.I32(), 0x01020304);
}

// Version 1 differs only in how strings are encoded, which for the bytes
// of a name is no difference at all.
TEST(ContainerFormat, ReadsVersionOneAndRewritesAsTwo) {
  TMyContaner c;
  FillGolden(c);
  std::string v1 = c.SaveToBuffer();
  // Byte 9 holds the container format number; setting it to 1 relabels the same bytes as format 1.
  v1[9] = 1;
  TMyContaner back;
  back.LoadFromBlob(Blob(v1));
  ASSERT_EQ(back.Files.Count(), 2);
  EXPECT_EQ(back.Files[1].LinkedFileName, "old.txt");
  EXPECT_EQ(back.Files[0].Content.Bytes(), "hi");
  // Saving writes format 2, so the output equals the golden bytes again.
  EXPECT_EQ(test::ToHex(back.SaveToBuffer()), kGolden);
}

TEST(ContainerFormat, FormatVersionZeroHasNoRecords) {
  TMyContaner c;
  FillGolden(c);
  std::string bytes = c.SaveToBuffer();
  // Format 0 loads as a header with no records, even though record bytes follow.
  bytes[9] = 0;
  TMyContaner back;
  back.LoadFromBlob(Blob(bytes));
  EXPECT_TRUE(back.Loaded);
  EXPECT_EQ(back.Files.Count(), 0);
}

TEST(ContainerFormat, FormatAboveTwoReadsAsTwo) {
  std::string bytes = FromHex(kGolden);
  // Format 7 is read as format 2, so both records come back.
  bytes[9] = 7;
  TMyContaner back;
  back.LoadFromBlob(Blob(bytes));
  EXPECT_EQ(back.Files.Count(), 2);
}

// Damage of the header or the record table refuses the load; a content
// block is read only when used (its record stays readable), and then
// refuses as CheckBlocks does.
void ExpectDamaged(const std::string& bytes, const std::string& what) {
  // Either LoadFromBlob or CheckBlocks must throw an EPeltoError naming the origin. When the load
  // itself succeeded, reading each content afterwards may throw EDamaged, which must name the
  // origin too.
  TMyContaner c;
  bool loaded = false;
  try {
    c.LoadFromBlob(Blob(bytes, "/repo/.Pelto/Objects/9.dat"));
    loaded = true;
    c.CheckBlocks();
    FAIL() << what << ": loaded";
  } catch (const EPeltoError& e) {
    EXPECT_NE(std::string(e.what()).find("/repo/.Pelto/Objects/9.dat"), std::string::npos)
        << e.what();
  }
  if (loaded) {
    for (TMyFile& f : c.Files) {
      try {
        f.Content.Bytes();
      } catch (const EDamaged& e) {
        EXPECT_NE(std::string(e.what()).find("/repo/.Pelto/Objects/9.dat"), std::string::npos);
      }
    }
    return;
  }
  // A refused load leaves the container unloaded and with no records.
  EXPECT_FALSE(c.Loaded) << what;
  EXPECT_EQ(c.Files.Count(), 0) << what;
}

TEST(ContainerFormat, DamagedContainersFailNamingTheFile) {
  const std::string good = FromHex(kGolden);
  // Every truncation fails cleanly, never reading past the data.
  for (size_t n = 0; n + 4 < good.size(); ++n)
    ExpectDamaged(good.substr(0, n), "truncated at " + std::to_string(n));

  // Works on a copy and overwrites a 64-bit field in place through ByteWriter::PatchI64.
  auto patchI64 = [](std::string s, size_t at, std::int64_t v) {
    ByteWriter(s).PatchI64(at, v);
    return s;
  };
  // The first record's DataOffset field sits at 0x89.
  const size_t firstOffsetField = 0x89;
  // Guards the layout: the first byte of the stored offset is 0xf7, the position where the first
  // block's length is patched below.
  ASSERT_EQ(good[firstOffsetField], static_cast<char>(0xf7));
  ExpectDamaged(patchI64(good, firstOffsetField, 5000), "offset past the end");
  ExpectDamaged(patchI64(good, firstOffsetField, -1), "negative offset");
  // Two bytes before the end leave no room for the 32-bit block length.
  ExpectDamaged(patchI64(good, firstOffsetField, static_cast<std::int64_t>(good.size()) - 2),
                "offset in the last bytes");

  std::string longBlock = good;
  longBlock[0xf7] = 0x40;  // the first block claims 64 bytes
  ExpectDamaged(longBlock, "block past the end");

  std::string hugeCount = good;
  // Sets bytes 41 to 43 to 0x7f; the load must refuse this record count instead of reading records
  // past the data.
  hugeCount[41] = hugeCount[42] = hugeCount[43] = 0x7f;
  ExpectDamaged(hugeCount, "record count");
}

TEST(ContainerFormat, BadZlibFailsOnFirstUseNamingTheFile) {
  TMyContaner c;
  c.Version = 1;
  TMyFile& f = c.Files.Add();
  f.SetFileName("big");
  f.LinkVersion = 1;
  // 1000 bytes is over the 256-byte threshold, so the block is stored compressed and the flipped
  // byte lands inside zlib data.
  f.SetContent(TContent(std::string(1000, 'x')));
  std::string bytes = c.SaveToBuffer();
  bytes[bytes.size() - 3] ^= 0x55;  // inside the zlib stream's checksum

  TMyContaner back;
  back.LoadFromBlob(Blob(bytes, "/r/.Pelto/Objects/1.dat"));
  ASSERT_TRUE(back.Loaded);  // the block is only inflated when used
  try {
    back.Files[0].Content.Bytes();
    FAIL() << "inflated a damaged block";
  } catch (const EPeltoError& e) {
    EXPECT_NE(std::string(e.what()).find("/r/.Pelto/Objects/1.dat"), std::string::npos);
  }
}

TEST(ContainerFormat, StoredBlocksAreReusedNotRecompressed) {
  TMyContaner c;
  c.Version = 2;
  TMyFile& f = c.Files.Add();
  f.SetFileName("f");
  f.LinkVersion = 2;
  std::string data(5000, 'q');
  f.SetContent(TContent(data));
  const std::string first = c.SaveToBuffer();

  TMyContaner read;
  read.LoadFromBlob(Blob(first));
  // Content read from a compressed block keeps that block.
  EXPECT_TRUE(read.Files[0].Content.HasZlibBlock());
  // A copy into a cache-like container writes the stored block as it is.
  TMyContaner cache;
  cache.Version = 3;
  // In cache, Version 3 against LinkVersion 2 makes the record inherited, so ForceContents is
  // needed for its block to be written at all.
  read.AssignTo(cache);
  cache.Files[0].ForceContents = true;
  const std::string second = cache.SaveToBuffer();
  // The forced block appears as the level-9 zlib stream of the data, and the content still
  // inflates to the original bytes.
  EXPECT_NE(second.find(ZlibLevel9(data)), std::string::npos);
  EXPECT_EQ(cache.Files[0].Content.Bytes(), data);
}

}  // namespace
}  // namespace pelto
