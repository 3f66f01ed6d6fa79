// Records and containers in memory: copies, lookups, sorting, removal.

#include <gtest/gtest.h>

#include "store/uMyFS.h"

namespace pelto {
namespace {

TEST(Container, CopyDropsRenameMarksAndKeepsTheRest) {
  TMyContaner src;
  TMyFile& f = src.Files.Add();
  f.SetFileName("Dir\\New.txt");
  f.Renamed = true;
  f.LinkedFileName = "old.txt";
  f.Compressed = true;
  f.ForceContents = true;
  f.Deleted = true;
  f.Revision = 4;
  f.LinkVersion = 2;
  f.ChangeKind = ckRenamed;
  f.Unfilled = false;
  f.SetContent(TContent("body"));

  // Clone copies names, flags and content, but clears Renamed, LinkedFileName, Compressed and
  // ForceContents while keeping Deleted and Unfilled.
  auto clone = src.Clone();
  const TMyFile& c = clone->Files[0];
  EXPECT_EQ(c.FileName(), "Dir\\New.txt");
  EXPECT_EQ(c.UpperName(), "DIR\\NEW.TXT");
  EXPECT_FALSE(c.Renamed);
  EXPECT_EQ(c.LinkedFileName, "");
  EXPECT_FALSE(c.Compressed);
  EXPECT_FALSE(c.ForceContents);
  EXPECT_TRUE(c.Deleted);
  EXPECT_FALSE(c.Unfilled);
  EXPECT_EQ(c.Revision, 4);
  EXPECT_EQ(c.LinkVersion, 2);
  EXPECT_EQ(c.ChangeKind, ckRenamed);
  EXPECT_EQ(c.Content.Bytes(), "body");
  // Each copied record points back at the clone's own file list.
  EXPECT_EQ(c.Owner, &clone->Files);

  TMyFile plain;
  // AssignTo on a single record leaves the content behind.
  f.AssignTo(plain);
  EXPECT_TRUE(plain.Content.Empty());  // contents travel with containers only
}

TEST(Container, FindIgnoresAsciiCaseAndReturnsTheFirst) {
  TMyContaner c;
  // Forty fillers put the two names that differ only in case at positions 40 and 41.
  for (int i = 0; i < 40; ++i) c.Files.Add().SetFileName("f" + std::to_string(i));
  c.Files.Add().SetFileName("Sub\\Read.ME");
  c.Files.Add().SetFileName("SUB\\read.me");
  int pos = 0;
  // Matching ignores ASCII case; of the two equal names the lower position wins, and pos reports
  // it.
  TMyFile* f = c.Files.Find("sub\\READ.me", &pos);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pos, 40);
  EXPECT_EQ(f->FileName(), "Sub\\Read.ME");
  EXPECT_EQ(c.Files.Find("nothing", &pos), nullptr);
  // A miss returns null and sets pos to -1.
  EXPECT_EQ(pos, -1);
  // The lookup follows renames and removals.
  f->SetFileName("moved");
  // After the rename the same query finds the other record at 41, so SetFileName changes what Find
  // sees.
  EXPECT_EQ(c.Files.Find("SUB\\READ.ME", &pos)->FileName(), "SUB\\read.me");
  EXPECT_EQ(pos, 41);
  c.Files.Remove("moved");
  EXPECT_EQ(c.Files.Find("moved"), nullptr);
  // FindOrAdd returns the existing record for a name in another case, and otherwise adds a record
  // with the given name.
  EXPECT_EQ(&c.Files.FindOrAdd("F3"), c.Files.Find("f3"));
  EXPECT_EQ(c.Files.FindOrAdd("new").FileName(), "new");
}

TEST(Container, NamesAskedInOrderAreFoundSortedOrNot) {
  // Sorted (as read from disk) and not: the answers are those of Find.
  for (const bool sorted : {true, false}) {
    TMyContaner c;
    for (int i = 0; i < 40; ++i) c.Files.Add().SetFileName("d\\f" + std::to_string(100 + i));
    c.Files.Add().SetFileName("D\\SUB\\x");
    c.Files.Add().SetFileName("a");
    if (sorted) c.SortFiles();
    // hint carries on across queries. The names come mostly in ascending order, with one step back
    // and two misses, and PositionOf must give the same answer as Find each time.
    int hint = 0;
    for (const char* name : {"a", "d\\f100", "d\\f101", "D\\f139", "d\\sub\\X", "d\\f120",
                             "missing", "d\\f121", "zz"}) {
      SCOPED_TRACE(std::string(name) + (sorted ? ", sorted" : ", unsorted"));
      int expected = -1;
      c.Files.Find(name, &expected);
      EXPECT_EQ(c.Files.PositionOf(name, &hint), expected);
      if (expected >= 0) {
        // On a hit the hint moves one past the position found.
        EXPECT_EQ(hint, expected + 1);
      }
    }
  }
}

// In a short list and in one long enough to be looked up by name, with
// one record a name and with three of one name.
TEST(Container, FindRenamedPicksTheSide) {
  // 0 or 40 fillers cover both the short list and the long one.
  for (const int others : {0, 40}) {
    SCOPED_TRACE(others);
    TMyContaner c;
    for (int i = 0; i < others; ++i) c.Files.Add().SetFileName("f" + std::to_string(i));
    TMyFile& plain = c.Files.Add();
    plain.SetFileName("a");
    TMyFile& oldSide = c.Files.Add();
    oldSide.SetFileName("a");
    oldSide.Renamed = oldSide.Deleted = true;
    TMyFile& newSide = c.Files.Add();
    newSide.SetFileName("A");
    newSide.Renamed = true;
    TMyFile& moved = c.Files.Add();
    moved.SetFileName("m");
    moved.Renamed = true;
    // Among the records named a or A, the renamed and deleted one is the old side and the renamed,
    // undeleted one is the new side; the plain "a" is not returned for either.
    EXPECT_EQ(c.Files.FindRenamed("a", true), &oldSide);
    EXPECT_EQ(c.Files.FindRenamed("a", false), &newSide);
    EXPECT_EQ(c.Files.FindRenamed("b", false), nullptr);
    EXPECT_EQ(c.Files.FindRenamed("M", false), &moved);
    // "m" is renamed but not deleted, so it has no old side, and the unrenamed "f3" has no side at
    // all.
    EXPECT_EQ(c.Files.FindRenamed("m", true), nullptr);
    EXPECT_EQ(c.Files.FindRenamed("f3", false), nullptr);
  }
}

TEST(Container, SortIsOrdinalOnUpperNames) {
  TMyContaner c;
  // The names mix letter case, punctuation next to the letters and a two-byte UTF-8 letter.
  for (const char* n : {"b", "\xc3\xa4", "A", "a_", "B1", "[x", "a"}) c.Files.Add().SetFileName(n);
  c.SortFiles();
  std::vector<std::string> got;
  for (const TMyFile& f : c.Files) got.push_back(f.FileName());
  // '[' (0x5b) sorts after 'B' once upper-cased; '_' (0x5f) after the end
  // of "A"; bytes above 127 sort last.
  EXPECT_EQ(got, (std::vector<std::string>{"A", "a", "a_", "b", "B1", "[x", "\xc3\xa4"}));
}

TEST(Container, RemoveOnlyFromUncommittedSnapshots) {
  TMyContaner staged, committed;
  committed.Version = 1;
  for (TMyContaner* c : {&staged, &committed}) c->Files.Add().SetFileName("x");
  // Remove ignores case but only removes from the container whose Version was never set; the one
  // with Version 1 keeps its record.
  staged.Files.Remove("X");
  committed.Files.Remove("X");
  EXPECT_EQ(staged.Files.Count(), 0);
  EXPECT_EQ(committed.Files.Count(), 1);
}

TEST(Container, InheritanceFollowsTheContainerVersion) {
  TMyContaner c;
  // LinkVersion 2 in a Version 3 container is inherited; 3 against 3 is held.
  c.Version = 3;
  TMyFile& f = c.Files.Add();
  f.LinkVersion = 2;
  EXPECT_TRUE(f.IsInherited());
  f.LinkVersion = 3;
  EXPECT_FALSE(f.IsInherited());
  TMyFile loose;
  // A record that belongs to no container is not inherited.
  EXPECT_FALSE(loose.IsInherited());
}

TEST(Container, DigestOfEmptyContentIsZero) {
  TMyFile f;
  // Pre-filling the digest proves CalcDigest writes zeros for empty content instead of leaving the
  // old bytes in place.
  f.Digest.fill(7);
  f.CalcDigest();
  EXPECT_TRUE(IsZeroDigest(f.Digest));
  f.SetContent(TContent("abc"));
  f.CalcDigest();
  // The known SHA-256 of "abc", written in hex.
  EXPECT_EQ(DigestToHex(f.Digest),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace pelto
