// Working-copy enumeration and ignore patterns.

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "store/uMyFileObjects.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Each case builds a fresh list holding one pattern, so the result comes from that pattern alone.
// Per the table, matching ignores case and surrounding blanks, a leading star, a trailing star or
// both act as wildcards, and any other pattern, including a bare "*" or one with an inner star or
// "?", matches only its own text.
TEST(IgnorePatterns, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.~*", "unit.~pas", true},
      {"*.~*", "a.~", true},
      {"*.~*", "a~.b", false},
      {"~*", "~*", true},
      {"~*", "~backup", false},
      {"*.EXE", "Setup.exe", true},
      {"*.exe", "SETUP.EXE", true},
      {"*.exe", "exe", false},
      {"Backup*", "backup_old", true},
      {"Backup*", "my_backup", false},
      {"*", "anything", false},
      {"*", "*", true},
      {"a*b", "a*b", true},
      {"a*b", "axb", false},
      {"a?c", "abc", false},
      {"  .git  ", ".GIT", true},
      {"docs\\x.txt", "x.txt", false},
      {"*.obj", "x.obj.bak", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    TFileIgnoreList list;
    // Checked first, so a pattern that Add refuses fails here instead of looking like a wrong
    // match.
    ASSERT_NE(list.Add(c.pattern), nullptr);
    EXPECT_EQ(list.Matches(c.name), c.match);
  }
  TFileIgnoreList list;
  // Patterns that are empty or all blanks are refused with nullptr and add nothing, which leaves
  // Count at 0.
  EXPECT_EQ(list.Add("   \t"), nullptr);
  EXPECT_EQ(list.Add(""), nullptr);
  EXPECT_EQ(list.Count(), 0);
  // A pattern with a star at both ends is the contains kind with both stars stripped: "*.~*" keeps
  // Core ".~", of length 2.
  TFileIgnoreObject p("*.~*");
  EXPECT_EQ(p.Kind, ikContains);
  EXPECT_EQ(p.Core, ".~");
  EXPECT_EQ(p.CoreLength, 2);
}

// Files of a folder come before its subfolders, and each subfolder, marked by a trailing
// backslash, is followed at once by its own entries, so the expected lists fix both order and
// nesting.
std::vector<std::string> Walk(const TFolderObject& f) {
  std::vector<std::string> out;
  for (const TFileObject& file : f.Files) out.push_back(file.RelativePath());
  for (const TFolderObject& sub : f.Folders) {
    out.push_back(sub.RelativePath() + "\\");
    for (auto& s : Walk(sub)) out.push_back(s);
  }
  return out;
}

TEST(Enumeration, DepthFirstWithoutIgnoredEntries) {
  test::TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("A.txt", "a");
  dir.Write("src/main.c", "m");
  dir.Write("src/main.obj", "o");
  dir.Write("src/deep/x.c", "x");
  dir.Write("Backup_old/keep.c", "k");
  // Pruned by ".Pelto", like "src/main.obj" by "*.obj" and "Backup_old" by "Backup*".
  dir.Write(".Pelto/History.txt", "");
  dir.Write("odd\\name.txt", "cannot be stored");
  // Kept in the listing although it holds nothing.
  platform::CreateDirectories(dir / "empty");
  TFileIgnoreList ignore;
  for (const char* p : {".Pelto", "*.obj", "Backup*"}) ignore.Add(p);
  std::vector<TScanWarning> warnings;
  auto root = TFolderObject::Enumerate(dir.Path(), "*.*", true, &ignore, &warnings);
  // Only the root carries the full path given, while entries below report paths relative to it.
  EXPECT_EQ(root->Name, dir.Path());
  EXPECT_EQ(Walk(*root),
            (std::vector<std::string>{"A.txt", "b.txt", "empty\\", "src\\", "src\\main.c",
                                      "src\\deep\\", "src\\deep\\x.c"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Kind, TScanWarningKind::UnstorableName);
  EXPECT_NE(warnings[0].Text.find("odd\\name.txt"), std::string::npos);
  // Index 1 is "src" because "empty" sorts before it.
  EXPECT_EQ(root->Folders[1].Files[0].FullPath(), dir / "src/main.c");
  EXPECT_EQ(root->Files[0].Attributes & platform::kAttrArchive, platform::kAttrArchive);

  // With recursion off, subfolders are listed but not entered, and no warnings list is passed.
  auto flat = TFolderObject::Enumerate(dir.Path(), "*.*", false, &ignore);
  EXPECT_EQ(Walk(*flat),
            (std::vector<std::string>{"A.txt", "b.txt", "empty\\", "src\\"}));  // not entered
}

TEST(Enumeration, EntriesComeInByteOrder) {
  // Names that share their first eight bytes, one that is a prefix of
  // others, capitals before small letters, and a byte above 0x7F last.
  test::TempDir dir;
  for (const char* name :
       {"longname_b.txt", "\xC3\xA9.txt", "longname", "a", "longname_a.txt", "Z", "longnamX"})
    dir.Write(name, "x");
  auto root = TFolderObject::Enumerate(dir.Path(), "*.*", true, nullptr);
  // 'Z' (0x5A) comes before 'a', 'X' (0x58) before 'e', a prefix before the longer names, and 0xC3
  // last.
  EXPECT_EQ(Walk(*root),
            (std::vector<std::string>{"Z", "a", "longnamX", "longname", "longname_a.txt",
                                      "longname_b.txt", "\xC3\xA9.txt"}));
}

TEST(Enumeration, LinksToFoldersAreNotFollowed) {
  test::TempDir dir, outside;
  outside.Write("secret.txt", "s");
  dir.Write("f.txt", "f");
  // ASSERT stops the test if the external ln command could not make the link.
  ASSERT_EQ(test::RunProcess({"ln", "-s", outside.Path(), dir / "link"}).ExitCode, 0);
  std::vector<TScanWarning> warnings;
  auto root = TFolderObject::Enumerate(dir.Path(), "*.*", true, nullptr, &warnings);
  // The link is neither listed nor followed, so the outside folder's secret.txt never appears.
  EXPECT_EQ(Walk(*root), std::vector<std::string>{"f.txt"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Kind, TScanWarningKind::SymbolicLink);
}

// The cases show fixed kind order, plurals by count, a damaged cache given once as a phrase, a
// lone unsorted warning shown as its text, and several of them counted as "other warnings".
TEST(ScanWarnings, SummaryCountsEachKindInOneLine) {
  using K = TScanWarningKind;
  const TScanWarning link(K::SymbolicLink, "l"), pipe(K::SpecialFile, "p"),
      cache(K::DamagedCache, "c"), other("something else happened");
  const struct {
    std::vector<TScanWarning> warnings;
    std::string summary;
  } cases[] = {
      {{}, ""},
      {{link}, "1 symbolic link skipped"},
      // Kinds in a fixed order, whatever the order of the warnings.
      {{pipe, link, link, pipe, link}, "3 symbolic links skipped, 2 special files skipped"},
      {{cache, cache}, "status cache damaged (rebuilding it repairs it)"},
      {{other}, "something else happened"},
      {{other, other, link}, "1 symbolic link skipped, 2 other warnings"},
  };
  for (const auto& c : cases) EXPECT_EQ(SummarizeScanWarnings(c.warnings), c.summary);
}

TEST(Enumeration, EmptyFolderAndTempNames) {
  test::TempDir dir;
  auto root = TFolderObject::Enumerate(dir.Path(), "*.*", true, nullptr);
  EXPECT_EQ(root->Files.Count(), 0);
  EXPECT_EQ(root->Folders.Count(), 0);
  // Only the name after the last backslash is kept, with "-rev" and the number added and the
  // extension repeated, so "Unit1.pas" gives "Unit1.pas-rev3.pas" and "Makefile" gives
  // "Makefile-rev2".
  const std::string p = TempFileForRevision("src\\Unit1.pas", 3);
  EXPECT_EQ(std::string(p.substr(p.rfind('/') + 1)), "Unit1.pas-rev3.pas");
  const std::string m = TempFileForRevision("Makefile", 2);
  EXPECT_EQ(std::string(m.substr(m.rfind('/') + 1)), "Makefile-rev2");
  platform::WriteFileAtomic(m, "old");
  // The same name and revision give the same path, and a file already there is deleted.
  EXPECT_EQ(TempFileForRevision("Makefile", 2), m);
  EXPECT_FALSE(platform::PathExists(m));  // an old one is deleted
}

}  // namespace
}  // namespace pelto
