#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "store/Content.h"
#include "store/Digest.h"
#include "store/Zlib.h"
#include "store/uMyFileTypes.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// The list decides for the extensions it names; every other name by its
// contents.
TEST(FileTypes, TheListDecidesWhatItNamesTheContentsTheRest) {
  const std::string nulAt7999 = std::string(7999, 'a') + '\0';
  const std::string nulAt8000 = std::string(8000, 'a') + '\0';
  struct Case {
    const char* list;  // nullptr: the built-in defaults
    const char* name;
    std::string content;
    bool text;
  };
  const Case cases[] = {
      {nullptr, "Unit1.PAS", "x", true},
      {nullptr, "Unit1.PAS", std::string("x\0y", 3), true},  // listed: NUL or not
      {nullptr, "setup.exe", "MZ only letters", false},      // listed as binary
      {nullptr, "notes", "plain words\n", true},             // no extension: by content
      {nullptr, "notes", std::string("a\0b", 3), false},
      {nullptr, "README", "", true},                              // an empty file holds no NUL
      {nullptr, "dir.txt\\readme", std::string("\0", 1), false},  // a folder's extension counts not
      {nullptr, "sub/data.bin", "words", true},                   // an extension not listed
      {nullptr, "sub/data.bin", nulAt7999, false},
      {nullptr, "sub/data.bin", nulAt8000, true},  // past the bytes looked at
      {nullptr, "archive.tar.txt", std::string("\0", 1), true},
      {nullptr, "archive.txt.gz", std::string("\0", 1), false},
      {"[binary]\r\n.exe\r\n", "a.txt", "words", true},  // the defaults dropped: by content
      {"[binary]\r\n.exe\r\n", "a.exe", "words", false},
      {"  [TEXT]  \n .MD \n", "readme.md", std::string("\0", 1), true},
      {".md\n[binary]\n.c\n", "x.md", std::string("\0", 1), false},  // before the first section
      {".md\n[binary]\n.c\n", "x.C", "int x;", false},
      {"[binary]\nmd\n", "x.md", "words", true},  // an entry without its dot never matches
      {"[text]\n.a\n[binary]\n.a\n", "f.a", std::string("\0", 1), true},  // in both: text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(defaults)") + " / " + c.name);
    TMyFileTypes types;
    if (c.list) types.LoadFromText(c.list);
    EXPECT_EQ(types.IsText(c.name, {std::string_view(c.content)}), c.text);
    const TContent content(c.content);
    EXPECT_EQ(types.IsText(c.name, {&content}), c.text);
  }
}

TEST(FileTypes, AChangeIsTextWhenEveryVersionIs) {
  const TMyFileTypes types;
  const TContent text("line\n"), binary(std::string("a\0b", 3));
  EXPECT_TRUE(types.IsText("README", {&text, &text}));
  EXPECT_FALSE(types.IsText("README", {&text, &binary}));
  EXPECT_FALSE(types.IsText("README", {&binary, nullptr}));  // nullptr: no such side
  EXPECT_TRUE(types.IsText("README", {&text, nullptr}));
  // A side the caller looked at itself.
  EXPECT_FALSE(types.IsText("README", false, {&text}));
  EXPECT_TRUE(types.IsText("a.txt", false, {&binary}));
}

// A content is looked at without being read or inflated whole.
TEST(FileTypes, OnlyTheFirstBytesOfAContentAreLookedAt) {
  const std::string large = std::string(3 << 20, 'x') + '\0';
  const std::string early = std::string("\0", 1) + std::string(3 << 20, 'x');
  const std::string block = ZlibCompress(large);
  auto blob = std::make_shared<TBlob>();
  blob->Data = block;
  const TContent stored = TContent::FromStored(blob, blob->Bytes(), true);
  EXPECT_TRUE(SniffText(stored));
  EXPECT_FALSE(stored.HasPlain());  // not inflated for it
  EXPECT_EQ(stored.Head(3), "xxx");

  test::TempDir dir;
  dir.Write("early", early);
  const TContent file = TContent::FromFile(dir / "early", early.size(), CalcSha256(early));
  EXPECT_FALSE(SniffText(file));
  EXPECT_EQ(file.Head(2), std::string("\0x", 2));
}

// The first bytes of stored blocks one after another, as a scan sniffs
// them: a damaged block raises, and those after it are read as they are.
TEST(FileTypes, HeadsOfStoredBlocksOneAfterAnother) {
  const std::string small = "int main() {}\n";
  const std::string large = std::string(3 << 20, 'y') + "end";
  const std::string good = ZlibCompress(small);
  const std::string big = ZlibCompress(large);
  const std::string cut = good.substr(0, 5);
  std::string garbage = good;
  garbage[2] = '\xff';
  garbage[3] = '\xff';
  auto head = [](const std::string& block, std::size_t count) {
    auto blob = std::make_shared<TBlob>();
    blob->Data = block;
    return TContent::FromStored(blob, blob->Bytes(), true).Head(count);
  };
  EXPECT_THROW(head(cut, 8000), EDamaged);
  EXPECT_EQ(head(good, 8000), small);
  EXPECT_EQ(head(good, 3), "int");
  EXPECT_THROW(head(garbage, 8000), EDamaged);
  EXPECT_EQ(head(big, (2 << 20) + 5), large.substr(0, (2 << 20) + 5));  // more than a piece
  EXPECT_EQ(head(big, large.size() + 10), large);
  EXPECT_EQ(head(good, 8000), small);
}

TEST(FileTypes, MissingFileKeepsTheDefaults) {
  TMyFileTypes types;
  types.LoadFromFile("/nonexistent/FileTypes.list");
  EXPECT_EQ(types.TextExtensions.size(), 10u);
  EXPECT_EQ(types.BinaryExtensions.size(), 3u);
}

}  // namespace
}  // namespace pelto
