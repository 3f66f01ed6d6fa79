// pelto-cli looking back: show a version as a change, log -p/--stat and the
// log of named files through their renames, diff of versions against each
// other, the staged snapshot and the working copy, annotate.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/WorkingCopy.h"

namespace pelto {
namespace {

// What follows a version's header (version, date, author, e-mail, the
// comment): the header is the same everywhere, only its date moves.
std::string Body(const std::string& out) {
  // With no blank line, comment is npos, and comment + 2 wraps round to 1, so the second search
  // fails and the whole output is returned; an empty output stays empty.
  const std::size_t comment = out.find("\n\n");
  const std::size_t end = out.find("\n\n", comment + 2);
  return end == std::string::npos ? out : out.substr(end + 2);
}

// The first word of every line: the versions log --oneline lists.
std::string Versions(const std::string& out) {
  // Each line's text up to its first space, joined by single spaces: "4 four\n3 three\n" gives "4
  // 3".
  std::string v;
  // The loop ends only when the last line ends in a newline, since its position plus one then
  // equals out.size().
  for (std::size_t p = 0; p < out.size(); p = out.find('\n', p) + 1)
    v += (v.empty() ? "" : " ") + out.substr(p, out.find(' ', p) - p);
  return v;
}

// 1: a.txt, b.txt, dir/c.txt. 2: a.txt changed, b.txt deleted. 3: a.txt
// renamed to dir/a2.txt and changed, d.bin added. 4: dir/c.txt changed.
class CliLookback : public ::testing::Test {
 protected:
  // The four versions are made by separate commits, with the authors alternating Ann, Bo, Ann, Bo;
  // the annotate test reads those names back.
  void SetUp() override {
    wc.Write("a.txt", "1\n2\n3\n");
    wc.Write("b.txt", "b\n");
    wc.Write("dir/c.txt", "c\n");
    wc.Ok({"add", "-A"});
    wc.Ok({"commit", "-m", "one", "--author", "Ann", "--email", "ann@example.org"});
    wc.Write("a.txt", "1\nTWO\n3\n");
    wc.Remove("b.txt");
    wc.Ok({"add", "-A"});
    wc.Ok({"commit", "-m", "two", "--author", "Bo", "--email", "bo@example.org"});
    // a.txt is moved with mv before it is edited, so version 3 records a rename carrying a changed
    // line.
    wc.Ok({"mv", "a.txt", "dir/a2.txt"});
    wc.Write("dir/a2.txt", "1\nTWO\n3\n4\n");
    wc.Write("d.bin", std::string("\0d", 2));
    wc.Ok({"add", "-A"});
    wc.Ok({"commit", "-m", "three", "--author", "Ann", "--email", "ann@example.org"});
    wc.Write("dir/c.txt", "C\n");
    wc.Ok({"add", "-A"});
    wc.Ok({"commit", "-m", "four", "--author", "Bo", "--email", "bo@example.org"});
  }
  test::WorkingCopy wc;
};

// show output starts with a version header whose date moves, so only the text after it is
// compared; diff output has no header and is compared whole.
TEST_F(CliLookback, VersionsAsChanges) {
  struct Case {
    std::vector<std::string> args;
    std::string body;  // after the header, or all of it without one
  };
  // diff 1 4 and diff 4 1 mirror each other: A and D swap and the rename runs the other way; in
  // diff 2 4 the name "dir" also keeps the rename from a.txt, whose new name lies inside dir.
  const Case cases[] = {
      {{"show", "2"},
       "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n 1\n-2\n+TWO\n 3\n"
       "diff --git a/b.txt b/b.txt\ndeleted file mode 100644\n--- a/b.txt\n+++ /dev/null\n"
       "@@ -1 +0,0 @@\n-b\n"},
      {{"show", "3", "--name-status"}, "A\td.bin\nR080\ta.txt\tdir/a2.txt\n"},
      {{"show", "2", "--stat"},
       " a.txt | 2 +-\n b.txt | 1 -\n 2 files changed, 1 insertion(+), 2 deletions(-)\n"},
      {{"show", "3", "-U0", "--", "dir/a2.txt"},
       "diff --git a/a.txt b/dir/a2.txt\nrename from a.txt\nrename to dir/a2.txt\n--- a/a.txt\n"
       "+++ b/dir/a2.txt\n@@ -3,0 +4 @@\n+4\n"},
      {{"show", "1", "--", "nothing"}, ""},
      {{"diff", "1", "4", "--name-status"},
       "D\tb.txt\nA\td.bin\nR040\ta.txt\tdir/a2.txt\nM\tdir/c.txt\n"},
      {{"diff", "4", "1", "--name-status"},
       "A\tb.txt\nD\td.bin\nR040\tdir/a2.txt\ta.txt\nM\tdir/c.txt\n"},
      {{"diff", "2", "4", "--name-status", "dir"}, "R080\ta.txt\tdir/a2.txt\nM\tdir/c.txt\n"},
      {{"diff", "4", "4"}, ""},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const std::string out = wc.Ok(c.args).Out;
    // Body is applied only when the first argument is "show"; for diff the whole output must
    // match.
    EXPECT_EQ(c.args[0] == "show" ? Body(out) : out, c.body);
  }
  // From a folder, names are shown from there.
  EXPECT_EQ(test::RunCliFrom(wc / "dir", {"diff", "3", "4", "--name-status"}).Out, "M\tc.txt\n");
}

// A named file's log follows it back through its rename to versions 2 and 1, where it was called
// a.txt, and --no-follow stops at version 3; b.txt with d.bin gives the versions touching either
// one.
TEST_F(CliLookback, LogOfNamedFilesFollowsRenames) {
  struct Case {
    std::vector<std::string> args;
    std::string versions;
  };
  const Case cases[] = {
      {{"log", "--oneline"}, "4 3 2 1"},
      {{"log", "--oneline", "dir/a2.txt"}, "3 2 1"},
      {{"log", "--oneline", "--no-follow", "--", "dir/a2.txt"}, "3"},
      {{"log", "--oneline", "dir"}, "4 3 2 1"},  // a2.txt came in from outside
      {{"log", "--oneline", "--no-follow", "dir"}, "4 3 1"},
      {{"log", "--oneline", "a.txt"}, "3 2 1"},  // the name it left
      {{"log", "--oneline", "b.txt", "d.bin"}, "3 2 1"},
      {{"log", "--oneline", "-n", "1", "dir/a2.txt"}, "3"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(Versions(wc.Ok(c.args).Out), c.versions);
  }
  // What each version did to it, in the words of status.
  const std::string log = wc.Ok({"log", "dir/a2.txt"}).Out;
  // log with a file name writes what each version did to that file in status words, the rename in
  // version three included.
  EXPECT_NE(log.find("    three\n\n    renamed:   a.txt -> dir/a2.txt\n\nVersion 2\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("    two\n\n    modified:  a.txt\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("    one\n\n    new:       a.txt\n\n"), std::string::npos) << log;
  // The patches and counts of the named file alone.
  const std::string stat = wc.Ok({"log", "--stat", "-n", "1", "dir/a2.txt"}).Out;
  // --stat limited to the renamed file shows the move as old => new and counts only its one added
  // line.
  EXPECT_EQ(Body(stat), " a.txt => dir/a2.txt | 1 +\n 1 file changed, 1 insertion(+)\n\n");
  // The patch log of b.txt holds only b.txt's deletion, although version 2 also changed a.txt.
  const std::string patch = wc.Ok({"log", "-p", "b.txt"}).Out;
  EXPECT_NE(patch.find("    two\n\ndiff --git a/b.txt b/b.txt\ndeleted file mode"),
            std::string::npos)
      << patch;
  EXPECT_EQ(patch.find("a.txt"), std::string::npos) << patch;
  // Without names, log -p shows every version's whole change.
  EXPECT_NE(wc.Ok({"log", "-p", "-n", "2"}).Out.find("+++ b/dir/c.txt\n"), std::string::npos);
}

// Before the comparisons, dir/c.txt is moved to the root and staged, and d.bin is changed without
// staging, so the working copy and the staged snapshot differ only in d.bin.
TEST_F(CliLookback, DiffOfAVersionWithTheWorkingCopyAndTheStagedSnapshot) {
  wc.Ok({"mv", "dir/c.txt", "c3.txt"});
  wc.Ok({"add", "c3.txt"});
  wc.Write("d.bin", std::string("\0e", 2));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Against version 1, the moved file is still paired as a rename (R000) although its one line
  // differs, because it moved from dir/c.txt as "c" and is now "C".
  const Case cases[] = {
      {{"diff", "4", "--name-status"}, "R100\tdir/c.txt\tc3.txt\nM\td.bin\n"},
      {{"diff", "--staged", "4", "--name-status"}, "R100\tdir/c.txt\tc3.txt\n"},
      {{"diff", "1", "--name-status"},
       "D\tb.txt\nR000\tdir/c.txt\tc3.txt\nA\td.bin\nR040\ta.txt\tdir/a2.txt\n"},
      {{"diff", "1", "--stat", "--", "c3.txt"},
       " dir/c.txt => c3.txt | 2 +-\n 1 file changed, 1 insertion(+), 1 deletion(-)\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(wc.Ok(c.args).Out, c.out);
  }
  // Argument errors are expected with exit code 2, while the missing version just below is checked
  // with Fails' default code.
  EXPECT_EQ(wc.Fails({"diff", "--staged", "1", "2"}, 2),
            "--staged compares the staged snapshot with one VERSION (see 'pelto-cli help diff')");
  EXPECT_EQ(wc.Fails({"diff", "9"}), "Version 9 not found");
  EXPECT_EQ(wc.Fails({"diff", "HEAD"}, 2),
            "'HEAD' is neither a version nor a file or folder: versions are numbers ('pelto-cli "
            "log --oneline' lists them), and a name that is not there goes after '--' (see "
            "'pelto-cli help diff')");
}

TEST_F(CliLookback, AnnotateFollowsRenames) {
  wc.Write("dir/a2.txt", "0\n1\nTWO\n3\n4\n");
  wc.Ok({"add", "-A"});
  wc.Ok({"commit", "-m", "five", "--author", "Cy", "--email", "cy@example.org"});
  // Version, author, date, line number, the line.
  const std::string out = wc.Ok({"annotate", "dir/a2.txt"}).Out;
  // For each line: the expected start (version and padded author) and the expected end (line
  // number and text); the date between them moves and is not checked.
  const char* want[][3] = {{"5 (Cy  ", "1) ", "0"},
                           {"1 (Ann ", "2) ", "1"},
                           {"2 (Bo  ", "3) ", "TWO"},
                           {"1 (Ann ", "4) ", "3"},
                           {"3 (Ann ", "5) ", "4"}};
  std::size_t p = 0;
  for (const auto& w : want) {
    const std::string line = out.substr(p, out.find('\n', p) - p);
    p = out.find('\n', p) + 1;
    SCOPED_TRACE(line);
    // rfind with position 0 matches only at the start, so this is a starts-with test.
    EXPECT_EQ(line.rfind(w[0], 0), 0u);
    // Compares the line's tail: for the third row, "3) " plus "TWO" is six characters, and the
    // last six of the line must be "3) TWO".
    EXPECT_EQ(line.substr(line.size() - std::string(w[1]).size() - std::string(w[2]).size()),
              std::string(w[1]) + w[2]);
  }
  // The five rows must use up the whole output, so no sixth line may follow.
  EXPECT_EQ(p, out.size());
  // Some lines, an older version under its older name.
  const std::string some = wc.Ok({"annotate", "-L", "2,+2", "dir/a2.txt"}).Out;
  EXPECT_EQ(some.substr(0, 7), "1 (Ann ");
  EXPECT_EQ(some.substr(some.size() - 8), " 3) TWO\n");
  EXPECT_EQ(std::count(some.begin(), some.end(), '\n'), 2);
  // Naming a version annotates the file under the name it had then.
  EXPECT_EQ(wc.Ok({"annotate", "a.txt", "2"}).Out.substr(0, 6), "1 (Ann");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // Code 1 is for what the repository lacks or a range beyond the file; code 2 is for malformed
  // arguments, such as a reversed range or a missing name.
  const Case errors[] = {
      {{"annotate", "d.bin"}, 1, "'d.bin' is a binary file: it has no lines to annotate"},
      {{"annotate", "b.txt"}, 1, "File 'b.txt' is deleted in version 5"},
      {{"annotate", "dir/zz.txt", "1"}, 1, "File 'dir/zz.txt' not found in version 1"},
      {{"annotate", "-L", "9,10", "dir/a2.txt"}, 1, "-L 9,10: the file has 5 lines"},
      {{"annotate", "-L", "3,2", "dir/a2.txt"},
       2,
       "-L takes FROM,TO (lines from 1), not '3,2' (see 'pelto-cli help annotate')"},
      {{"annotate"}, 2, "annotate needs NAME and maybe VERSION (see 'pelto-cli help annotate')"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.message);
    // Fails checks both the exit code and the message on standard error.
    EXPECT_EQ(wc.Fails(c.args, c.code), c.message);
  }
}

}  // namespace
}  // namespace pelto
