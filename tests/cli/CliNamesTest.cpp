// Names as the shell gives them: relative to the current folder, with '/'
// or '\', ".." while it stays inside the working copy; human output names
// files from the current folder, scripts' output from the root.

#include <gtest/gtest.h>

#include "support/WorkingCopy.h"

namespace pelto {
namespace {

class CliNames : public ::testing::Test {
 protected:
  // The 60-line f.cpp gets one changed line in the middle, so the diff below has one hunk with
  // three lines of context on each side (27 to 33).
  void SetUp() override {
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "line " + std::to_string(i) + "\n";
    wc.Write("src/f.cpp", lines);
    wc.Write("src/deep/g.cpp", "g\n");
    wc.Write("README", "readme\n");
    wc.Write("docs/a.md", "a\n");
    wc.CommitAll("base");
    wc.Write("src/f.cpp", lines.substr(0, lines.find("line 30\n")) + "line thirty\n" +
                              lines.substr(lines.find("line 31\n")));
    wc.Write("src/new.cpp", "new\n");
    wc.Remove("docs/a.md");
    // The absolute path of src, which In uses as the current folder.
    src = wc / "src";
  }
  // Runs in src/ as the current folder.
  test::CliResult In(const std::vector<std::string>& args) const {
    // Every command run through In must exit with 0; its output is returned for the caller to
    // check.
    test::CliResult r = test::RunCliFrom(src, args);
    EXPECT_EQ(r.Code, 0) << r.Err;
    return r;
  }
  test::WorkingCopy wc;
  std::string src;
};

TEST_F(CliNames, StatusAndDiffFromASubfolder) {
  // Human output names files from src, so the deleted file outside src shows as ../docs/a.md.
  EXPECT_EQ(In({"status"}).Out,
            "Unstaged Changes\n"
            "    deleted:      ../docs/a.md\n"
            "    modified:     f.cpp\n"
            "    new:          new.cpp\n");
  // Scripts keep the root's stored names.
  EXPECT_EQ(In({"status", "--porcelain"}).Out,
            "unstaged\tlsMissing\tdocs\\a.md\nunstaged\tlsModified\tsrc\\f.cpp\n"
            "unstaged\tlsNew\tsrc\\new.cpp\n");
  // One hunk of the one changed line; the patch's names are the root's.
  EXPECT_EQ(In({"diff", "f.cpp"}).Out,
            "diff --git a/src/f.cpp b/src/f.cpp\n--- a/src/f.cpp\n+++ b/src/f.cpp\n"
            "@@ -27,7 +27,7 @@\n line 27\n line 28\n line 29\n-line 30\n+line thirty\n"
            " line 31\n line 32\n line 33\n");
  // "." limits the stat to src; the call below without names also counts the deletion in docs.
  EXPECT_EQ(In({"diff", "--stat", "."}).Out,
            " f.cpp   | 2 +-\n new.cpp | 1 +\n 2 files changed, 2 insertions(+), 1 deletion(-)\n");
  EXPECT_EQ(In({"diff", "--stat"}).Out,
            " ../docs/a.md | 1 -\n f.cpp        | 2 +-\n new.cpp      | 1 +\n"
            " 3 files changed, 2 insertions(+), 2 deletions(-)\n");
}

TEST_F(CliNames, EveryVerbTakesNamesFromTheCurrentFolder) {
  struct Case {
    std::vector<std::string> args;
    std::string firstOut;  // the start of standard output
  };
  // The names use '\', an absolute path and "deep/../", and each must resolve to the same stored
  // file as a plain relative name.
  const Case cases[] = {
      {{"diff", "--stat", "..\\docs"}, " ../docs/a.md | 1 -\n"},
      {{"diff", "--stat", "../docs/a.md"}, " ../docs/a.md | 1 -\n"},
      {{"diff", "--stat", wc / "src/new.cpp"}, " new.cpp | 1 +\n"},
      {{"diff", "--stat", "deep/../new.cpp"}, " new.cpp | 1 +\n"},
      {{"cat", "1", "f.cpp"}, "line 1\n"},
      {{"cat", "1", "../README"}, "readme\n"},
      {{"cat", "1", "deep\\g.cpp"}, "g\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(In(c.args).Out.substr(0, c.firstOut.size()), c.firstOut);
  }
  // f.cpp and the docs folder are staged (a change and a deletion); new.cpp stays unstaged.
  In({"add", "f.cpp", "../docs"});
  EXPECT_EQ(wc.Status(),
            (test::Lines{"unstaged | lsNew | src\\new.cpp", "staged | lsDeleted | docs\\a.md",
                         "staged | lsModified | src\\f.cpp"}));
  In({"reset", "./f.cpp"});
  // ".." from src is the root, an existing folder, so g.cpp moves into it under its own name.
  In({"mv", "deep/g.cpp", ".."});  // into an existing folder: the root
  EXPECT_TRUE(wc.Exists("g.cpp"));
  In({"ignore", "new.cpp"});
  // Ignore.txt receives the root-relative name in upper case with '\' and CR LF.
  EXPECT_EQ(wc.Read(".Pelto/Ignore.txt"), "SRC\\NEW.CPP\r\n");
  // "../.." from src lies above the working copy; the command fails with code 2.
  const auto outside = test::RunCliFrom(src, {"diff", "../.."});
  EXPECT_EQ(outside.Code, 2);
  EXPECT_EQ(outside.Err.rfind("pelto-cli: '../..' is outside the working copy", 0), 0u);
}

// The names hold a tab and a line break, which -z output must carry unchanged.
TEST(CliNamesZ, NulTerminatedRecordsCarryAnyName) {
  test::WorkingCopy wc;
  wc.Write("tab\there.txt", "t\n");
  wc.Write("line\nbreak.txt", "l\n");
  wc.Write("old.txt", "o\n");
  wc.CommitAll("base");
  wc.Ok({"mv", "old.txt", "new.txt"});
  wc.Write("tab\there.txt", "T\n");
  using namespace std::string_literals;
  // Each record has four NUL-ended fields, and the second name is empty when there is none, as for
  // the modified file.
  EXPECT_EQ(wc.Ok({"status", "-z"}).Out,
            "unstaged\0lsRenamedNew\0new.txt\0old.txt\0"
            "unstaged\0lsRenamedOld\0old.txt\0new.txt\0"
            "unstaged\0lsModified\0tab\there.txt\0\0"s);
  // --porcelain adds nothing to -z: both give the same bytes.
  EXPECT_EQ(wc.Ok({"status", "--porcelain", "-z"}).Out, wc.Ok({"status", "-z"}).Out);
}

}  // namespace
}  // namespace pelto
