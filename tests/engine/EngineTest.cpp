// Opening repositories: root search, loading, content resolution.

#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::TempDir;

// The engine is opened two levels below proj, the only folder holding .Pelto, yet RootDir must
// come out as proj/ with a trailing slash and every repository file path must sit under
// proj/.Pelto.
TEST(Engine, FindsTheRootAboveASubfolder) {
  TempDir dir;
  dir.Write("proj/src/deep/f.txt", "x");
  platform::CreateDirectories(dir / "proj/.Pelto");
  TPelto_Engine e(dir / "proj/src/deep");
  EXPECT_EQ(e.RootDir, dir / "proj/");
  EXPECT_EQ(e.HistoryFile, dir / "proj/.Pelto/History.txt");
  EXPECT_EQ(e.RenameFile, dir / "proj/.Pelto/Rename.txt");
  EXPECT_EQ(e.CacheFile, dir / "proj/.Pelto/Cache.dat");
  EXPECT_EQ(e.IndexFile(), dir / "proj/.Pelto/Index.dat");
}

TEST(Engine, FolderWithoutRepositoryOpensEmptyAndCreatesNothing) {
  TempDir dir;
  dir.Write("a.txt", "x");
  // The trailing "/." checks that the root is normalised to the folder itself with exactly one
  // trailing slash.
  TPelto_Engine e(dir.Path() + "/.");
  EXPECT_EQ(e.RootDir, dir.Path() + "/");
  e.Load();
  EXPECT_EQ(e.History.Count(), 0);
  EXPECT_EQ(e.Store->Last(), nullptr);
  // With no containers at all, version numbering starts at 1.
  EXPECT_EQ(e.Store->NextVersion(), 1);
  EXPECT_EQ(e.Index->Files.Count(), 0);
  EXPECT_EQ(e.Renames.Count(), 0);
  EXPECT_FALSE(dir.Exists(".Pelto"));
  EXPECT_THROW(e.Load(), EPeltoError);  // loading twice would list everything twice
  e.SaveRenames();                      // nothing pending, nothing there: fine
  // An empty rename list must not create the repository folder when saved.
  EXPECT_FALSE(dir.Exists(".Pelto"));
}

TEST(Engine, StoreRegistersVersionsAndLoadsOnlyTheNewest) {
  TempDir dir;
  test::WriteVersions(
      dir.Path(),
      {{{"a.txt", "one"}, {"b.txt", "bee"}}, {{"a.txt", "two"}}, {{"b.txt", std::nullopt}}});
  // History in another order, one container missing.
  dir.Write(".Pelto/History.txt", "3.dat\r\n2.dat\r\n1.dat\r\n");
  // History names 3, 2 and 1, but 2.dat is gone. Only versions 1 and 3 are expected, in ascending
  // order, with only the newest loaded. NextVersion is 4, one past the highest listed version,
  // even though 2 is missing.
  dir.Remove(".Pelto/Objects/2.dat");
  TPelto_Engine e(dir.Path());
  e.Load();
  auto& list = e.Store->Containers;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Version, 1);
  EXPECT_FALSE(list[0].Loaded);
  EXPECT_TRUE(list[1].Loaded);
  EXPECT_EQ(e.Store->NextVersion(), 4);
  EXPECT_EQ(list.Previous(list[0]), nullptr);

  // a.txt of version 3 lives in the missing version 2: unresolved.
  TMyFile* a = list[1].Files.Find("A.TXT");
  // The lookup uses "A.TXT" and still finds a.txt, so Find is expected to ignore case.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->LinkVersion, 2);
  // LinkVersion 2 names the removed container, so ReadContent reports failure and leaves Content
  // empty. FindPreviousRecord still reaches version 1's record holding "one".
  EXPECT_FALSE(e.ReadContent(*a, false));
  EXPECT_TRUE(a->Content.Empty());
  EXPECT_EQ(e.FindPreviousRecord(*a)->Content.Bytes(), "one");
}

TEST(Engine, ReadContentResolvesThroughLinkVersion) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one"}, {"b.txt", "bee"}}, {{"a.txt", "two"}}});
  TPelto_Engine e(dir.Path());
  e.Load();
  TMyContaner& last = *e.Store->Last();
  TMyFile& a = *last.Files.Find("a.txt");
  TMyFile& b = *last.Files.Find("b.txt");
  EXPECT_TRUE(e.ReadContent(a, false));  // held: nothing to do
  EXPECT_EQ(a.Content.Bytes(), "two");
  EXPECT_TRUE(b.Content.Empty());
  // b.txt is unchanged in version 2, so its bytes come from version 1, which this call loads on
  // demand.
  EXPECT_TRUE(e.ReadContent(b, false));
  EXPECT_EQ(b.Content.Bytes(), "bee");
  EXPECT_TRUE(e.Store->FindContainer(1)->Loaded);
  // Version 1 is the first, so its a.txt has no earlier record.
  EXPECT_EQ(e.FindPreviousRecord(*e.Store->FindContainer(1)->Files.Find("a.txt")), nullptr);
}

TEST(Engine, VersionZeroInHistoryStopsTheLoad) {
  TempDir dir;
  dir.Write(".Pelto/History.txt", "0.dat\r\n");
  TPelto_Engine engine(dir.Path());
  try {
    engine.Load();
    FAIL();
  } catch (const EPeltoError& error) {
    // The whole message is compared, not just the exception type.
    EXPECT_STREQ(error.what(), "Invalid revision number 0");
  }
}

TEST(Engine, RenamesAndIndexRoundTrip) {
  TempDir dir;
  TPelto_Engine e(dir.Path());
  e.Load();
  e.Renames.Add("a.txt", "b.txt");
  // This test opened a folder without .Pelto, so the folder is made before saving a pending
  // rename.
  platform::CreateDirectories(e.RepositoryDir());
  e.SaveRenames();
  // Each rename is stored as quoted old and new names joined by -> and ended with CRLF.
  EXPECT_EQ(dir.Read(".Pelto/Rename.txt"), "\"a.txt\"->\"b.txt\"\r\n");
  TMyFile& z = e.Index->Files.Add();
  z.SetFileName("z.txt");
  TMyFile& y = e.Index->Files.Add();
  y.SetFileName("Y.txt");
  y.SetContent(TContent("content"));
  e.SaveIndex();

  TPelto_Engine again(dir.Path());
  again.Load();
  ASSERT_EQ(again.Renames.Count(), 1);
  ASSERT_EQ(again.Index->Files.Count(), 2);
  // Y.txt was added after z.txt, so coming first after the reload shows the order was changed when
  // saving.
  EXPECT_EQ(again.Index->Files[0].FileName(), "Y.txt");  // sorted on save
  EXPECT_EQ(again.Index->Files[0].Content.Bytes(), "content");

  again.Renames.Clear();
  again.SaveRenames();
  // Saving an empty rename list removes Rename.txt rather than writing an empty file.
  EXPECT_FALSE(dir.Exists(".Pelto/Rename.txt"));
  again.DeleteIndex();
  // A second DeleteIndex, with the file already gone, must not throw.
  again.DeleteIndex();
  EXPECT_FALSE(dir.Exists(".Pelto/Index.dat"));
}

TEST(Engine, AnIndexNamingFilesOutsideTheRootIsNeverActedOn) {
  TempDir dir;
  TMyContaner index;
  // The backslash path climbs above the root. On load, the entry is dropped from Index->Files and
  // reported once in Problems instead.
  index.Files.Add().SetFileName("..\\outside.txt");
  platform::CreateDirectories(dir / ".Pelto");
  index.SaveToFile(dir / ".Pelto/Index.dat");
  TPelto_Engine e(dir.Path());
  e.Load();
  EXPECT_TRUE(e.Index->Files.Empty());
  ASSERT_EQ(e.Problems.size(), 1u);
  EXPECT_NE(e.Problems[0].What.find("outside the working copy"), std::string::npos);
}

}  // namespace
}  // namespace pelto
