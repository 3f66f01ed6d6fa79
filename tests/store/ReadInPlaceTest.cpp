// Containers read in place: records made from the record table only when
// used write the same bytes as made ones; contents of working files are
// read when used and checked; large contents compress in pieces into one
// stream that reads back, the same however its bytes are handed over.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <random>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Content.h"
#include "store/Zlib.h"
#include "store/uMyFS.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::TempDir;

std::shared_ptr<TBlob> Blob(std::string bytes) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = std::move(bytes);
  blob->Origin = "test.dat";
  return blob;
}

std::string Text(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"int ", "return ", "value", "; ", "\n", "count ", "{", "}", "42 "};
  std::string s;
  while (s.size() < size) s += words[rng() % 9];
  s.resize(size);
  return s;
}

// Version 3 holding two contents, inheriting one, with a rename.
TMyContaner& Fill(TMyContaner& c) {
  c.Version = 3;
  c.PrevVersion = 2;
  c.Comment = "three";
  const struct {
    const char* name;
    std::int32_t link;
    std::string content;
  } records[] = {{"b\\big.txt", 3, Text(3000, 1)},
                 {"a.txt", 3, "small\n"},
                 {"c.txt", 1, ""},
                 {"new.txt", 3, "renamed\n"}};
  for (const auto& r : records) {
    TMyFile& f = c.Files.Add();
    f.SetFileName(r.name);
    f.LinkVersion = r.link;
    f.Revision = 2;
    f.ChangeKind = ckModified;
    f.SetContent(TContent(r.content));
    f.CalcDigest();
  }
  TMyFile& n = *c.Files.Find("new.txt");
  n.Renamed = true;
  n.LinkedFileName = "old.txt";
  return c;
}

TEST(ReadInPlace, RecordsWriteTheSameMadeOrNot) {
  TMyContaner original;
  Fill(original).SortFiles();
  const std::string bytes = original.SaveToBuffer();

  // Written untouched, sorted again, duplicated, or made one by one: the
  // same bytes each time.
  const std::vector<std::pair<const char*, void (*)(TMyContaner&)>> ways = {
      {"untouched", [](TMyContaner&) {}},
      {"sorted", [](TMyContaner& c) { c.SortFiles(); }},
      {"made",
       [](TMyContaner& c) {
         for (TMyFile& f : c.Files) (void)f;
       }},
      {"one made", [](TMyContaner& c) { (void)c.Files[2]; }},
  };
  for (const auto& [what, change] : ways) {
    SCOPED_TRACE(what);
    TMyContaner read;
    read.LoadFromBlob(Blob(bytes));
    change(read);
    EXPECT_EQ(read.SaveToBuffer(), bytes);
    EXPECT_EQ(read.Duplicate()->SaveToBuffer(), bytes);
  }

  // Fields read without making a record are the stored ones.
  TMyContaner read;
  read.LoadFromBlob(Blob(bytes));
  const int at = read.Files.PositionOf("NEW.TXT");
  ASSERT_GE(at, 0);
  EXPECT_FALSE(read.Files.IsMade(at));
  EXPECT_EQ(read.Files.ViewAt(at).LinkedFileName, "old.txt");
  EXPECT_EQ(read.Files.KeyAt(at).Digest, CalcSha256("renamed\n"));
  EXPECT_EQ(read.Files.PositionOf("missing.txt"), -1);
}

TEST(ReadInPlace, CopiesMadeWhenUsedAreCopies) {
  TMyContaner source;
  Fill(source).SortFiles();
  TMyContaner read;
  read.LoadFromBlob(Blob(source.SaveToBuffer()));

  // A commit's carried records: copies without content or rename marks.
  TMyContaner lazy, made;
  lazy.Version = made.Version = 4;
  for (int i = 0; i < read.Files.Count(); ++i) {
    lazy.Files.AddCopyOf(read.Files, i, false, ckCarried);
    made.Files.AddCopy(source.Files[i]).ChangeKind = ckCarried;
  }
  EXPECT_EQ(lazy.SaveToBuffer(), made.SaveToBuffer());
  const TMyFile& n = *lazy.Files.Find("new.txt");
  EXPECT_FALSE(n.Renamed);
  EXPECT_TRUE(n.Content.Empty());
  EXPECT_EQ(n.ChangeKind, ckCarried);

  // The cache's copies keep their contents.
  TMyContaner clone;
  read.AssignTo(clone);
  EXPECT_EQ(clone.Files.Find("a.txt")->Content.Bytes(), "small\n");
  EXPECT_FALSE(clone.Files.Find("new.txt")->Renamed);
}

// The status cache's copy of an inherited content: the record keeps its
// fields, takes another record's content and digest, and is written with
// its content, made or not.
TEST(ReadInPlace, ARecordHoldingAnothersContentWritesItMadeOrNot) {
  TMyContaner source;
  Fill(source).SortFiles();
  TMyContaner read;
  read.LoadFromBlob(Blob(source.SaveToBuffer()));
  TMyContaner holder;
  holder.Version = 1;
  TMyFile& h = holder.Files.Add();
  h.SetFileName("c.txt");
  h.LinkVersion = 1;
  h.SetContent(TContent(std::string("held since version 1\n")));
  h.CalcDigest();
  TMyContaner holderRead;
  holderRead.LoadFromBlob(Blob(holder.SaveToBuffer()));

  auto copy = [&](TMyContaner& c) {
    c.Version = 3;
    read.AssignTo(c);
    c.Files.HoldContentOf(c.Files.PositionOf("c.txt"), holderRead.Files, 0);
  };
  TMyContaner lazy, made;
  copy(lazy);
  copy(made);
  const int at = lazy.Files.PositionOf("c.txt");
  EXPECT_FALSE(lazy.Files.IsMade(at));
  EXPECT_TRUE(lazy.Files.ForceContentsAt(at));
  EXPECT_EQ(lazy.Files.ContentAt(at).Bytes(), "held since version 1\n");
  EXPECT_EQ(lazy.Files.KeyAt(at).Digest, CalcSha256("held since version 1\n"));
  EXPECT_EQ(lazy.Files.ViewAt(at).LinkVersion, 1);
  for (TMyFile& f : made.Files) (void)f;
  EXPECT_TRUE(made.Files[at].ForceContents);
  const std::string bytes = lazy.SaveToBuffer();
  EXPECT_EQ(made.SaveToBuffer(), bytes);
  TMyContaner back;
  back.LoadFromBlob(Blob(bytes));
  EXPECT_EQ(back.Files.Find("c.txt")->Content.Bytes(), "held since version 1\n");
  EXPECT_EQ(back.Files.Find("a.txt")->Content.Bytes(), "small\n");
  // A copy of the copy holds the same.
  TMyContaner again;
  again.Files.AddCopyOf(lazy.Files, at, true);
  EXPECT_EQ(again.Files[0].Content.Bytes(), "held since version 1\n");
}

TEST(ReadInPlace, LargeContentsCompressInPiecesIntoOneStream) {
  for (const std::size_t size :
       {std::size_t{300}, std::size_t{1} << 20, (std::size_t{1} << 20) + 70013}) {
    SCOPED_TRACE(size);
    const std::string text = Text(size, static_cast<unsigned>(size));
    const std::string block = ZlibCompress(text);
    EXPECT_EQ(ZlibInflate(block, "x"), text);
    // However the bytes are handed over, the same stream.
    const std::string pieces = ZlibCompressStream([&](const TByteSink& sink) {
      for (std::size_t at = 0; at < text.size(); at += 70001) sink(text.substr(at, 70001));
    });
    EXPECT_EQ(pieces, block);
    if (size <= (std::size_t{1} << 20)) {
      // One piece: exactly what a one-call compression gives.
      uLongf len = compressBound(static_cast<uLong>(text.size()));
      std::string one(len, '\0');
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(one.data()), &len,
                          reinterpret_cast<const Bytef*>(text.data()),
                          static_cast<uLong>(text.size()), 9),
                Z_OK);
      one.resize(len);
      EXPECT_EQ(block, one);
    }
    std::string streamed;
    ZlibInflateStream(block, "x", [&](std::string_view p) { streamed += p; });
    EXPECT_EQ(streamed, text);
  }
}

TEST(ReadInPlace, AWorkingFileIsReadWhenUsedAndMustBeAsItWas) {
  TempDir d;
  const std::string text = Text(5000, 3);
  d.Write("f.txt", text);
  const TContent c = TContent::FromFile(d / "f.txt", text.size(), CalcSha256(text));
  EXPECT_EQ(c.Size(), text.size());
  EXPECT_EQ(c.Sha256(), CalcSha256(text));
  EXPECT_EQ(c.ZlibBlock(), ZlibCompress(text));
  EXPECT_EQ(c.Bytes(), text);

  // Changed since: every form refuses to take the new bytes for the old.
  d.Write("f.txt", text.substr(0, 4999) + "!");
  const TContent stale = TContent::FromFile(d / "f.txt", text.size(), CalcSha256(text));
  EXPECT_THROW(stale.Bytes(), EStaleError);
  EXPECT_THROW(stale.Sha256(), EStaleError);
  EXPECT_THROW(stale.ZlibBlock(), EStaleError);
  EXPECT_TRUE(TContent::FromFile(d / "f.txt", 0, TDigest{}).Empty());
}

TEST(ReadInPlace, AFileIsMappedAndLoadsTheSame) {
  TempDir d;
  TMyContaner c;
  Fill(c).SortFiles();
  c.SaveToFile(d / "3.dat");
  TMyContaner read;
  read.LoadFromFile(d / "3.dat");
  EXPECT_EQ(read.SaveToBuffer(), c.SaveToBuffer());
  EXPECT_EQ(read.Files.Find("b\\big.txt")->Content.Bytes(), Text(3000, 1));
  // Only the header, as opening a store reads it.
  TMyContaner head;
  EXPECT_FALSE(head.LoadHeader(platform::ReadFileRange(d / "3.dat", 0, 30), "3.dat"));
  ASSERT_TRUE(head.LoadHeader(platform::ReadFileRange(d / "3.dat", 0, 4096), "3.dat"));
  EXPECT_EQ(head.Comment, "three");
  EXPECT_EQ(head.PrevVersion, 2);
  EXPECT_EQ(head.Files.Count(), 0);
}

// A container cut short by another program while it is read: its contents
// and a write copying them are refused, naming it; never a signal.
TEST(ReadInPlace, AContainerCutShortUnderAReaderIsRefused) {
  TempDir d;
  {
    TMyContaner c;
    Fill(c);
    c.Files.Find("b\\big.txt")->SetContent(TContent(Text(3u << 20, 9)));
    c.SaveToFile(d / "3.dat");
  }
  TMyContaner c;
  c.LoadFromFile(d / "3.dat");
  const TContent big = c.Files.Find("b\\big.txt")->Content;
  ASSERT_EQ(::truncate((d / "3.dat").c_str(), 2000), 0);
  const std::string message = "File \"" + d / "3.dat" + "\" changed while it was read";
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { big.Unshared().Bytes(); },
           [&] { big.Unshared().Sha256(); },
           [&] { c.SaveToFile(d / "copy.dat"); },
       }) {
    try {
      use();
      ADD_FAILURE() << "read whole";
    } catch (const EStaleError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_FALSE(d.Exists("copy.dat"));
}

}  // namespace
}  // namespace pelto
