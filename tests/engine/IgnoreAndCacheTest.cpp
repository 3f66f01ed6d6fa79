/*
 * Checks the ignore list kept in .Pelto/Ignore.txt, and the cache .Pelto/Cache.dat, a container of
 * the newest content of every file, built at Load when absent and brought up to date by
 * RebuildCache.
 */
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
  // *.obj and *.OBJ count as one line, so the repeat is dropped; loaded lines keep their case,
  // while Contains is asked with the upper-cased name.
  EXPECT_EQ(e.IgnoreList.Count(), 2);  // a repeated line is dropped
  EXPECT_TRUE(e.IgnoreList.Contains("DOCS\\NOTES.TXT"));
  e.AddToIgnore("src\\Main.c");
  // AddToIgnore upper-cases the name, so this second call adds nothing and the saved file holds
  // SRC\MAIN.C once.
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
  // Saving with no .Pelto folder yet creates it.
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
  // Load wrote the cache, since versions existed and no cache did.
  ASSERT_TRUE(dir.Exists(".Pelto/Cache.dat"));
  TMyContaner cache;
  cache.LoadFromFile(dir / ".Pelto/Cache.dat");
  EXPECT_EQ(cache.Version, 3);
  ASSERT_EQ(cache.Files.Count(), 3);
  EXPECT_EQ(cache.Files.Find("a.txt")->Content.Bytes(), "two");
  EXPECT_EQ(cache.Files.Find("b.txt")->Content.Bytes(), std::string(400, 'b'));
  // b.txt last changed in version 1, which LinkVersion records; gone.txt stays as an entry marked
  // Deleted.
  EXPECT_EQ(cache.Files.Find("b.txt")->LinkVersion, 1);
  EXPECT_TRUE(cache.Files.Find("gone.txt")->Deleted);

  // A scan-side lookup goes to the cache and reads no older container.
  TPelto_Engine e(dir.Path());
  e.Load();
  TMyFile& b = *e.Store->Last()->Files.Find("b.txt");
  // ReadContent with true fills the content from the cache, so container 1 is never loaded.
  EXPECT_TRUE(e.ReadContent(b, true));
  EXPECT_EQ(b.Content.Bytes(), std::string(400, 'b'));
  EXPECT_FALSE(e.Store->FindContainer(1)->Loaded);
}

// A rebuild takes the contents the replaced cache holds from it, and the
// others from the containers holding them, making no record of either.
TEST(Cache, RebuiltFromTheReplacedCacheAndTheVersionsSince) {
  const std::vector<test::VersionFiles> versions = {
      {{"a.txt", "one"}, {"b.txt", std::string(400, 'b')}, {"c.txt", "c"}, {"d.txt", ""}},
      {{"a.txt", "two"}, {"gone.txt", "g"}},
      {{"gone.txt", std::nullopt}},
      {{"c.txt", "c, version 4"}},
      {{"e.txt", std::string(3000, 'e')}},
      {{"a.txt", "six"}}};
  TempDir early;
  test::WriteVersions(early.Path(), {versions.begin(), versions.begin() + 3});
  {
    TPelto_Engine e(early.Path());
    e.Load();
  }
  TempDir dir;
  test::WriteVersions(dir.Path(), versions);
  // The cache of the first three versions is copied beside all six, so at Load it stands at
  // version 3.
  dir.Write(".Pelto/Cache.dat", early.Read(".Pelto/Cache.dat"));
  {
    TPelto_Engine e(dir.Path());
    e.Load();
    ASSERT_EQ(e.Cache->Version(), 3);
    e.RebuildCache();
    EXPECT_EQ(e.Cache->Version(), 6);
  }
  TMyContaner cache;
  cache.LoadFromFile(dir / ".Pelto/Cache.dat");
  EXPECT_EQ(cache.Version, 6);
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"a.txt", "six"},
      {"b.txt", std::string(400, 'b')},
      {"c.txt", "c, version 4"},
      {"d.txt", ""},
      {"e.txt", std::string(3000, 'e')}};
  for (const auto& [name, content] : expected) {
    SCOPED_TRACE(name);
    const TMyFile* f = cache.Files.Find(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Content.Bytes(), content);
    // Each digest is the SHA-256 of the content, the empty d.txt included.
    EXPECT_EQ(f->Digest, CalcSha256(content));
  }
  EXPECT_TRUE(cache.Files.Find("gone.txt")->Deleted);
}

TEST(Cache, NothingWrittenWithoutVersionsAndDamageIsReported) {
  TempDir dir;
  {
    TPelto_Engine e(dir.Path());
    e.Load();
    e.RebuildCache();
  }
  // With no versions the rebuild writes nothing, not even the .Pelto folder.
  EXPECT_FALSE(dir.Exists(".Pelto"));

  test::WriteVersions(dir.Path(), {{{"a.txt", "one"}}});
  dir.Write(".Pelto/Cache.dat", "garbage");
  TPelto_Engine broken(dir.Path());
  broken.Load();  // the cache is read when first needed
  EXPECT_THROW(broken.Cache->Files(), EPeltoError);
  TPelto_Engine repair(dir.Path());
  // A fresh engine rebuilds over the unreadable cache, and the next engine reads it at version 1.
  repair.Load(false);
  repair.RebuildCache();
  TPelto_Engine fine(dir.Path());
  fine.Load();
  EXPECT_EQ(fine.Cache->Snapshot().Version, 1);
}

}  // namespace
}  // namespace pelto
