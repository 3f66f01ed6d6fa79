/*
 * Checks the path and file helpers against a scratch folder. It covers which stored names,
 * relative and backslash-separated, are accepted, and how they map to host paths and back. It also
 * checks that an atomic write keeps the old contents when a write or a rename is made to fail, and
 * what a stat reports. Finally it checks that a move refuses to replace, and that a FolderReader
 * reads ranges alike whether or not its folder exists.
 */
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

namespace pelto::platform {
namespace {

// Slash and backslash both split a name into parts. A name is refused when it is empty, starts
// with a separator or a drive letter, or has an empty, '.' or '..' part. So 'a\\b' fails on its
// empty part, while '..a\b..' passes because '..' counts only as a whole part.
TEST(Paths, StoredNamesStayInsideTheRoot) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {
      {"a.txt", true},        {"sub\\a.txt", true},    {"sub/a.txt", true},
      {"..a\\b..", true},     {".hidden", true},       {"", false},
      {"..", false},          {"a\\..\\..\\b", false}, {"\\etc\\passwd", false},
      {"/etc/passwd", false}, {"C:\\x", false},        {"c:x", false},
      {"a\\\\b", false},      {"a\\", false},          {"\\a", false},
      {".\\a", false},        {"a/./b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeRelativeName(c.name), c.safe);
  }
  // The length is given so the NUL stays inside the view; a name holding one is refused.
  EXPECT_FALSE(IsSafeRelativeName(std::string_view("a\0b", 3)));
  // HostPath turns each backslash into a slash and appends the result to the root, which already
  // ends in '/'; an unsafe name throws instead of yielding a path.
  EXPECT_EQ(HostPath("/r/", "sub\\dir\\f.txt"), "/r/sub/dir/f.txt");
  EXPECT_THROW(HostPath("/r/", "..\\x"), EUnsafeName);
  EXPECT_EQ(StoredName("a/b/c"), "a\\b\\c");
  // The trailing slash is kept, so '/a/b/' gives '/a/', and the root has no parent, giving an
  // empty string.
  EXPECT_EQ(ParentDirectory("/a/b/"), "/a/");
  EXPECT_EQ(ParentDirectory("/a/"), "/");
  EXPECT_EQ(ParentDirectory("/"), "");
}

TEST(Files, AtomicWriteKeepsTheOldFileWhenItFails) {
  test::TempDir dir;
  const std::string path = dir / "f.txt";
  WriteFileAtomic(path, "old");
  // Each pass makes the first call of one operation fail, then resets the fault so the read that
  // follows is a real one.
  for (auto op : {fault::Op::Write, fault::Op::Rename}) {
    fault::FailNth(op, 1);
    EXPECT_THROW(WriteFileAtomic(path, "new"), EFileError);
    fault::Reset();
    EXPECT_EQ(ReadFile(path), "old");
  }
  EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);  // no temporary left behind
  WriteFileAtomic(path, "new");
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(Files, MetadataAndMoves) {
  test::TempDir dir;
  dir.Write(".hid", "abc");
  auto info = StatPath(dir / ".hid");
  ASSERT_TRUE(info);
  // A name starting with '.' shows as hidden, and a plain file also carries the archive flag.
  EXPECT_EQ(info->Attributes, kAttrArchive | kAttrHidden);
  EXPECT_EQ(info->Size, 3u);
  EXPECT_GT(info->LastWriteTime, 116444736000000000ULL);  // after 1970
  dir.Write("other", "x");
  EXPECT_THROW(MovePath(dir / ".hid", dir / "other"), EFileError);  // never replaces
  MovePath(dir / ".hid", dir / "moved");
  EXPECT_EQ(dir.Read("moved"), "abc");
  EXPECT_THROW(ReadFile(dir / "missing"), EFileError);
  // A range running past the end is cut at the end: offset 1 with length 10 on 'abc' gives 'bc'.
  EXPECT_EQ(ReadFileRange(dir / "moved", 1, 10), "bc");
}

TEST(Files, FolderReaderReadsAsReadFileRangeDoes) {
  test::TempDir dir;
  dir.Write("in/a.dat", "abcdef");
  dir.Write("in/sub/b.dat", "xyz");
  dir.Write("out.dat", "outside");
  // The folder and the named pipe both have a file-like name, so only the kind of entry can make
  // the reader refuse them.
  CreateDirectories(dir / "in/folder.dat");
  test::RunProcess({"mkfifo", dir / "in/pipe.dat"});
  test::RunProcess({"ln", "-s", dir / "out.dat", dir / "in/link.dat"});
  const auto check = [&](const FolderReader& reader) {
    EXPECT_EQ(reader.ReadFileRange(dir / "in/a.dat", 2, 3), "cde");
    EXPECT_EQ(reader.ReadFileRange(dir / "in/sub/b.dat", 0, 10), "xyz");
    // out.dat lies outside the reader's folder, yet it is read through its full path.
    EXPECT_EQ(reader.ReadFileRange(dir / "out.dat", 0, 3), "out");
    // A link is followed, as for any of the program's own files.
    EXPECT_EQ(reader.ReadFileRange(dir / "in/link.dat", 0, 3), "out");
    // Neither a missing name, a folder nor a pipe is read (the pipe
    // without waiting for a writer).
    for (const char* name : {"in/missing.dat", "in/folder.dat", "in/pipe.dat"}) {
      SCOPED_TRACE(name);
      EXPECT_THROW(reader.ReadFileRange(dir / name, 0, 3), EFileError);
    }
  };
  // A reader over an existing folder and one over a missing folder must answer alike.
  check(FolderReader(dir / "in"));
  check(FolderReader(dir / "not-there"));  // read through whole paths
}

}  // namespace
}  // namespace pelto::platform
