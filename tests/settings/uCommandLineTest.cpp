/*
 * Checks that TCommandLineParser splits each argument at its first '=' into a lower-cased name and
 * a value, trimming both only when a separator is present. It also checks that a single leading
 * '/' is dropped, that lookups find the first item of a name, and that by default the process's
 * own arguments are read without the program.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Process.h"
#include "settings/uCommandLine.h"

namespace pelto {
namespace {

// 'OPEN = /home/ann/My Proj ' shows the trim, giving name 'open' and value '/home/ann/My Proj',
// while ' Bare Word ' is only lower-cased.
TEST(CommandLine, SplitsEachArgumentAtItsFirstSeparator) {
  const struct {
    const char* arg;
    const char* name;
    const char* value;
  } cases[] = {
      {"open=/home/ann/Proj", "open", "/home/ann/Proj"},
      {"/open=/home/ann/Proj", "open", "/home/ann/Proj"},
      {"OPEN = /home/ann/My Proj ", "open", "/home/ann/My Proj"},
      {"open=", "open", ""},
      {"path=a=b", "path", "a=b"},
      {"Readme", "readme", ""},
      {" Bare Word ", " bare word ", ""},  // no separator: not trimmed
      {"/Switch", "switch", ""},
      {"a/b=c", "a/b", "c"},  // only a leading '/' is a switch character
      {"=x", "", "x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    TCommandLineParser parser;
    const std::vector<std::string> args{c.arg};
    parser.Parse(args);
    ASSERT_EQ(parser.Count(), 1);
    EXPECT_EQ(parser.Items(0).Name, c.name);
    EXPECT_EQ(parser.Items(0).Value, c.value);
    // Each item points back at the parser that made it.
    EXPECT_EQ(&parser.Items(0).Parser, &parser);
  }
}

TEST(CommandLine, FindTakesTheFirstOfAName) {
  TCommandLineParser parser;
  const std::vector<std::string> args{"x", "open=/first", "OPEN=/second"};
  parser.Parse(args);
  ASSERT_EQ(parser.Count(), 3);
  ASSERT_TRUE(parser.Has("open"));
  EXPECT_EQ(parser.Find("open")->Value, "/first");
  // Names are held lower-cased and looked up exactly, so 'OPEN' matches nothing although an
  // argument was written that way.
  EXPECT_FALSE(parser.Has("OPEN"));
  EXPECT_EQ(parser.Find("path"), nullptr);

  // Parsing again replaces the earlier items, and an empty list leaves none.
  parser.Parse(std::vector<std::string>{});
  EXPECT_EQ(parser.Count(), 0);
  EXPECT_FALSE(parser.Has("open"));
}

TEST(CommandLine, ProcessArgumentsStartWithTheProgram) {
  const std::vector<std::string> args = platform::ProcessArguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("pelto_tests"), std::string::npos);
  TCommandLineParser parser;
  parser.Parse();
  // Without arguments, Parse reads the process's arguments and skips the first, the program
  // itself.
  EXPECT_EQ(parser.Count(), static_cast<int>(args.size()) - 1);
}

}  // namespace
}  // namespace pelto
