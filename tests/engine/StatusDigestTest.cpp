// Status is decided by the digest of the content a record resolves to, not
// by the digest the record carries: a repository written by another program
// may carry a digest that contradicts the content it inherits.

#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "support/RepoBuilder.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"
#include "workspace/HistorySession.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

std::vector<std::string> Unstaged(const std::string& root) {
  TWorkspace w;
  w.OpenProject(root);
  std::vector<std::string> rows;
  for (const TListItemData* r : w.UnstagedRows())
    rows.push_back(std::string(StatusName(r->Status)) + " " + r->FileName);
  return rows;
}

TEST(StatusDigest, ARecordInheritingOtherBytesThanItsDigestSaysShowsTheChange) {
  test::TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "c1\n"}}, {{"a.txt", "c2\n"}}});
  // Version 2's a.txt goes back to version 1's bytes but keeps the digest of
  // "c2", as another writer of the format may leave it.
  {
    TMyContaner v2;
    v2.LoadFromFile(dir / ".Pelto/Objects/2.dat");
    TMyFile& a = *v2.Files.Find("a.txt");
    a.LinkVersion = 1;
    a.Revision = 1;
    a.ChangeKind = ckCarried;
    a.Content.Clear();
    v2.SaveToFile(dir / ".Pelto/Objects/2.dat");
  }
  dir.Write("a.txt", "c2\n");
  // Once with the cache built at opening, once with the cache and what the
  // first scan learnt of the working file.
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{"lsModified a.txt"});
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{"lsModified a.txt"});
  THistorySession history(dir.Path());
  EXPECT_EQ(history.Content(*history.Version(2).Files.Find("a.txt")), "c1\n");
  dir.Write("a.txt", "c1\n");
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{});
}

// Also once the stat cache knows the file as clean: it knows it as equal to
// the record as it was, and the revert changed the record.
TEST(StatusDigest, TheHistoryRevertGivesTheRecordTheDigestOfWhatItNowInherits) {
  test::TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "c1\n"}}, {{"a.txt", "c2\n"}}});
  dir.Write("a.txt", "c2\n");
  test::RunProcess({"sleep", "2.2"});  // old enough for the stat cache
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{});
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{});
  ASSERT_TRUE(dir.Exists(".Pelto/Stat.dat"));
  {
    THistorySession history(dir.Path());
    TMyContaner& v2 = history.Version(2);
    TMyFile& a = *v2.Files.Find("a.txt");
    ASSERT_TRUE(history.RevertRecord(v2, a));
    EXPECT_EQ(a.Digest, CalcSha256("c1\n"));
    EXPECT_EQ(a.LinkVersion, 1);
  }
  EXPECT_EQ(Unstaged(dir.Path()), std::vector<std::string>{"lsModified a.txt"});
}

}  // namespace
}  // namespace pelto
