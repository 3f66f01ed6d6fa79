// The scan as the working copy changes under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "engine/uPeltoEngine.h"
#include "engine/uPeltoLoader.h"
#include "platform/Time.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Scans and stages the unstaged rows `pick` takes, which are `count`.
void Stage(TPelto_Engine& engine, const std::function<bool(const TListItemData&)>& pick,
           std::size_t count) {
  TPeltoEngine_Loader stage(engine);
  stage.Open(nullptr, false);
  stage.Scan();
  std::vector<TListItemData*> rows;
  for (TListItemData& r : stage.Unstaged)
    if (pick(r)) rows.push_back(&r);
  ASSERT_EQ(rows.size(), count);
  stage.AddToCommit(rows, [&](TMyContaner& next) { engine.SaveIndexFrom(next); });
}

TEST(Loader, AFileDeletedBetweenListingAndReadingIsSimplyNotThere) {
  test::TempDir dir;
  test::WriteVersions(dir.Path(), {{{"kept.txt", "k\n"}, {"gone.txt", "g\n"}, {"s.txt", "s\n"}}});
  dir.Write("kept.txt", "k\n");
  dir.Write("gone.txt", "changed\n");
  dir.Write("s.txt", "staged\n");
  dir.Write("build.tmp", "a build's temporary file\n");
  TPelto_Engine engine(dir.Path());
  engine.Load();
  Stage(
      engine, [](const TListItemData& r) { return r.FileName == "s.txt"; }, 1);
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

// The scan sorts the files of a large tree into their rows on all cores,
// a run of them each: the rows are those of a scan on one thread, whether a
// name is found where the listing's order puts it, is told absent by a
// list in order, or needs a list's index (new names between the base's).
TEST(Loader, ManyFilesGetTheirRowsOnAllCoresAsOnOne) {
  test::TempDir dir;
  const auto name = [](int i, const char* more = "") {
    char text[40];
    std::snprintf(text, sizeof text, "d%d\\f%04d%s.txt", i % 7, i, more);
    return std::string(text);
  };
  const auto path = [&](const std::string& stored) {
    std::string p = stored;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  };
  test::VersionFiles base;
  for (int i = 0; i < 2100; ++i) base[name(i)] = "content " + std::to_string(i) + "\n";
  test::WriteVersions(dir.Path(), {base});
  for (int i = 0; i < 2100; ++i) {
    if (i % 250 == 0) continue;  // deleted
    dir.Write(path(name(i)), i % 100 == 1 ? "changed\n" : *base[name(i)]);
    if (i % 10 == 3) dir.Write(path(name(i, "n")), "new\n");
  }
  TPelto_Engine engine(dir.Path());
  engine.Load();
  // Of the new files those of numbers ending in 03, of the changed ones
  // those of an even hundred: both told by the seventh character from the
  // end ("f0103n.txt", "f0201.txt").
  Stage(
      engine,
      [](const TListItemData& r) {
        const char digit = r.FileName[r.FileName.size() - 7];
        return (r.Status == lsNew && r.FileName.ends_with("3n.txt") && digit == '0') ||
               (r.Status == lsModified && (digit - '0') % 2 == 0);
      },
      32);
  TPeltoEngine_Loader loader(engine);
  loader.Open(nullptr, false);
  loader.Scan();
  std::map<std::string, int> unstaged, staged;
  for (const TListItemData& r : loader.Unstaged) ++unstaged[StatusName(r.Status)];
  for (const TListItemData& r : loader.Staged) ++staged[StatusName(r.Status)];
  EXPECT_EQ(unstaged,
            (std::map<std::string, int>{{"lsModified", 10}, {"lsMissing", 9}, {"lsNew", 189}}));
  EXPECT_EQ(staged, (std::map<std::string, int>{{"lsAdded", 21}, {"lsModified", 11}}));
}

}  // namespace
}  // namespace pelto
