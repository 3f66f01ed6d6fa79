#include <gtest/gtest.h>

#include "engine/uMyRename.h"
#include "platform/Errors.h"

namespace pelto {
namespace {

TEST(RenameFile, ReadsTheLineForms) {
  TMyRenameData r;
  r.LoadFromText(
      "\"a\\x.txt\"->\"b\\y.txt\"\r\n"
      "   \"lead.txt\"->\"spaces.txt\"  \n"
      "no separator here\n"
      "\"a\\x.txt\"->\"b\\y.txt\"\r\n");
  ASSERT_EQ(r.Count(), 3);
  EXPECT_EQ(r[0].OldName, "a\\x.txt");
  EXPECT_EQ(r[0].NewName, "b\\y.txt");
  EXPECT_EQ(r[1].OldName, "lead.txt");
  EXPECT_EQ(r[1].NewName, "spaces.txt");
  EXPECT_EQ(r.FindByNew("B\\Y.TXT"), &r[0]);
  EXPECT_EQ(r.FindByOld("LEAD.txt"), &r[1]);
  EXPECT_EQ(r.FindByOld("spaces.txt"), nullptr);
}

// Looked up by name among many: always the first of a name, and as the
// list is now, after items go or change their names.
TEST(RenameFile, LookupsFollowTheListAsItChanges) {
  TMyRenameData r;
  for (int i = 0; i < 1000; ++i)
    r.Add("old\\" + std::to_string(i) + ".txt", "new\\" + std::to_string(i) + ".txt");
  TMyRenameItem& twin = r.Add("other.txt", "NEW\\7.TXT");  // a second pair onto one name
  EXPECT_EQ(r.FindByNew("new\\7.txt"), &r[7]);
  EXPECT_EQ(r.FindByOld("OLD\\999.TXT"), &r[999]);
  r.Remove(&r[7]);
  EXPECT_EQ(r.FindByNew("new\\7.txt"), &twin);
  r.SetNewName(twin, "moved.txt");
  EXPECT_EQ(r.FindByNew("new\\7.txt"), nullptr);
  EXPECT_EQ(r.FindByNew("MOVED.txt"), &twin);
  EXPECT_EQ(r.FindByOld("old\\7.txt"), nullptr);
  EXPECT_EQ(r.FindByOld("old\\8.txt"), &r[7]);
}

// Each line that cannot hold with an earlier one, in the order of the
// lines, naming the first line it clashes with; names equal ignoring case
// clash.
TEST(RenameFile, ConflictsNameTheFirstLineOfEachName) {
  TMyRenameData r;
  r.LoadFromText(
      "\"a.txt\"->\"b.txt\"\n"
      "\"c.txt\"->\"B.TXT\"\n"
      "\"A.txt\"->\"d.txt\"\n"
      "\"e.txt\"->\"f.txt\"\n"
      "\"a.TXT\"->\"b.txt\"\n");
  EXPECT_EQ(r.Conflicts(),
            (std::vector<std::string>{
                "line 2 (\"c.txt\"->\"B.TXT\") renames a second file to 'B.TXT' (line 1 renames "
                "'a.txt' to it)",
                "line 3 (\"A.txt\"->\"d.txt\") renames 'A.txt' a second time (line 1 renames it "
                "to 'b.txt')",
                "line 5 (\"a.TXT\"->\"b.txt\") renames a second file to 'b.txt' (line 1 renames "
                "'a.txt' to it)",
                "line 5 (\"a.TXT\"->\"b.txt\") renames 'a.TXT' a second time (line 1 renames it "
                "to 'b.txt')"}));
  TMyRenameData clean;
  clean.LoadFromText("\"a.txt\"->\"b.txt\"\n\"b.txt\"->\"c.txt\"\n");
  EXPECT_TRUE(clean.Conflicts().empty());
}

TEST(RenameFile, WritesOneQuotedLinePerPair) {
  TMyRenameData r;
  r.Add("a\\x.txt", "b\\y.txt");
  const std::string text = r.SaveToText();
  EXPECT_EQ(text, "\"a\\x.txt\"->\"b\\y.txt\"\r\n");
  EXPECT_EQ(text.size(), 20u + 2u);
  r.Remove(&r[0]);
  EXPECT_TRUE(r.Empty());
}

TEST(RenameFile, RefusesNamesLeadingOutside) {
  for (const char* line :
       {"\"..\\..\\etc\\passwd\"->\"x\"", "\"a\"->\"/etc/passwd\"", "\"a\"->\"C:\\x\"",
        "\"a\"->\"b\\\\c\"", "\"a\"->\"b\\\"", "\"\"->\"b\""}) {
    SCOPED_TRACE(line);
    TMyRenameData r;
    EXPECT_THROW(r.LoadFromText(line), EUnsafeName);
  }
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// A line has no escapes, so names that would read back as another pair
// (or as two lines) are refused instead of written.
TEST(RenameFile, PairsTheLineCannotHoldAreRefused) {
  struct Case {
    const char* oldName;
    const char* newName;
    bool holds;
  } cases[] = {
      {"a.txt", "b.txt", true},
      {"a.txt", "x\"->\"y.txt", true},  // the first separator is the right one
      {"with \"quotes\".txt", "b", true},
      {"p\"->\"q.txt", "r.txt", false},
      {"->\"b", "c", false},  // with its leading quote it reads as a separator
      {"a\"->", "c", false},
      {"a\nb", "c", false},
      {"a", "b\rc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldName);
    EXPECT_EQ(TMyRenameData::CanHold(c.oldName, c.newName), c.holds);
    TMyRenameData r;
    r.Add("first.txt", "second.txt");
    r.Add(c.oldName, c.newName);
    if (c.holds) {
      TMyRenameData back;
      back.LoadFromText(r.SaveToText());
      ASSERT_EQ(back.Count(), 2);
      EXPECT_EQ(back[1].OldName, c.oldName);
      EXPECT_EQ(back[1].NewName, c.newName);
    } else {
      EXPECT_THROW(r.SaveToText(), EPeltoError);
    }
  }
}

}  // namespace
}  // namespace pelto
