// The files browser's and the rename dialog's states without their
// windows: the folders and files of a version one folder at a time, the
// titles, what a pick yields, the browser's actions as a table, the rename
// dialog's preselection, and renames checked through a fresh workspace.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "store/uMyFS.h"
#include "support/TestSupport.h"
#include "workspace/BrowserState.h"
#include "workspace/HistorySession.h"
#include "workspace/RenameState.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;
using Rows = std::vector<TBrowserRow>;

template <class Error>
std::string Raised(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

// A version `version` holding `names`; records named with a leading '-'
// are deleted, with a leading '+' linked to a later version.
std::unique_ptr<TMyContaner> Version(std::int32_t version,
                                     std::initializer_list<std::string_view> names) {
  auto c = std::make_unique<TMyContaner>();
  c->Version = version;
  for (std::string_view n : names) {
    TMyFile& f = c->Files.Add();
    f.LinkVersion = version;
    if (n.front() == '-' || n.front() == '+') {
      f.Deleted = n.front() == '-';
      if (n.front() == '+') f.LinkVersion = version + 1;
      n.remove_prefix(1);
    }
    f.SetFileName(n);
  }
  return c;
}

TEST(BrowserState, ShowsOneFolderAtATimeFoldersFirst) {
  const struct {
    std::initializer_list<std::string_view> Files;
    std::vector<std::string> Path;  // folders opened one after the other
    std::string CurrentPath;
    Rows Shown;
  } cases[] = {
      // Only files deep down: one folder at the root, no "..".
      {{"a\\b\\x.txt"}, {}, "", {{"a", true}}},
      {{"a\\b\\x.txt"}, {"a"}, "a\\", {{"..", true}, {"b", true}}},
      {{"a\\b\\x.txt"}, {"a", "b"}, "a\\b\\", {{"..", true}, {"x.txt", false}}},
      // Folders first, each once, both sorted ignoring case; deleted records
      // and records of a later version are left out.
      {{"b.txt", "Zed\\1", "alpha\\2", "A.txt", "zed\\deep\\3", "-gone.txt", "+later.txt",
        "-old\\x"},
       {},
       "",
       {{"alpha", true}, {"Zed", true}, {"A.txt", false}, {"b.txt", false}}},
      // A folder spelled in two ways is one folder holding the files of both.
      {{"Zed\\1", "zed\\2"}, {"Zed"}, "Zed\\", {{"..", true}, {"1", false}, {"2", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CurrentPath + " of " + std::string(*c.Files.begin()));
    const auto version = Version(3, c.Files);
    TBrowserState state(*version, true);
    for (const std::string& folder : c.Path) {
      int row = -1;
      for (std::size_t i = 0; i < state.Rows().size(); ++i)
        if (state.Rows()[i].Name == folder) row = static_cast<int>(i);
      ASSERT_TRUE(state.Open(row));
    }
    EXPECT_EQ(state.CurrentPath(), c.CurrentPath);
    EXPECT_EQ(state.Rows(), c.Shown);
  }
}

TEST(BrowserState, OpeningGoesInAndUpAndPicksYieldStoredNames) {
  const auto version = Version(2, {"src\\util\\parse.txt", "src\\main.c", "README"});
  TBrowserState state(*version, true);
  EXPECT_EQ(state.Rows(), (Rows{{"src", true}, {"README", false}}));
  EXPECT_FALSE(state.Open(1));  // a file: nothing happens
  EXPECT_FALSE(state.Open(5));
  EXPECT_EQ(state.SelectedFile(1), "README");
  ASSERT_TRUE(state.Open(0));
  EXPECT_EQ(state.Rows(), (Rows{{"..", true}, {"util", true}, {"main.c", false}}));
  // The folder row util inside src, and "..", which yields nothing.
  EXPECT_EQ(state.SelectedFolder(1), "src\\util");
  EXPECT_EQ(state.SelectedFile(1), "");
  EXPECT_EQ(state.SelectedFolder(0), "");
  EXPECT_EQ(state.SelectedFile(0), "");
  ASSERT_TRUE(state.Open(1));
  EXPECT_EQ(state.SelectedFile(1), "src\\util\\parse.txt");
  EXPECT_EQ(state.SelectedFolder(1), "");
  ASSERT_TRUE(state.Open(0));
  ASSERT_TRUE(state.Open(0));
  EXPECT_EQ(state.CurrentPath(), "");
  EXPECT_EQ(state.Rows().size(), 2U);
}

TEST(BrowserState, TheThreeTitles) {
  const auto format = [](const DateTime& d, bool withTime) {
    return std::to_string(d.Year) + "/" + std::to_string(d.Month) + "/" + std::to_string(d.Day) +
           (withTime ? " " + std::to_string(d.Hour) + "." + std::to_string(d.Minute) + "." +
                           std::to_string(d.Second)
                     : "");
  };
  auto index = Version(0, {"a"});
  auto seven = Version(7, {"a"});
  // 2024-01-02 03:04:05.9 local time: two-second resolution shows 03:04:04.
  seven->Date = platform::LocalToUtc({2024, 1, 2, 3, 4, 5, 900});
  auto midnight = Version(6, {"a"});
  midnight->Date = platform::LocalToUtc({2024, 1, 2, 0, 0, 1, 0});
  EXPECT_EQ(TBrowserState(*index, true).Title(format), "Current Index:");
  EXPECT_EQ(TBrowserState(*seven, true).Title(format), "master, revision 7 (date 2024/1/2 3.4.4):");
  EXPECT_EQ(TBrowserState(*seven, false).Title(format), "revision: 7 (date 2024/1/2 3.4.4):");
  // At exactly midnight (after the seconds are made even) the time is left out.
  EXPECT_EQ(TBrowserState(*midnight, false).Title(format), "revision: 6 (date 2024/1/2):");
  EXPECT_EQ(TBrowserState(*seven, false).Title(), "revision: 7 (date 2024-01-02 03:04:04):");
}

TEST(BrowserActions, WhatEachRowAndModeEnables) {
  using A = TBrowserAction;
  using K = TBrowserRowKind;
  const struct {
    bool Pick;
    K Current;
    bool History;
    std::vector<A> On;
  } cases[] = {
      {false, K::None, true, {A::Close}},
      {false, K::Up, true, {A::Open, A::Close}},
      {false, K::Folder, true, {A::Open, A::Close}},
      {false, K::File, true, {A::ShowHistory, A::Close}},
      {false, K::File, false, {A::Close}},
      {true, K::None, true, {A::Ok, A::Cancel}},
      {true, K::Up, true, {A::Open, A::Ok, A::Cancel}},
      {true, K::Folder, false, {A::Open, A::Ok, A::Cancel}},
      {true, K::File, true, {A::Ok, A::Cancel}},
  };
  for (const auto& c : cases) {
    const TEnabledBrowserActions on = EnabledBrowserActions({c.Pick, c.Current, c.History});
    for (std::size_t i = 0; i < static_cast<std::size_t>(A::Count); ++i) {
      const A a = static_cast<A>(i);
      const bool expected = std::find(c.On.begin(), c.On.end(), a) != c.On.end();
      EXPECT_EQ(on[a], expected) << "action " << i << " pick " << c.Pick << " row "
                                 << static_cast<int>(c.Current);
    }
  }
}

TEST(RenameState, PreselectsTheBareName) {
  const struct {
    const char* Name;
    bool Folder;
    const char* Selected;
  } cases[] = {
      {"src\\util\\parse.txt", false, "parse"},
      {"src/util/parse.txt", false, "parse"},
      {"Makefile", false, "Makefile"},
      {"parse.tar.gz", false, "parse.tar"},
      {"src\\Makefile", false, "Makefile"},
      {"src.d\\Makefile", false, "Makefile"},  // a dot of the folder part is no extension
      {"src\\.bashrc", false, ".bashrc"},
      {"src\\util", true, "src\\util"},
      {"lib.v2", true, "lib.v2"},
  };
  for (const auto& c : cases) {
    const TPreselection p = RenamePreselection(c.Name, c.Folder);
    EXPECT_EQ(std::string(c.Name).substr(p.Start, p.Length), c.Selected) << c.Name;
  }
}

// A committed working copy: src\a.txt, src\util\parse.txt, src2\c.txt and
// Makefile, opened in a workspace.
struct Committed {
  TempDir dir;
  TWorkspace w;
  Committed() {
    dir.Write("src/a.txt", "a\n");
    dir.Write("src/util/parse.txt", "parse\n");
    dir.Write("src2/c.txt", "c\n");
    dir.Write("Makefile", "all:\n");
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
    w.CommitStaged({"first", "", "", 0});
    w.Rescan();
  }
  // The pending renames as a fresh workspace reads them, "old>new".
  std::vector<std::string> Renames() const {
    TWorkspace fresh;
    fresh.OpenProject(dir.Path());
    std::vector<std::string> out;
    for (const TMyRenameItem& r : fresh.Engine()->Renames)
      out.push_back(r.OldName + ">" + r.NewName);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(RenameState, RenamesAFileAndAgainUpdatingItsPendingRename) {
  Committed c;
  TRenameState first(c.w, "src\\a.txt", false);
  EXPECT_EQ(first.ShownName(), "src/a.txt");
  EXPECT_FALSE(first.Apply("  src/a.txt \t"));  // the same name: nothing happens
  EXPECT_TRUE(first.Apply(" src/b.txt\n"));
  EXPECT_FALSE(c.dir.Exists("src/a.txt"));
  EXPECT_EQ(c.dir.Read("src/b.txt"), "a\n");
  EXPECT_EQ(c.Renames(), (std::vector<std::string>{"src\\a.txt>src\\b.txt"}));

  // The wizard offers the committed name again; the file moves from its
  // pending name and the one rename follows.
  c.w.Rescan();
  TRenameState second(c.w, "src\\a.txt", false);
  EXPECT_TRUE(second.Apply("src/c.txt"));
  EXPECT_FALSE(c.dir.Exists("src/b.txt"));
  EXPECT_EQ(c.dir.Read("src/c.txt"), "a\n");
  EXPECT_EQ(c.Renames(), (std::vector<std::string>{"src\\a.txt>src\\c.txt"}));
}

TEST(RenameState, RenamesAFolderRecordingEveryCommittedFileBelowIt) {
  Committed c;
  TRenameState folder(c.w, "src", true);
  EXPECT_EQ(folder.Preselection(), (TPreselection{0, 3}));
  EXPECT_TRUE(folder.Apply("source"));
  EXPECT_FALSE(c.dir.Exists("src"));
  EXPECT_EQ(c.dir.Read("source/util/parse.txt"), "parse\n");
  EXPECT_EQ(c.dir.Read("src2/c.txt"), "c\n");
  EXPECT_EQ(c.Renames(),
            (std::vector<std::string>{"src\\a.txt>source\\a.txt",
                                      "src\\util\\parse.txt>source\\util\\parse.txt"}));
}

TEST(RenameState, NothingMovesOrIsRecordedWhenTheRenameCannotBeMade) {
  Committed c;
  c.dir.Write("src/taken.txt", "taken\n");
  EXPECT_EQ(
      Raised<ERefused>([&] { TRenameState(c.w, "src\\a.txt", false).Apply("src/taken.txt"); }),
      "File already exists");
  EXPECT_EQ(Raised<ERefused>([&] { TRenameState(c.w, "src", true).Apply("src2"); }),
            "Folder already exists");
  EXPECT_EQ(c.dir.Read("src/a.txt"), "a\n");
  EXPECT_EQ(c.dir.Read("src/taken.txt"), "taken\n");

  // The move itself fails (the file is gone): the system says why.
  c.dir.Remove("src/a.txt");
  try {
    TRenameState(c.w, "src\\a.txt", false).Apply("src/b.txt");
    ADD_FAILURE() << "the move of a missing file succeeded";
  } catch (const EPeltoError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(c.dir.Exists("src/b.txt"));
  EXPECT_TRUE(c.Renames().empty());
}

TEST(BrowserState, OpensTheBaseOfAWorkspaceAndAnyVersionOfTheHistory) {
  Committed c;
  c.dir.Write("new.txt", "new\n");
  c.w.Rescan();
  c.w.Stage(c.w.UnstagedRows());
  c.w.CommitStaged({"second", "", "", 0});
  c.w.Rescan();
  EXPECT_EQ(TBrowserState::OfBase(c.w).TitleKind(), TBrowserTitleKind::Master);
  EXPECT_EQ(TBrowserState::OfBase(c.w).Rows().size(), 4U);  // src, src2, Makefile, new.txt
  THistorySession history(c.dir.Path());
  const TBrowserState first = TBrowserState::OfVersion(history, 1);
  EXPECT_EQ(first.TitleKind(), TBrowserTitleKind::Revision);
  EXPECT_EQ(first.Rows().size(), 3U);
  EXPECT_EQ(TBrowserState::OfVersion(history, 2).TitleKind(), TBrowserTitleKind::Master);
  EXPECT_THROW(TBrowserState::OfVersion(history, 3), ENotFound);

  TempDir empty;
  TWorkspace none;
  none.OpenProject(empty.Path());
  EXPECT_THROW(TBrowserState::OfBase(none), ERefused);
}

}  // namespace
}  // namespace pelto
