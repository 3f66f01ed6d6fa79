// pelto-cli log, show and cat on repositories written to disk.

#include <gtest/gtest.h>

#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

class CliHistory : public ::testing::Test {
 protected:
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
  dir.Write("sub/file", "");
  const auto r = RunCliIn(dir / "sub", {"log"});
  ASSERT_EQ(r.Code, 0) << r.Err;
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
  auto r = RunCliIn(dir.Path(), {"show", "2"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("rev 2  link 2  1 modified  a.txt"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("rev 1  link 2  2 added  c.txt"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("B.bin"), std::string::npos);
  r = RunCliIn(dir.Path(), {"show", "--all", "3"});
  EXPECT_NE(r.Out.find("rev 1  link 1  3 carried  sub/B.bin"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("link 3  0 none  c.txt  (deleted)"), std::string::npos) << r.Out;
}

TEST_F(CliHistory, CatResolvesInheritedContentByteForByte) {
  struct Case {
    std::string version, name, expected;
  };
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
  const Case cases[] = {
      {{"cat", "9", "a.txt"}, 1, "Version 9 not found"},
      {{"cat", "1", "zzz"}, 1, "File 'zzz' not found in version 1"},
      {{"cat", "3", "c.txt"}, 1, "File 'c.txt' is deleted in version 3"},
      {{"show", "x"}, 2, "invalid version number 'x' (see 'pelto-cli help show')"},
      {{"show", "1", "2"}, 2, "show takes one VERSION at most (see 'pelto-cli help show')"},
      {{"show", "1", "--bad"}, 2, "unknown option --bad (see 'pelto-cli help show')"},
      {{"log", "extra"}, 2, "log takes no arguments (see 'pelto-cli help log')"},
      {{"log", "-n", "x"}, 2, "-n needs a number, not 'x' (see 'pelto-cli help log')"},
      {{"log", "--onelin"},
       2,
       "unknown option --onelin (did you mean '--oneline'?) (see 'pelto-cli help log')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto r = RunCliIn(dir.Path(), c.args);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "pelto-cli: " + c.message + "\n");
  }
}

TEST_F(CliHistory, DamagedContainerIsReportedNamingIt) {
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
    EXPECT_EQ(v.Out.rfind(std::string("usage: pelto-cli [-C DIR] ") + verb, 0), 0u) << v.Out;
  }
}

}  // namespace
}  // namespace pelto
