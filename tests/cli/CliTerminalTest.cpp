// Colour and the pager: on a terminal only, unless asked for; NO_COLOR and
// --no-pager respected. A terminal is made with script(1).

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

// A pager that prefixes every line with "paged:", so Paged() can tell from the captured output
// alone whether the pager ran; without a terminal it must leave no trace.
const char* const kPager = "sed s/^/paged:/";

// Each test starts from a committed a.txt that has been changed since, so status, diff, log and
// show all have output to colour and page.
class CliTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    wc.Write("a.txt", "one\n");
    wc.CommitAll("base");
    wc.Write("a.txt", "two\n");
  }
  // pelto-cli -C <wc> ARGS with standard output on a terminal.
  std::string OnTerminal(const std::string& args, std::map<std::string, std::string> env = {}) {
    // emplace never overwrites, so a case's own PAGER (such as "cat") wins over kPager.
    env.emplace("PAGER", kPager);
    env.emplace("TERM", "xterm");
    const std::string command = std::string(PELTO_CLI) + " -C " + wc.Path() + " " + args;
    // script -qec runs the command with its standard output on a pseudo-terminal, keeps the
    // typescript in /dev/null, and passes the command's terminal output through to its own
    // standard output, which is returned here.
    const auto s =
        test::RunProcess({"script", "-qec", command, "/dev/null"}, {}, Environment(env));
    EXPECT_EQ(s.ExitCode, 0) << s.Out << s.Err;
    return s.Out;
  }
  // The settings folder and HOME point at a scratch folder so that no stored setting of the user
  // changes colour or pager. The case's own values come first and are kept.
  static std::map<std::string, std::string> Environment(std::map<std::string, std::string> env) {
    const std::string settings = test::ScratchSettingsDir();
    env.emplace("PELTO_SETTINGS_DIR", settings);
    env.emplace("HOME", settings);
    env.emplace("NO_COLOR", "");  // unset unless a case sets it
    env.emplace("PELTO_PAGER", "");
    return env;
  }
  test::WorkingCopy wc;
};

// Any escape sequence that starts with ESC [ counts as colour.
bool Coloured(const std::string& out) {
  return out.find("\033[") != std::string::npos;
}
bool Paged(const std::string& out) {
  return out.find("paged:") != std::string::npos;
}

TEST_F(CliTerminal, OffATerminalNeitherColourNorPager) {
  for (const char* verb : {"status", "diff", "log", "show"}) {
    SCOPED_TRACE(verb);
    // PAGER is set so that a pager, if one were wrongly started, would show up as "paged:" lines.
    const auto r = test::RunCli({"-C", wc.Path(), verb}, {}, {{"PAGER", kPager}});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_FALSE(Coloured(r.Out)) << r.Out;
    EXPECT_FALSE(Paged(r.Out)) << r.Out;
  }
  // Asked for, colour comes anyway (before the verb or among its options).
  EXPECT_TRUE(Coloured(test::RunCli({"-C", wc.Path(), "--color=always", "diff"}).Out));
  EXPECT_TRUE(Coloured(test::RunCli({"-C", wc.Path(), "status", "--color"}).Out));
}

TEST_F(CliTerminal, OnATerminalColourAndPagerUnlessTurnedOff) {
  if (!platform::FileExists("/usr/bin/script") && !platform::FileExists("/bin/script"))
    GTEST_SKIP() << "no script(1) to make a terminal with";
  struct Case {
    std::string args;
    std::map<std::string, std::string> env;
    bool colour, paged;
  };
  // NO_COLOR turns colour off, but an explicit --color=always beats it. PAGER=cat is still run as
  // the pager, yet it adds no prefix, so the output counts as not paged. PELTO_PAGER is used in
  // place of PAGER.
  const Case cases[] = {
      {"status", {}, true, true},
      {"diff", {}, true, true},
      {"log", {}, true, true},
      {"show", {}, true, true},
      {"status", {{"NO_COLOR", "1"}}, false, true},
      {"--color=always status", {{"NO_COLOR", "1"}}, true, true},
      {"--color=never diff", {}, false, true},
      {"--no-pager diff", {}, true, false},
      {"diff --no-pager", {}, true, false},
      {"diff", {{"PAGER", "cat"}}, true, false},
      {"diff", {{"PELTO_PAGER", "sed s/^/own:/"}}, true, false},
      {"status --porcelain", {}, false, false},  // for scripts, wherever it goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = OnTerminal(c.args, c.env);
    EXPECT_EQ(Coloured(out), c.colour) << out;
    EXPECT_EQ(Paged(out), c.paged) << out;
  }
  // Checks that the PELTO_PAGER case really went through that pager, rather than through no pager
  // at all.
  EXPECT_NE(OnTerminal("diff", {{"PELTO_PAGER", "sed s/^/own:/"}}).find("own:"), std::string::npos);
}

}  // namespace
}  // namespace pelto
