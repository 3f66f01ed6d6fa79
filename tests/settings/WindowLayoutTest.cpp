// The remembered window layout: what is saved reads back, and lines that
// cannot be read are skipped without losing the others.

#include <gtest/gtest.h>

#include "settings/WindowLayout.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

TEST(WindowLayout, ReadsBackWhatItSavedAndSkipsLinesItCannotRead) {
  test::TempDir dir;
  const std::string path = dir / "state/WindowLayout.txt";
  TWindowLayout saved;
  saved.Set("MainWindow", {-8, 30, 1000, 700, 1});
  saved.Set("MainWindow.Splitter1", {313, 687});
  saved.SaveToFile(path);
  TWindowLayout read;
  read.LoadFromFile(path);
  EXPECT_EQ(read.Get("MainWindow"), (std::vector<int>{-8, 30, 1000, 700, 1}));
  EXPECT_EQ(read.Get("MainWindow.Splitter1"), (std::vector<int>{313, 687}));
  EXPECT_EQ(read.Get("Other"), std::nullopt);

  read.LoadFromText(
      "MainWindow=1,2,x\r\n=4\nno equals\nEmpty=\nSplit=1,,2\nGood=5,6\r\nHuge=99999999999\n");
  EXPECT_EQ(read.Text(), "Good=5,6\n");
  // A missing file holds nothing.
  read.LoadFromFile(dir / "none.txt");
  EXPECT_EQ(read.Text(), "");
}

}  // namespace
}  // namespace pelto
