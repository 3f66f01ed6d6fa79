// Staging, unstaging and reverting some changed lines of a file: the
// content made, byte for byte, and the rows the file then has, in the
// workspace that did it and in a fresh one scanning what it wrote.

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "support/TestSupport.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::TempDir;

// Every row of both lists: list, status, name and both sides' bytes.
std::vector<std::string> State(const TWorkspace& w) {
  // Each string joins the list letter (u or s), the status name, the file name and both sides'
  // bytes in brackets, so comparing two results checks every row's content and not just its name.
  std::vector<std::string> out;
  auto add = [&](const char* list, const TListItemData* r) {
    out.push_back(std::string(list) + " " + StatusName(r->Status) + " " + r->FileName + " [" +
                  std::string(r->Before.Content().Bytes()) + "] [" +
                  std::string(r->After.Content().Bytes()) + "]");
  };
  // Unstaged rows come before staged ones, so two equal vectors also mean the same order within
  // each list.
  for (const TListItemData* r : w.UnstagedRows()) add("u", r);
  for (const TListItemData* r : w.StagedRows()) add("s", r);
  return out;
}

// A new workspace scans the folder from scratch. Tests compare its rows with the acting
// workspace's to show that what that workspace holds in memory matches what it wrote to disk.
std::vector<std::string> FreshState(const TempDir& dir) {
  TWorkspace w;
  w.OpenProject(dir.Path());
  return State(w);
}

TListItemData& Row(const std::vector<TListItemData*>& rows, const std::string& name = "f.txt") {
  for (TListItemData* r : rows)
    if (r->FileName == name) return *r;
  // Throwing here, instead of returning a reference to nothing, makes a missing row fail the test
  // at the lookup itself.
  throw EInternalError("no row " + name);
}

// f.txt committed as `committed`, then written as `working`.
void Prepare(const TempDir& dir, const std::string& committed, const std::string& working) {
  dir.Write("f.txt", committed);
  {
    // The block destroys this workspace before the working version is written, so every later
    // workspace opens on a committed f.txt with an unstaged change.
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
    w.CommitStaged({"first", "", "", 0});
  }
  dir.Write("f.txt", working);
}

// Old indexes are zero-based lines of the older side shown removed, and new indexes are zero-based
// lines of the newer side shown added. For example, Pick({3}, {1}) on a b c d e against a B c D e
// picks the removed d and the added B.
TLinePick Pick(std::vector<std::int32_t> oldLines, std::vector<std::int32_t> newLines) {
  return {TLineCut::View, {std::move(oldLines), std::move(newLines)}};
}

struct Case {
  const char* what;
  std::string committed, working;
  TLinePick pick;  // lines of the view: old ones shown removed, new ones shown added
  std::string staged;
};

const std::vector<Case>& StageCases() {
  // In "a selection across two changes" only the removal of d and the addition of B are staged. So
  // b stays beside the new B and D is not added, giving a b B c e.
  static const std::vector<Case> cases = {
      {"first line", "a\nb\nc\n", "A\nb\nC\n", Pick({0}, {0}), "A\nb\nc\n"},
      {"last line", "a\nb\nc\n", "A\nb\nC\n", Pick({2}, {2}), "a\nb\nC\n"},
      {"no final line break stays missing", "a\nb\nc", "A\nb\nc\nd", Pick({0}, {0}), "A\nb\nc"},
      {"a line added after a last line without a break", "a\nb\nc", "A\nb\nc\nd", Pick({}, {3}),
       "a\nb\nc\nd"},
      {"CR LF kept", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n", Pick({1}, {1}), "a\r\nB\r\nc\r\n"},
      {"unchanged lines keep their committed line ends", "a\nb\nc\n", "a\r\nB\r\nc\r\nd\r\n",
       Pick({1}, {1}), "a\nB\r\nc\n"},
      {"the second of two changes one line apart", "a\nb\nc\nd\n", "a\nB\nc\nD\n", Pick({3}, {3}),
       "a\nb\nc\nD\n"},
      {"an added line of a change alone", "a\nb\nc\n", "a\nX\nY\nc\n", Pick({}, {2}),
       "a\nb\nY\nc\n"},
      {"a removed line of a change alone", "a\nb\nc\n", "a\nX\nY\nc\n", Pick({1}, {}), "a\nc\n"},
      {"a selection across two changes", "a\nb\nc\nd\ne\n", "a\nB\nc\nD\ne\n", Pick({3}, {1}),
       "a\nb\nB\nc\ne\n"},
      {"part of a change removing the whole text", "a\nb\n", "", Pick({0}, {}), "b\n"},
      {"all of a change removing the whole text", "a\nb\n", "", Pick({0, 1}, {}), ""},
  };
  return cases;
}

TEST(PartialStaging, StagesThePickedLinesAndThenTheRestAsTheWholeFile) {
  for (const Case& c : StageCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Prepare(dir, c.committed, c.working);
    TWorkspace w;
    w.OpenProject(dir.Path());
    // Staging returns 1, one for the single file whose staged content it changed.
    ASSERT_EQ(w.StageLines(Row(w.UnstagedRows()), c.pick), 1);

    // A fresh scan finds what the workspace holds: the staged content
    // between the committed text and the working file.
    const std::vector<std::string> fresh = FreshState(dir);
    EXPECT_EQ(State(w), fresh);
    const TListItemData& staged = Row(w.StagedRows());
    EXPECT_EQ(staged.After.Content().Bytes(), c.staged);
    // When the staged content equals the working file, no unstaged row remains and the staged row
    // is a plain modification.
    if (c.staged == c.working) {
      EXPECT_TRUE(w.UnstagedRows().empty());
      EXPECT_EQ(staged.Status, lsModified);
      continue;
    }
    // Otherwise the file has two rows, both lsModifiedAfterStaging, and the unstaged one compares
    // the staged content with the working file.
    const TListItemData& rest = Row(w.UnstagedRows());
    EXPECT_EQ(staged.Status, lsModifiedAfterStaging);
    EXPECT_EQ(rest.Status, lsModifiedAfterStaging);
    EXPECT_EQ(rest.Before.Content().Bytes(), c.staged);
    EXPECT_EQ(rest.After.Content().Bytes(), c.working);

    // The rest of the changes, picked as lines, is the whole working file.
    TWorkspace again;
    again.OpenProject(dir.Path());
    TListItemData& r = Row(again.UnstagedRows());
    // AllChangedLines over the remaining row's blocks picks every changed line that row shows.
    // Staging them must give exactly the working bytes, so nothing is lost or doubled across the
    // two partial stagings.
    ASSERT_EQ(again.StageLines(r, {TLineCut::View, AllChangedLines(r.Blocks())}), 1);
    EXPECT_EQ(State(again), FreshState(dir));
    EXPECT_TRUE(again.UnstagedRows().empty());
    EXPECT_EQ(Row(again.StagedRows()).After.Content().Bytes(), c.working);
  }
}

TEST(PartialStaging, UnstagesThePickedLinesOfWhatIsStaged) {
  const struct {
    const char* what;
    std::string committed, staged, working;
    TLinePick pick;
    std::string left;  // staged afterwards; empty: the file is not staged any more
  } cases[] = {
      {"one change of two; the working file equals what was staged", "a\nb\nc\n", "A\nb\nC\n",
       "A\nb\nC\n", Pick({0}, {0}), "a\nb\nC\n"},
      {"the removed line alone comes back", "a\nb\nc\n", "a\nX\nc\n", "a\nX\nc\nd\n", Pick({1}, {}),
       "a\nb\nX\nc\n"},
      {"line ends kept", "a\r\nb\r\nc\r\nd\r\n", "a\r\nB\r\nc\r\nD\r\n", "a\r\nB\r\nc\r\nD\r\n",
       Pick({3}, {3}), "a\r\nB\r\nc\r\nd\r\n"},
      {"every change: not staged any more", "a\nb\n", "a\nB\n", "a\nB\nc\n", Pick({1}, {1}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Prepare(dir, c.committed, c.staged);
    {
      TWorkspace w;
      w.OpenProject(dir.Path());
      w.Stage(w.UnstagedRows());
    }
    dir.Write("f.txt", c.working);
    TWorkspace w;
    w.OpenProject(dir.Path());
    ASSERT_EQ(w.UnstageLines(Row(w.StagedRows()), c.pick), 1);
    EXPECT_EQ(State(w), FreshState(dir));
    // Unstaging every staged change leaves no staged row, and the file falls back to a plain
    // modified unstaged row.
    if (c.left.empty()) {
      EXPECT_TRUE(w.StagedRows().empty());
      EXPECT_EQ(Row(w.UnstagedRows()).Status, lsModified);
      continue;
    }
    EXPECT_EQ(Row(w.StagedRows()).After.Content().Bytes(), c.left);
    EXPECT_EQ(Row(w.StagedRows()).Status, lsModifiedAfterStaging);
    EXPECT_EQ(Row(w.UnstagedRows()).Before.Content().Bytes(), c.left);
    // Unstaging changes only what is staged, so the working file keeps its bytes.
    EXPECT_EQ(dir.Read("f.txt"), c.working);
  }
}

TEST(PartialStaging, RevertsThePickedLinesOfTheWorkingFile) {
  const struct {
    const char* what;
    std::string committed, working;
    TLinePick pick;
    std::string written;
  } cases[] = {
      {"one change of two", "a\nb\nc\n", "A\nb\nC\n", Pick({0}, {0}), "a\nb\nC\n"},
      {"an added line alone goes", "a\nb\n", "a\nX\nY\nb\n", Pick({}, {1}), "a\nY\nb\n"},
      {"a removed line alone comes back", "a\nb\nc\n", "a\nX\nc\n", Pick({1}, {}), "a\nb\nX\nc\n"},
      {"line ends and a missing final break kept", "a\r\nb\r\nc", "A\r\nb\r\nC", Pick({0}, {0}),
       "a\r\nb\r\nC"},
      {"every change: as committed", "a\nb\n", "a\nB\n", Pick({1}, {1}), "a\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Prepare(dir, c.committed, c.working);
    TWorkspace w;
    w.OpenProject(dir.Path());
    ASSERT_EQ(w.RevertLines(Row(w.UnstagedRows()), c.pick), 1);
    EXPECT_EQ(dir.Read("f.txt"), c.written);
    EXPECT_EQ(State(w), FreshState(dir));
    // Reverting lines leaves nothing staged.
    EXPECT_TRUE(w.StagedRows().empty());
  }
}

TEST(PartialStaging, AChangeOfAStagedFileGoesIntoWhatIsStaged) {
  // Staged once, changed twice more: one of the two later changes staged.
  TempDir dir;
  Prepare(dir, "a\nb\nc\nd\n", "A\nb\nc\nd\n");
  {
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
  }
  dir.Write("f.txt", "A\nb\nC\nd\nE\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  TListItemData& companion = Row(w.UnstagedRows());
  ASSERT_EQ(companion.Status, lsModifiedAfterStaging);
  ASSERT_EQ(w.StageLines(companion, Pick({}, {4})), 1);
  EXPECT_EQ(Row(w.StagedRows()).After.Content().Bytes(), "A\nb\nc\nd\nE\n");
  EXPECT_EQ(State(w), FreshState(dir));

  // A pick of nothing changes nothing.
  const std::string index = dir.Read(".Pelto/Index.dat");
  EXPECT_EQ(w.StageLines(Row(w.UnstagedRows()), Pick({}, {})), 0);
  EXPECT_EQ(dir.Read(".Pelto/Index.dat"), index);
}

TEST(PartialStaging, RowsThatStageWholeRefuseAPartAndChangeNothing) {
  TempDir dir;
  dir.Write("f.txt", "a\n");
  dir.Write("gone.txt", "g\n");
  dir.Write("old.txt", "o\n");
  dir.Write("data.bin", std::string("\0\1\n\2\n", 5));
  {
    TWorkspace w;
    w.OpenProject(dir.Path());
    w.Stage(w.UnstagedRows());
    w.CommitStaged({"first", "", "", 0});
    w.Rescan();
    // The rename is made after the commit. Both old.txt and renamed.txt are then looked up among
    // the unstaged rows.
    w.RenameFile("old.txt", "renamed.txt");
  }
  dir.Write("new.txt", "n\n");
  dir.Remove("gone.txt");
  dir.Write("data.bin", std::string("\0\1\n\3\n", 5));
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"new.txt", "'new.txt' is a new file: only the whole file can be staged"},
      {"gone.txt", "'gone.txt' is a deletion: only the whole file can be staged"},
      {"renamed.txt", "'renamed.txt' is part of a rename: only the whole file can be staged"},
      {"old.txt", "'old.txt' is part of a rename: only the whole file can be staged"},
      {"data.bin", "'data.bin' is a binary file: only the whole file can be staged"},
  };
  TWorkspace w;
  w.OpenProject(dir.Path());
  const std::vector<std::string> before = State(w);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TListItemData& row = Row(w.UnstagedRows(), c.name);
    // WholeOnly gives a non-null result for each of these rows: a new file, a deletion, either
    // side of a rename and a binary file.
    EXPECT_NE(TWorkspace::WholeOnly(row, false), nullptr);
    try {
      w.StageLines(row, Pick({0}, {0}));
      ADD_FAILURE() << "staged";
    } catch (const ERefused& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A refused revert must leave the working bytes as they were, as the data.bin read below
    // confirms.
    EXPECT_THROW(w.RevertLines(row, Pick({0}, {0})), ERefused);
  }
  EXPECT_EQ(State(w), before);
  // No index file exists after all the refusals, so none of them staged anything.
  EXPECT_FALSE(dir.Exists(".Pelto/Index.dat"));
  EXPECT_EQ(dir.Read("data.bin"), std::string("\0\1\n\3\n", 5));

  // The file types decide for .txt: a NUL byte does not make it binary,
  // and its patch lines are picked as any others.
  dir.Write("f.txt", std::string("a\0\nb\n", 5));
  w.Rescan();
  EXPECT_EQ(w.StageLines(Row(w.UnstagedRows()), {TLineCut::Patch, {{0}, {0}}}), 1);
}

TEST(PartialStaging, AWorkingFileChangedSinceTheScanIsRefusedWithNothingChanged) {
  TempDir dir;
  Prepare(dir, "a\nb\nc\n", "A\nb\nC\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  dir.Write("f.txt", "A\nb\nC\nmore\n");
  // The working file no longer matches what the scan read, so both line operations raise
  // EStaleError before touching the index or the file.
  EXPECT_THROW(w.StageLines(Row(w.UnstagedRows()), Pick({0}, {0})), EStaleError);
  EXPECT_THROW(w.RevertLines(Row(w.UnstagedRows()), Pick({0}, {0})), EStaleError);
  EXPECT_FALSE(dir.Exists(".Pelto/Index.dat"));
  EXPECT_EQ(dir.Read("f.txt"), "A\nb\nC\nmore\n");
  // Writing back the scanned content makes the workspace equal a fresh scan, which shows its rows
  // still hold the earlier scan.
  dir.Write("f.txt", "A\nb\nC\n");
  EXPECT_EQ(State(w), FreshState(dir));
}

TEST(PartialStaging, PatchLinesCountLineEndsAsChanges) {
  // The patch sees the CR LF that the view does not: picking that hunk's
  // lines stages the line end too.
  TempDir dir;
  Prepare(dir, "a\nb\nc\nd\ne\nf\ng\nh\n", "a\r\nb\nc\nd\ne\nf\ng\nH\n");
  TWorkspace w;
  w.OpenProject(dir.Path());
  ASSERT_EQ(w.StageLines(Row(w.UnstagedRows()), {TLineCut::Patch, {{0}, {0}}}), 1);
  EXPECT_EQ(Row(w.StagedRows()).After.Content().Bytes(), "a\r\nb\nc\nd\ne\nf\ng\nh\n");
  EXPECT_EQ(State(w), FreshState(dir));
}

}  // namespace
}  // namespace pelto
