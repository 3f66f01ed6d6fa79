// pelto-cli diff: patches, counts and the side-by-side view of what the
// status lists hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

class CliDiff : public ::testing::Test {
 protected:
  void SetUp() override {
    wc.Write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    wc.Write("b.bin", std::string("\0\1", 2));
    wc.Write("gone.txt", "g1\ng2\n");
    wc.CommitAll("base");
    wc.Write("a.txt", "one\n2wo\nthree\nfive\nsix\n");
    wc.Write("b.bin", std::string("\0\2", 2));
    wc.Remove("gone.txt");
    wc.Write("new.txt", "n1\nn2\n");
  }
  WorkingCopy wc;
};

TEST_F(CliDiff, EveryChangeAsAPatch) {
  EXPECT_EQ(wc.Ok({"diff"}).Out,
            "diff --git a/a.txt b/a.txt\n"
            "--- a/a.txt\n"
            "+++ b/a.txt\n"
            "@@ -1,5 +1,5 @@\n"
            " one\n"
            "-two\n"
            "+2wo\n"
            " three\n"
            "-four\n"
            " five\n"
            "+six\n"
            "diff --git a/b.bin b/b.bin\n"
            "index bdc955b..8835708 100644\n"
            "Binary files a/b.bin and b/b.bin differ\n"
            "diff --git a/gone.txt b/gone.txt\n"
            "deleted file mode 100644\n"
            "--- a/gone.txt\n"
            "+++ /dev/null\n"
            "@@ -1,2 +0,0 @@\n"
            "-g1\n"
            "-g2\n"
            "diff --git a/new.txt b/new.txt\n"
            "new file mode 100644\n"
            "--- /dev/null\n"
            "+++ b/new.txt\n"
            "@@ -0,0 +1,2 @@\n"
            "+n1\n"
            "+n2\n");
}

TEST_F(CliDiff, ContextLinesNamesAndCounts) {
  // -U0: the changes alone, each its own hunk.
  EXPECT_EQ(wc.Ok({"diff", "-U0", "a.txt"}).Out,
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n"
            "@@ -2 +2 @@\n-two\n+2wo\n"
            "@@ -4 +3,0 @@\n-four\n"
            "@@ -5,0 +5 @@\n+six\n");
  EXPECT_EQ(wc.Ok({"diff", "--unified=1", "new.txt", "gone.txt"}).Out.find("diff --git a/gone.txt"),
            0u);
  EXPECT_EQ(wc.Ok({"diff", "--stat"}).Out,
            " a.txt    | 4 ++--\n"
            " b.bin    | Bin 2 -> 2 bytes\n"
            " gone.txt | 2 --\n"
            " new.txt  | 2 ++\n"
            " 4 files changed, 4 insertions(+), 4 deletions(-)\n");
  // Nothing to show is no output at all.
  wc.CommitAll("all");
  EXPECT_EQ(wc.Ok({"diff"}).Out, "");
  EXPECT_EQ(wc.Ok({"diff", "--stat"}).Out, "");
}

TEST_F(CliDiff, SideBySideMarksWholeWords) {
  wc.Write("a.txt", "one\nthe new word\nthree\nfour\nfive\n");
  wc.CommitAll("words");
  wc.Write("a.txt", "one\nthe old word\nthree\nfive\nsix\n");
  // Two columns of (47 - 3) / 2 characters, the changed words between
  // markers off a terminal.
  EXPECT_EQ(wc.Ok({"diff", "--side-by-side", "--width", "47", "a.txt"}).Out,
            "a.txt\n"
            " 1   one               |  1   one              \n"
            " 2 * the [-new-] word  |  2 * the {+old+} word \n"
            " 3   three             |  3   three            \n"
            " 4 - four              |                       \n"
            " 5   five              |  4   five             \n"
            "                       |  5 + six              \n");
  // The width comes from COLUMNS when no --width is given.
  const auto r =
      test::RunCli({"-C", wc.Path(), "diff", "--side-by-side", "a.txt"}, {}, {{"COLUMNS", "61"}});
  EXPECT_EQ(r.Out
                .substr(r.Out.find('\n') + 1,
                        r.Out.find('\n', r.Out.find('\n') + 1) - r.Out.find('\n') - 1)
                .size(),
            61u)
      << r.Out;
  wc.Write("b.bin", std::string("\0\3", 2));
  EXPECT_EQ(wc.Ok({"diff", "--side-by-side", "b.bin"}).Out,
            "b.bin\nBinary file: no lines to compare.\n");
}

TEST_F(CliDiff, SideBySideShowsTheChangesWithContext) {
  std::string before, after;
  for (int i = 1; i <= 30; ++i) {
    before += "line " + std::to_string(i) + "\n";
    after += (i == 2 || i == 20 ? "LINE " : "line ") + std::to_string(i) + "\n";
  }
  wc.Write("long.txt", before);
  wc.CommitAll("long");
  wc.Write("long.txt", after);
  // One row of context: rows 1 to 3, a line naming where the next stretch
  // starts, rows 19 to 21.
  const std::string out = wc.Ok({"diff", "--side-by-side", "-U1", "--width", "50", "long.txt"}).Out;
  std::vector<std::string> rows;
  for (std::size_t p = 0; p < out.size(); p = out.find('\n', p) + 1)
    rows.push_back(out.substr(p, out.find('\n', p) - p));
  ASSERT_EQ(rows.size(), 8u) << out;
  EXPECT_EQ(rows[0], "long.txt");
  EXPECT_EQ(rows[1].substr(0, 12), "  1   line 1");
  EXPECT_EQ(rows[4], "@@ -19 +19 @@");
  EXPECT_EQ(rows[5].substr(0, 13), " 19   line 19");
  EXPECT_EQ(rows[7].substr(0, 13), " 21   line 21");
  // Three rows of context by default: rows 1 to 5 and 17 to 23.
  EXPECT_EQ(std::ranges::count(wc.Ok({"diff", "--side-by-side", "long.txt"}).Out, '\n'), 14);
}

TEST_F(CliDiff, StagedChangesAndWrongNames) {
  wc.Ok({"add", "a.txt"});
  EXPECT_EQ(wc.Ok({"diff", "--staged"}).Out.find("diff --git a/a.txt b/a.txt\n"), 0u);
  EXPECT_EQ(wc.Ok({"diff", "--staged", "--stat"}).Out,
            " a.txt | 4 ++--\n 1 file changed, 2 insertions(+), 2 deletions(-)\n");
  EXPECT_EQ(wc.Fails({"diff", "a.txt"}), "'a.txt' has no unstaged change");
  EXPECT_EQ(wc.Fails({"diff", "--staged", "--", "nothing.txt"}),
            "'nothing.txt' has no staged change");
  EXPECT_EQ(wc.Fails({"diff", "--stat", "--side-by-side"}, 2),
            "give one of --stat, --name-status, --side-by-side and --tool (see 'pelto-cli help "
            "diff')");
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

TEST(CliDiffTool, StartsTheChosenProgramWithBothVersions) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "old\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "new\n");
  test::TempDir tools;
  tools.Write("compare.sh",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  test::RunProcess({"chmod", "+x", tools / "compare.sh"});
  const std::string settings = test::ScratchSettingsDir();
  platform::CreateDirectories(settings);
  const auto useComparer = [&](int type, const std::string& params) {
    platform::WriteFileAtomic(settings + "/Options.json",
                              "{\"ComparerType\":" + std::to_string(type) +
                                  ",\"ComparerFileName\":\"" + tools / "compare.sh" +
                                  "\",\"ComparerParams\":\"" + params + "\"}\r\n");
  };
  // The arguments the program was started with, one a line.
  const auto startedWith = [&](const std::vector<std::string>& args) {
    if (tools.Exists("compare.sh.args")) tools.Remove("compare.sh.args");
    wc.Ok(args);
    std::string seen;
    for (int i = 0; i < 100 && seen.empty(); ++i) {
      if (tools.Exists("compare.sh.args")) seen = tools.Read("compare.sh.args");
      if (seen.empty()) test::RunProcess({"sleep", "0.05"});
    }
    return seen;
  };

  // The older version from a temporary file; the working file itself.
  useComparer(1, "--extra 'two words'");
  std::string args = startedWith({"diff", "--tool", "a.txt"});
  EXPECT_NE(args.find("a.txt-rev0.txt\n" + wc / "a.txt" + "\n--extra\ntwo words\n"),
            std::string::npos)
      << args;
  // A staged new file has no older side: an empty name and a bare title,
  // read-only like every older side.
  wc.Write("n.txt", "n\n");
  wc.Ok({"add", "n.txt"});
  useComparer(3, "");
  args = startedWith({"diff", "--tool", "--staged", "n.txt"});
  EXPECT_EQ(args.substr(0, args.find("/")), "\n-title1= (BEFORE)\n") << args;
  EXPECT_NE(args.find("n.txt-rev1.txt\n-title2=n.txt (AFTER)\n-leftreadonly\n"), std::string::npos)
      << args;

  platform::WriteFileAtomic(settings + "/Options.json",
                            "{\"ComparerType\":1,\"ComparerFileName\":\"/no/such/program\"}\r\n");
  EXPECT_NE(wc.Fails({"diff", "--tool", "a.txt"}).find("/no/such/program"), std::string::npos);
  platform::RemoveFile(settings + "/Options.json");
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// One rule for the status lists, the views and the patch: FileTypes.list
// decides for the extensions it names, the first bytes for the rest.
TEST(CliTextOrBinary, TheListDecidesWhatItNamesTheContentTheRest) {
  test::WorkingCopy wc;
  wc.Write("README", "one\r\ntwo\r\n");            // no extension, no NUL: text
  wc.Write("tool.exe", "one\r\ntwo\r\n");          // listed as binary
  wc.Write("data.xyz", std::string("a\0b\n", 4));  // not listed, a NUL
  wc.CommitAll("base");
  // Line ends alone: no change for a text file, which compares by lines;
  // a change of bytes for a binary one.
  wc.Write("README", "one\ntwo\n");
  wc.Write("tool.exe", "one\ntwo\n");
  EXPECT_EQ(wc.Status(), test::Lines{"unstaged | lsModified | tool.exe"});

  wc.Write("README", "one\nTWO\n");
  wc.Write("data.xyz", std::string("a\0c\n", 4));
  EXPECT_EQ(wc.Ok({"diff"}).Out,
            "diff --git a/README b/README\n"
            "--- a/README\n"
            "+++ b/README\n"
            "@@ -1,2 +1,2 @@\n"
            "-one\r\n"
            "-two\r\n"
            "+one\n"
            "+TWO\n"
            "diff --git a/data.xyz b/data.xyz\n"
            "index 1a23e4b..659b724 100644\n"
            "Binary files a/data.xyz and b/data.xyz differ\n"
            "diff --git a/tool.exe b/tool.exe\n"
            "index 4e349b5..814f4a4 100644\n"
            "Binary files a/tool.exe and b/tool.exe differ\n");
  EXPECT_NE(wc.Ok({"diff", "--side-by-side", "tool.exe"}).Out.find("Binary file: no lines"),
            std::string::npos);
}

}  // namespace
}  // namespace pelto
