// add -p, reset -p and revert -p: hunk by hunk, answers from standard input.

#include <gtest/gtest.h>

#include "support/WorkingCopy.h"
#include "workspace/Workspace.h"

namespace pelto {
namespace {

using test::WorkingCopy;

const std::string kCommitted = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";
// Three changes close enough to share one hunk: 2, 9 and a line after 12.
const std::string kChanged = "1\nTWO\n3\n4\n5\n6\n7\n8\nNINE\n10\n11\n12\n13\n";

// What is staged of `name`, or "(not staged)".
std::string Staged(const WorkingCopy& wc, const std::string& name) {
  // A new workspace is opened on every call, so the staged rows are read from the project as the
  // last command left it.
  TWorkspace w;
  w.OpenProject(wc.Path());
  for (const TListItemData* r : w.StagedRows())
    if (r->FileName == name) return std::string(r->After.Content().Bytes());
  // No staged row names the file, so the cases compare against this fixed text instead of an empty
  // string.
  return "(not staged)";
}

// After this runs, f.txt differs from version 1 and nothing is staged, which every hunk case
// starts from.
void Prepare(const WorkingCopy& wc) {
  wc.Write("f.txt", kCommitted);
  wc.CommitAll("first");
  wc.Write("f.txt", kChanged);
}

TEST(CliHunks, AddAsksHunkByHunkAndStagesWhatTheAnswersTake) {
  const struct {
    const char* answers;
    std::string staged;
  } cases[] = {
      {"y\n", kChanged},
      {"n\n", "(not staged)"},
      {"q\n", "(not staged)"},
      {"", "(not staged)"},  // the end of the input quits
      {"s\ny\nn\ny\n", "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n"},
      {"s\nn\na\n", "1\n2\n3\n4\n5\n6\n7\n8\nNINE\n10\n11\n12\n13\n"},
      {"s\ny\nd\n", "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"},
      {"s\ny\nq\n", "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"},
      {"?\nyes\n", kChanged},
  };
  // Each case gets a fresh working copy, so nothing staged by one case reaches the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    WorkingCopy wc;
    Prepare(wc);
    wc.Ok({"add", "-p"}, c.answers);
    EXPECT_EQ(Staged(wc, "f.txt"), c.staged);
    // add -p only changes what is staged; the working file keeps every change whatever the answers
    // were.
    EXPECT_EQ(wc.Read("f.txt"), kChanged);
  }
}

// Lines b and f lie three lines apart, so their context overlaps: the single hunk @@ -1,7 splits
// into @@ -1,5 and @@ -3,5, which share the lines c, d and e.
TEST(CliHunks, TheQuestionsShowThePatchAsGitDoes) {
  WorkingCopy wc;
  wc.Write("f.txt", "a\nb\nc\nd\ne\nf\ng\n");
  wc.CommitAll("first");
  wc.Write("f.txt", "a\nB\nc\nd\ne\nF\ng\n");
  // "s" splits, "?" prints help, "t" is not a choice and prints the same help again, "y" stages
  // the first part and "n" skips the second; after the split, "s" is no longer offered.
  const auto r = wc.Ok({"add", "-p"}, "s\n?\nt\ny\nn\n");
  EXPECT_EQ(r.Out,
            "diff --git a/f.txt b/f.txt\n"
            "--- a/f.txt\n"
            "+++ b/f.txt\n"
            "@@ -1,7 +1,7 @@\n a\n-b\n+B\n c\n d\n e\n-f\n+F\n g\n"
            "(1/1) Stage this hunk [y,n,q,a,d,s,?]? Split into 2 hunks.\n"
            "@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n"
            "(1/2) Stage this hunk [y,n,q,a,d,?]? "
            "y - stage this hunk\n"
            "n - do not stage this hunk\n"
            "q - quit; do not stage this hunk or any of the remaining ones\n"
            "a - stage this hunk and all later hunks in the file\n"
            "d - do not stage this hunk or any of the later hunks in the file\n"
            "? - print help\n"
            "(1/2) Stage this hunk [y,n,q,a,d,?]? "
            "y - stage this hunk\n"
            "n - do not stage this hunk\n"
            "q - quit; do not stage this hunk or any of the remaining ones\n"
            "a - stage this hunk and all later hunks in the file\n"
            "d - do not stage this hunk or any of the later hunks in the file\n"
            "? - print help\n"
            "(1/2) Stage this hunk [y,n,q,a,d,?]? "
            "@@ -3,5 +3,5 @@\n c\n d\n e\n-f\n+F\n g\n"
            "(2/2) Stage this hunk [y,n,q,a,d,?]? ");
  // Only the first part is staged: B is taken, the lowercase f stays.
  EXPECT_EQ(Staged(wc, "f.txt"), "a\nB\nc\nd\ne\nf\ng\n");
  // The file shows in both lists, as a file staged and changed again.
  EXPECT_EQ(wc.Status(), (test::Lines{"unstaged | lsModifiedAfterStaging | f.txt",
                                      "staged | lsModifiedAfterStaging | f.txt"}));
}

// A binary change, a deletion and an addition are each offered as one piece with its own prompt,
// and asking to split the binary file is refused and the question repeated.
TEST(CliHunks, FilesThatOnlyGoWholeAreAskedAboutWhole) {
  WorkingCopy wc;
  wc.Write("a.bin", std::string("\0a\n", 3));
  wc.Write("gone.txt", "g\n");
  wc.CommitAll("first");
  wc.Write("a.bin", std::string("\0b\n", 3));
  wc.Remove("gone.txt");
  wc.Write("new.txt", "n\n");
  // Answers in order: "s" is refused for a.bin, "y" stages it, "n" skips the deletion of gone.txt,
  // "y" stages new.txt.
  const auto r = wc.Ok({"add", "-p"}, "s\ny\nn\ny\n");
  EXPECT_NE(r.Out.find("Binary files a/a.bin and b/a.bin differ\n"
                       "Stage this binary file [y,n,q,a,d,?]? Sorry, cannot split this hunk: "
                       "'a.bin' is a binary file: only the whole file can be staged\n"
                       "Stage this binary file [y,n,q,a,d,?]? "),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("Stage deletion [y,n,q,a,d,?]? "), std::string::npos);
  EXPECT_NE(r.Out.find("Stage addition [y,n,q,a,d,?]? "), std::string::npos);
  // gone.txt stays unstaged as missing because its deletion was answered "n".
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsMissing | gone.txt", "staged | lsModified | a.bin",
                         "staged | lsAdded | new.txt"}));
}

// "d" ends the questions for one file but asking goes on with the next, while "q" ends them for
// every file left.
TEST(CliHunks, QuitStopsAfterTheFilesAnsweredAndDoneLeavesTheRestOfAFile) {
  WorkingCopy wc;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) wc.Write(name, kCommitted);
  wc.CommitAll("first");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) wc.Write(name, kChanged);
  // a.txt: first change only; b.txt: nothing; c.txt: quit before it.
  wc.Ok({"add", "-p", "a.txt", "b.txt", "c.txt"}, "s\ny\nd\nd\nq\n");
  // a.txt gets the line-2 change alone, from "s", "y" and then "d".
  EXPECT_EQ(Staged(wc, "a.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n");
  EXPECT_EQ(Staged(wc, "b.txt"), "(not staged)");
  EXPECT_EQ(Staged(wc, "c.txt"), "(not staged)");
}

// reset -p asks about what is staged against version 1, and revert -p asks about the working file
// against what is staged.
TEST(CliHunks, ResetAndRevertTakeHunksOutOfWhatIsStagedAndOfTheWorkingFile) {
  WorkingCopy wc;
  Prepare(wc);
  wc.Ok({"add", "f.txt"});
  // Unstage the change of line 9 alone.
  wc.Ok({"reset", "-p"}, "s\nn\ny\nn\n");
  EXPECT_EQ(Staged(wc, "f.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
  EXPECT_EQ(wc.Read("f.txt"), kChanged);

  // Revert it in the working file too: the file is as staged again.
  wc.Write("new.txt", "never asked about\n");
  // The one difference left between the working file and the staged snapshot is the NINE line, so
  // a single "y" reverts it.
  const auto r = wc.Ok({"revert", "-p"}, "y\n");
  // new.txt is not staged, and revert -p never names it.
  EXPECT_EQ(r.Out.find("new.txt"), std::string::npos);
  EXPECT_EQ(wc.Read("f.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
  // f.txt shows only as staged, because its working file now equals the staged snapshot.
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsNew | new.txt", "staged | lsModified | f.txt"}));
  // A new file has nothing a revert could bring back.
  EXPECT_EQ(wc.Ok({"revert", "-p"}, "").Out, "No changes.\n");
}

}  // namespace
}  // namespace pelto
