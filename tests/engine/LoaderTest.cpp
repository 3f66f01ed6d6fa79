// The scan as the working copy changes under it.

#include <gtest/gtest.h>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Time.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

TEST(Loader, AFileDeletedBetweenListingAndReadingIsSimplyNotThere) {
  test::TempDir dir;
  test::WriteVersions(dir.Path(), {{{"kept.txt", "k\n"}, {"gone.txt", "g\n"}, {"s.txt", "s\n"}}});
  dir.Write("kept.txt", "k\n");
  dir.Write("gone.txt", "changed\n");
  dir.Write("s.txt", "staged\n");
  dir.Write("build.tmp", "a build's temporary file\n");
  TPelto_Engine engine(dir.Path());
  engine.Load();
  {
    TPeltoEngine_Loader stage(engine);
    stage.Open(nullptr, false);
    stage.Scan();
    std::vector<TListItemData*> rows;
    for (TListItemData& r : stage.Unstaged)
      if (r.FileName == "s.txt") rows.push_back(&r);
    ASSERT_EQ(rows.size(), 1u);
    stage.AddToCommit(rows, [&](TMyContaner& next) { engine.SaveIndexFrom(next); });
  }
  TPeltoEngine_Loader loader(engine);
  loader.Open(nullptr, false);
  engine.StatCache.BeginScan(platform::NowFileTime());
  const auto tree = TFolderObject::Enumerate(dir.Path(), "*.*", true, &loader.IgnorePatterns);
  for (const char* name : {"gone.txt", "build.tmp", "s.txt"}) dir.Remove(name);
  loader.ScanFolder(*tree);
  loader.FindMissing();
  // The committed file is missing, the new one was never there, the staged
  // one shows in no list (its staged content stays staged).
  ASSERT_EQ(loader.Unstaged.Count(), 1);
  EXPECT_EQ(loader.Unstaged[0].FileName, "gone.txt");
  EXPECT_EQ(loader.Unstaged[0].Status, lsMissing);
  EXPECT_EQ(loader.Staged.Count(), 0);
  EXPECT_NE(engine.Index->Files.Find("s.txt"), nullptr);
}

}  // namespace
}  // namespace pelto
