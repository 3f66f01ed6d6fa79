/*
 * Tests TRecentProjects, a most-recent-first list of folder paths. Add normalises its argument,
 * moves an equal entry to the front and caps the list at ten. Saving writes one CRLF-ended line
 * per entry. Loading replaces the list with every normalised line, keeping empty lines and repeats
 * and applying no cap. FillMenu turns the list into menu items.
 */
#include <gtest/gtest.h>

#include "settings/uRecentProjects.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Builds the paths "/p/from" to "/p/to" inclusive, in ascending order.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("/p/" + std::to_string(i));
  return out;
}

TEST(RecentProjects, AddNormalisesAndMovesToTheTop) {
  TRecentProjects r;
  // Surrounding spaces, the tab and the trailing slash are stripped, so this call and the next
  // name the same entry.
  r.Add("  /work/Proj/\t");
  r.Add("/work/Proj");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"/work/Proj"}));
  // Host paths keep their case: another letter case is another folder.
  r.Add("/work/proj");
  EXPECT_EQ(r.Items, (std::vector<std::string>{"/work/proj", "/work/Proj"}));
  r.Add("/a");
  r.Add("/work/proj");  // from the middle to the top
  EXPECT_EQ(r.Items, (std::vector<std::string>{"/work/proj", "/a", "/work/Proj"}));
  r.Add("/work/proj/");  // already first: unchanged
  EXPECT_EQ(r.Items, (std::vector<std::string>{"/work/proj", "/a", "/work/Proj"}));
  r.Add("/");
  EXPECT_EQ(r.Items.front(), "/");
  // Only one trailing slash is removed and a lone root is kept: "//" gives "/", and "
  // \x01/x//\r\n" gives "/x/" once the space, control byte and CRLF are trimmed.
  EXPECT_EQ(TRecentProjects::Normalize("//"), "/");
  EXPECT_EQ(TRecentProjects::Normalize(" \x01/x//\r\n"), "/x/");
}

TEST(RecentProjects, KeepsAtMostTen) {
  TRecentProjects r;
  // Eleven adds: each new path goes to the front, and the oldest, /p/1, drops off the end.
  for (const auto& d : Numbered(1, 11)) r.Add(d);
  ASSERT_EQ(r.Items.size(), 10u);
  EXPECT_EQ(r.Items.front(), "/p/11");
  EXPECT_EQ(r.Items.back(), "/p/2");
}

TEST(RecentProjects, DeleteIgnoresPositionsOutsideTheList) {
  TRecentProjects r;
  r.Items = {"/a", "/b", "/c"};
  // Negative and past-the-end positions do nothing; only position 1 removes "/b".
  r.Delete(-1);
  r.Delete(3);
  r.Delete(1);
  EXPECT_EQ(r.Items, (std::vector<std::string>{"/a", "/c"}));
}

TEST(RecentProjects, FileRoundTrip) {
  test::TempDir dir;
  TRecentProjects r;
  r.Add("/home/ann/Old Project");
  r.Add("/home/ann/new");
  r.SaveToFile(dir / "state/pelto/RecentProjects.list");  // the folders are created
  // Most recent first, with every line ended by CRLF, the last one included.
  EXPECT_EQ(dir.Read("state/pelto/RecentProjects.list"),
            "/home/ann/new\r\n/home/ann/Old Project\r\n");
  TRecentProjects back;
  back.LoadFromFile(dir / "state/pelto/RecentProjects.list");
  EXPECT_EQ(back.Items, r.Items);
  // A missing file leaves the list as it is.
  back.LoadFromFile(dir / "none.list");
  EXPECT_EQ(back.Items, r.Items);
  // An empty list is an empty file.
  TRecentProjects().SaveToFile(dir / "empty.list");
  EXPECT_EQ(dir.Read("empty.list"), "");
}

TEST(RecentProjects, LoadKeepsEveryLineNormalised) {
  test::TempDir dir;
  std::string text;
  // Every third line ends in a bare LF and the rest in CRLF; each line has a leading space and a
  // trailing slash to strip.
  for (int i = 1; i <= 15; ++i) text += " /p/" + std::to_string(i) + "/" + (i % 3 ? "\r\n" : "\n");
  text += "\r\n/p/1\r/P/1";  // an empty line and repeats stay
  dir.Write("RecentProjects.list", text);
  TRecentProjects r;
  r.Items = {"/gone"};
  // The load replaces "/gone" and keeps all 18 lines, beyond the cap of ten.
  r.LoadFromFile(dir / "RecentProjects.list");
  std::vector<std::string> expected = Numbered(1, 15);
  expected.insert(expected.end(), {"", "/p/1", "/P/1"});
  EXPECT_EQ(r.Items, expected);
  // The next new folder shortens the list to ten.
  r.Add("/new");
  ASSERT_EQ(r.Items.size(), 10u);
  EXPECT_EQ(r.Items.front(), "/new");
  // What remains is the new entry plus the first nine loaded lines, /p/1 to /p/9.
  EXPECT_EQ(r.Items.back(), "/p/9");
}

TEST(RecentProjects, Menu) {
  TRecentProjects r;
  // An empty list gives a disabled menu holding one placeholder item with an empty caption.
  TRecentProjectsMenu menu = r.FillMenu(false);
  EXPECT_FALSE(menu.Enabled);
  EXPECT_EQ(menu.Items, (std::vector<TRecentProjectsMenuItem>{{"", 0, false, false}}));

  r.Items = {"/a", "/b&c"};
  menu = r.FillMenu(false);
  EXPECT_TRUE(menu.Enabled);
  EXPECT_EQ(menu.Items, (std::vector<TRecentProjectsMenuItem>{{"/a", 0, true, false},
                                                              {"/b&c", 1, true, false}}));
  // With true, only the first item changes: its third field turns false and its fourth true.
  // Captions keep '&' as it is.
  menu = r.FillMenu(true);
  EXPECT_EQ(menu.Items, (std::vector<TRecentProjectsMenuItem>{{"/a", 0, false, true},
                                                              {"/b&c", 1, true, false}}));
}

}  // namespace
}  // namespace pelto
