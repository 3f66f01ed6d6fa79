#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::TempDir;

TEST(IgnoreList, AddsUpperCasedAndKeepsPatternLines) {
  TempDir dir;
  dir.Write(".Pelto/Ignore.txt", "*.obj\r\n*.OBJ\r\ndocs\\Notes.txt\r\n");
  TPelto_Engine e(dir.Path());
  e.Load();
  EXPECT_EQ(e.IgnoreList.Count(), 2);  // a repeated line is dropped
  EXPECT_TRUE(e.IgnoreList.Contains("DOCS\\NOTES.TXT"));
  e.AddToIgnore("src\\Main.c");
  e.AddToIgnore("SRC\\MAIN.C");
  e.SaveIgnoreList();
  EXPECT_EQ(dir.Read(".Pelto/Ignore.txt"), "*.obj\r\ndocs\\Notes.txt\r\nSRC\\MAIN.C\r\n");
}

TEST(IgnoreList, SavingCreatesTheRepositoryFolder) {
  TempDir dir;
  TPelto_Engine e(dir.Path());
  e.Load();
  e.AddToIgnore("a.txt");
  e.SaveIgnoreList();
  EXPECT_EQ(dir.Read(".Pelto/Ignore.txt"), "A.TXT\r\n");
}

TEST(Cache, BuiltAtLoadWhenMissingWithEveryContent) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one"}, {"b.txt", std::string(400, 'b')}},
                                   {{"a.txt", "two"}, {"gone.txt", "g"}},
                                   {{"gone.txt", std::nullopt}}});
  {
    TPelto_Engine e(dir.Path());
    e.Load();
  }
  ASSERT_TRUE(dir.Exists(".Pelto/Cache.dat"));
  TMyContaner cache;
  cache.LoadFromFile(dir / ".Pelto/Cache.dat");
  EXPECT_EQ(cache.Version, 3);
  ASSERT_EQ(cache.Files.Count(), 3);
  EXPECT_EQ(cache.Files.Find("a.txt")->Content.Bytes(), "two");
  EXPECT_EQ(cache.Files.Find("b.txt")->Content.Bytes(), std::string(400, 'b'));
  EXPECT_EQ(cache.Files.Find("b.txt")->LinkVersion, 1);
  EXPECT_TRUE(cache.Files.Find("gone.txt")->Deleted);

  // A scan-side lookup goes to the cache and reads no older container.
  TPelto_Engine e(dir.Path());
  e.Load();
  TMyFile& b = *e.Store->Last()->Files.Find("b.txt");
  EXPECT_TRUE(e.ReadContent(b, true));
  EXPECT_EQ(b.Content.Bytes(), std::string(400, 'b'));
  EXPECT_FALSE(e.Store->FindContainer(1)->Loaded);
}

TEST(Cache, NothingWrittenWithoutVersionsAndDamageIsReported) {
  TempDir dir;
  {
    TPelto_Engine e(dir.Path());
    e.Load();
    e.RebuildCache();
  }
  EXPECT_FALSE(dir.Exists(".Pelto"));

  test::WriteVersions(dir.Path(), {{{"a.txt", "one"}}});
  dir.Write(".Pelto/Cache.dat", "garbage");
  TPelto_Engine broken(dir.Path());
  broken.Load();  // the cache is read when first needed
  EXPECT_THROW(broken.Cache->Files(), EPeltoError);
  TPelto_Engine repair(dir.Path());
  repair.Load(false);
  repair.RebuildCache();
  TPelto_Engine fine(dir.Path());
  fine.Load();
  EXPECT_EQ(fine.Cache->Snapshot().Version, 1);
}

}  // namespace
}  // namespace pelto
