// Files written together and made durable at once, and folders removed in
// one step: nothing is seen at a path before its file counts, and what was
// given up leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const platform::DirEntry& e : platform::ListDirectory(dir)) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileGroup, FilesAppearTogetherOnlyWhenCommitted) {
  test::TempDir dir;
  dir.Write("b", "old b");
  {
    platform::AtomicFile a(dir / "a"), b(dir / "b"), given(dir / "given up");
    a.Write("new a");
    b.Write("new b");
    given.Write("nobody's");
    for (auto* f : {&a, &b, &given}) f->Close();
    EXPECT_EQ(dir.Read("b"), "old b");
    EXPECT_FALSE(dir.Exists("a"));
    platform::AtomicFile* both[] = {&a, &b};
    platform::AtomicFile::CommitTogether(both);
  }
  EXPECT_EQ(dir.Read("a"), "new a");
  EXPECT_EQ(dir.Read("b"), "new b");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b"}));

  // A rename that fails: the files before it count, the rest go.
  {
    platform::AtomicFile c(dir / "c"), d(dir / "d");
    c.Write("c");
    d.Write("d");
    c.Close();
    d.Close();
    platform::fault::FailNth(platform::fault::Op::Rename, 2);
    platform::AtomicFile* both[] = {&c, &d};
    EXPECT_THROW(platform::AtomicFile::CommitTogether(both), EFileError);
    platform::fault::Reset();
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(FileGroup, AFolderIsRemovedWhole) {
  test::TempDir dir;
  dir.Write("shelf/1/x", "x");
  dir.Write("shelf/1/y/z", "z");
  const std::string aside = platform::MakeTemporaryFolderBeside(dir / "shelf/2");
  EXPECT_TRUE(platform::IsTemporaryFileName(std::string(platform::BaseName(aside))));
  platform::RemoveFolderWhole(dir / "shelf/1");
  EXPECT_EQ(Names(dir / "shelf"),
            (std::vector<std::string>{std::string(platform::BaseName(aside))}));
  // A move that fails leaves it where it was.
  dir.Write("shelf/3/x", "x");
  platform::fault::FailNth(platform::fault::Op::Rename, 1);
  EXPECT_THROW(platform::RemoveFolderWhole(dir / "shelf/3"), EFileError);
  platform::fault::Reset();
  EXPECT_EQ(dir.Read("shelf/3/x"), "x");
  EXPECT_EQ(Names(dir / "shelf").size(), 2u);
}

}  // namespace
}  // namespace pelto
