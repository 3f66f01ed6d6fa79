// pelto-cli log, show and cat on repositories written to disk.

#include <gtest/gtest.h>

#include "support/RepoBuilder.h"
#include "support/TestSupport.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

class CliHistory : public ::testing::Test {
 protected:
  // Writes three versions straight to disk; each inner list is one version's changes, and nullopt
  // deletes c.txt in version 3. B.bin is 200 CR LF lines, written only in version 1.
  void SetUp() override {
    std::string big;
    for (int i = 0; i < 200; ++i) big += "line " + std::to_string(i) + "\r\n";
    test::WriteVersions(dir.Path(), {{{"a.txt", "one\n"}, {"sub\\B.bin", big}},
                                     {{"a.txt", "two\n"}, {"c.txt", std::string("\0\1\2", 3)}},
                                     {{"c.txt", std::nullopt}}});
    bigContent = big;
  }
  TempDir dir;
  std::string bigContent;
};

TEST_F(CliHistory, LogListsNewestFirst) {
  // Creates the folder sub so that log can be run from below the repository's top.
  dir.Write("sub/file", "");
  const auto r = RunCliIn(dir / "sub", {"log"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  // A missing "Version 3" or "Version 2" gives npos, which is larger than any position, so one of
  // the two EXPECT_LT checks fails. That is why only v1 needs its own check.
  const auto v3 = r.Out.find("Version 3"), v2 = r.Out.find("Version 2"),
             v1 = r.Out.find("Version 1");
  ASSERT_NE(v1, std::string::npos);
  EXPECT_LT(v3, v2);
  EXPECT_LT(v2, v1);
  EXPECT_NE(r.Out.find("Author:  Tester"), std::string::npos);
  EXPECT_NE(r.Out.find("E-mail:  tester@example.org"), std::string::npos);
  EXPECT_NE(r.Out.find("    version 2\n"), std::string::npos);
  // 133000000000000000 + 3 minutes, shown at two-second resolution in UTC.
  EXPECT_NE(r.Out.find("Date:    2022-06-18 "), std::string::npos) << r.Out;
}

TEST_F(CliHistory, ShowListsChangedOrAllRecords) {
  auto r = RunCliIn(dir.Path(), {"show", "2", "--raw"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  // --raw lists only version 2's records: a.txt modified and c.txt added, but not the unchanged
  // B.bin.
  EXPECT_NE(r.Out.find("rev 2  link 2  1 modified  a.txt"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("rev 1  link 2  2 added  c.txt"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("B.bin"), std::string::npos);
  r = RunCliIn(dir.Path(), {"show", "--all", "3"});
  // --all also lists unchanged records: B.bin is carried from revision 1, and c.txt shows as
  // deleted.
  EXPECT_NE(r.Out.find("rev 1  link 1  3 carried  sub/B.bin"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("link 3  0 none  c.txt  (deleted)"), std::string::npos) << r.Out;
}

TEST_F(CliHistory, CatResolvesInheritedContentByteForByte) {
  struct Case {
    std::string version, name, expected;
  };
  // Versions store only what changed: version 3 has no a.txt record, yet cat must give version 2's
  // "two\n".
  const Case cases[] = {
      {"1", "a.txt", "one\n"},         {"3", "a.txt", "two\n"},
      {"3", "sub/b.bin", bigContent},  // either separator, any case
      {"2", "sub\\B.bin", bigContent}, {"2", "c.txt", std::string("\0\1\2", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " " + c.name);
    const auto r = RunCliIn(dir.Path(), {"cat", c.version, c.name});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, c.expected);
  }
}

TEST_F(CliHistory, ErrorsAreOneLineWithTheirStatus) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // Status 2 marks a wrong command line and status 1 a version or file that is not found.
  const Case cases[] = {
      {{"cat", "9", "a.txt"}, 1, "Version 9 not found"},
      {{"cat", "1", "zzz"}, 1, "File 'zzz' not found in version 1"},
      {{"cat", "3", "c.txt"}, 1, "File 'c.txt' is deleted in version 3"},
      {{"show", "x"},
       2,
       "'x' is neither a version nor a file or folder: versions are numbers ('pelto-cli log "
       "--oneline' lists them), and a name that is not there goes after '--' (see 'pelto-cli "
       "help show')"},
      {{"show", "0"}, 2, "invalid version number '0' (see 'pelto-cli help show')"},
      {{"show", "1", "--bogus"}, 2, "unknown option --bogus (see 'pelto-cli help show')"},
      {{"show", "4"}, 1, "Version 4 not found"},
      {{"log", "HEAD"},
       2,
       "'HEAD' is neither a version nor a file or folder: versions are numbers ('pelto-cli log "
       "--oneline' lists them), and a name that is not there goes after '--' (see 'pelto-cli "
       "help log')"},
      {{"log", "-n", "x"}, 2, "-n needs a number, not 'x' (see 'pelto-cli help log')"},
      {{"log", "--onelin"},
       2,
       "unknown option --onelin (did you mean '--oneline'?) (see 'pelto-cli help log')"},
  };
  for (const Case& c : cases) {
    // Every case has at least two arguments, so args[1] is in range.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto r = RunCliIn(dir.Path(), c.args);
    EXPECT_EQ(r.Code, c.code);
    // An error writes nothing to standard output, only one prefixed line to standard error.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "pelto-cli: " + c.message + "\n");
  }
}

TEST_F(CliHistory, DamagedContainerIsReportedNamingIt) {
  // Overwrites .Pelto/Objects/3.dat with 17 bytes. log must fail with status 1 and name that file.
  dir.Write(".Pelto/Objects/3.dat", std::string("\5\0\0\0Pelto\2\0\0\0\3\0\0\0", 17));
  const auto r = RunCliIn(dir.Path(), {"log"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("3.dat"), std::string::npos) << r.Err;
}

TEST(Cli, HelpForEveryVerb) {
  const auto r = test::RunCli({"--help"});
  EXPECT_EQ(r.Code, 0);
  for (const char* verb : {"log", "show", "cat"}) {
    EXPECT_NE(r.Out.find(verb), std::string::npos);
    const auto v = test::RunCli({verb, "--help"});
    EXPECT_EQ(v.Code, 0);
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(v.Out.rfind(std::string("usage: pelto-cli [-C DIR] ") + verb, 0), 0u) << v.Out;
  }
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

TEST(CliHistoryVerbs, ShowTheNewestLogInShortAndCatAfterARename) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first\nwith a second line");
  wc.Ok({"mv", "a.txt", "b.txt"});
  wc.CommitAll("renamed");
  wc.Write("c.txt", "c\n");
  wc.CommitAll("third");
  const std::string log = wc.Ok({"log", "--oneline"}).Out;
  // One line each, newest first: number, date, the comment's first line.
  std::vector<std::string> lines;
  // Each pass takes the text up to the next '\n' and moves p past it, stopping when p reaches the
  // end of the output.
  for (std::size_t p = 0; p < log.size(); p = log.find('\n', p) + 1)
    lines.push_back(log.substr(p, log.find('\n', p) - p));
  ASSERT_EQ(lines.size(), 3u) << log;
  // Prefix and suffix in pairs: line i must start with expected[2i] and end with expected[2i+1].
  const char* expected[] = {"3  ", "  third", "2  ", "  renamed", "1  ", "  first"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].rfind(expected[2 * i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - std::string(expected[2 * i + 1]).size()),
              expected[2 * i + 1]);
  }
  // With -n 1 the output's first line ends where the full log's first line ends.
  EXPECT_EQ(wc.Ok({"log", "-n", "1", "--oneline"}).Out.find('\n'), log.find('\n'));
  // The joined form "-n1" is taken too: only version 3 is shown.
  EXPECT_EQ(wc.Ok({"log", "-n1"}).Out.find("Version 2"), std::string::npos);
  EXPECT_EQ(wc.Ok({"log", "-n", "0"}).Out, "");
  // show: the header of the newest, then what it changed.
  const std::string show = wc.Ok({"show"}).Out;
  EXPECT_EQ(show.rfind("Version 3\nDate:    ", 0), 0u) << show;
  // After the header come a blank line, the comment indented by four spaces, a blank line, and
  // then the diff of c.txt.
  EXPECT_NE(show.find("\n\n    third\n\ndiff --git a/c.txt b/c.txt\n"), std::string::npos) << show;
  EXPECT_NE(wc.Ok({"show", "--raw"}).Out.find("  rev 1  link 3  2 added  c.txt\n"),
            std::string::npos);
  EXPECT_NE(wc.Ok({"show", "2", "--raw"}).Out.find("a.txt  (renamed to \"b.txt\")\n"),
            std::string::npos);
  // The old name in the version that renamed it says where the file went.
  EXPECT_EQ(wc.Fails({"cat", "2", "a.txt"}),
            "File 'a.txt' was renamed to 'b.txt' in version 2: pelto-cli cat 2 b.txt");
  EXPECT_EQ(wc.Ok({"cat", "2", "b.txt"}).Out, "a\n");
}

}  // namespace
}  // namespace pelto
