// pelto-cli config: the options file the desktop program's options window
// writes, read and set from the command line; and who a commit is by.

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/uOptions.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

class CliConfig : public ::testing::Test {
 protected:
  // Removing the settings folder before and after each test means each test starts with no options
  // file, so the CLI falls back to its defaults, and leaves none for the next test.
  void SetUp() override { platform::RemoveTree(settings); }
  void TearDown() override { platform::RemoveTree(settings); }
  // Prefixes "config" to the given arguments, runs the CLI and requires exit code 0, with stderr
  // attached to the failure message; the result is returned so callers can check Out and Err.
  test::CliResult Config(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"config"};
    all.insert(all.end(), args.begin(), args.end());
    test::CliResult r = test::RunCli(all);
    EXPECT_EQ(r.Code, 0) << r.Err;
    return r;
  }
  const std::string settings = test::ScratchSettingsDir();
  // The path that 'config --path' must print: Options.json directly inside the scratch settings
  // folder.
  const std::string file = settings + "/Options.json";
};

TEST_F(CliConfig, RoundTripsThroughTheOptionsFile) {
  // With no options file, the listing shows all five keys in a fixed order, with empty strings and
  // ComparerType 0 as defaults.
  EXPECT_EQ(Config({"--path"}).Out, file + "\n");
  EXPECT_EQ(Config({}).Out,
            "UserName=\nEMail=\nComparerType=0\nComparerFileName=\nComparerParams=\n");
  EXPECT_FALSE(platform::FileExists(file));  // reading writes nothing
  struct Case {
    std::vector<std::string> set;
    const char* key;
    const char* shown;
  };
  // Each case sets one key, then reads it back under the canonical name in 'key'. Names match in
  // any case, and "user.email" maps to EMail. A comparer given by name is shown as its number, for
  // example "Beyond Compare 4" is shown as 4. The later numeric set of 1 replaces it.
  const Case cases[] = {
      {{"UserName", "Ann Example"}, "UserName", "Ann Example"},
      {{"user.email", "ann@example.org"}, "EMail", "ann@example.org"},
      {{"comparertype", "Beyond Compare 4"}, "ComparerType", "4"},
      {{"ComparerType", "1"}, "ComparerType", "1"},
      {{"ComparerFileName", "/usr/bin/meld"}, "ComparerFileName", "/usr/bin/meld"},
      {{"ComparerParams", "--a \"b c\""}, "ComparerParams", "--a \"b c\""},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with the key name that was being set.
    SCOPED_TRACE(c.set[0]);
    Config(c.set);
    EXPECT_EQ(Config({c.key}).Out, std::string(c.shown) + "\n");
  }
  // The bytes the options window writes for these options.
  TOptions expected;
  // The final values after all cases run; the ComparerType of 1 set last corresponds to
  // ctUserDefined.
  expected.UserName = "Ann Example";
  expected.EMail = "ann@example.org";
  expected.ComparerType = ctUserDefined;
  expected.ComparerFileName = "/usr/bin/meld";
  expected.ComparerParams = "--a \"b c\"";
  // The file must hold exactly the bytes TOptions::ToText produces, so both the CLI and the
  // options window read the same text.
  EXPECT_EQ(platform::ReadFile(file), expected.ToText());
  // Unsetting returns a key to its default (ComparerType to 0, ComparerParams to empty) and leaves
  // the other keys as they were.
  Config({"--unset", "ComparerType"});
  Config({"--unset", "ComparerParams"});
  EXPECT_EQ(Config({}).Out,
            "UserName=Ann Example\nEMail=ann@example.org\nComparerType=0\n"
            "ComparerFileName=/usr/bin/meld\nComparerParams=\n");
  // Written whole, by replacing: nothing else is left in the folder.
  EXPECT_EQ(platform::ListDirectory(settings).size(), 1u);
}

TEST_F(CliConfig, SaysWhenAnotherOptionsFileIsNotTheOneRead) {
  // RunCli's programs read PELTO_SETTINGS_DIR; ~/.config/pelto is the
  // per-user place without it.
  const std::string perUser = platform::ParentDirectory(settings) + "config/pelto";
  // Puts an options file, with a UserName, in the per-user place, while the CLI is pointed at the
  // scratch folder instead.
  platform::CreateDirectories(perUser);
  platform::WriteFileAtomic(perUser + "/Options.json", "{\"UserName\":\"Elsewhere\"}\r\n");
  // UserName is not in the file that is read, so its value prints as an empty line; the mismatch
  // is only a note on stderr, and Config still requires exit 0.
  const auto r = Config({"UserName"});
  EXPECT_EQ(r.Out, "\n");
  EXPECT_EQ(r.Err, "note: " + perUser + "/Options.json is not read: the options are in " + file +
                       " (PELTO_SETTINGS_DIR)\n");
  platform::RemoveTree(perUser);
  // Once the other file is gone, there is nothing to note.
  EXPECT_EQ(Config({"UserName"}).Err, "");
}

TEST_F(CliConfig, ADamagedFileIsNotOverwritten) {
  platform::CreateDirectories(settings);
  // ComparerType holds a string where a number is expected, so the file cannot be parsed.
  platform::WriteFileAtomic(file, "{\"UserName\":\"Ann\",\"ComparerType\":\"x\"}");
  // RunCli is called directly because this call must fail with code 1, which Config would reject.
  const auto r = test::RunCli({"config", "EMail", "a@b"});
  EXPECT_EQ(r.Code, 1);
  // rfind with position 0 checks that stderr starts with this prefix; the reason after it is not
  // compared.
  EXPECT_EQ(r.Err.rfind("pelto-cli: " + file + " cannot be read: ", 0), 0u) << r.Err;
  // The failed set must leave the damaged bytes untouched, not replace them with a rewritten file.
  EXPECT_EQ(platform::ReadFile(file), "{\"UserName\":\"Ann\",\"ComparerType\":\"x\"}");
}

TEST_F(CliConfig, ACommitSaysWhenItTakesTheBuiltInAuthor) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "1\n");
  wc.Ok({"add", "-A"});
  auto r = wc.Ok({"commit", "-m", "first"});
  // With neither UserName nor EMail set, the commit uses the built-in author and the note names
  // both missing keys and the commands that set them.
  EXPECT_EQ(r.Err, "note: committed as \"Torvanel <noreply@pelto.dev>\": no UserName or EMail in " +
                       file +
                       "; 'pelto-cli config UserName \"Your Name\"' and 'pelto-cli config EMail "
                       "you@example.org' set them\n");
  Config({"UserName", "Ann"});
  wc.Write("a.txt", "2\n");
  wc.Ok({"add", "-A"});
  r = wc.Ok({"commit", "-m", "second"});
  // With only UserName set, the name is taken from the options, the built-in address stays, and
  // the note lists only EMail.
  EXPECT_EQ(r.Err, "note: committed as \"Ann <noreply@pelto.dev>\": no EMail in " + file +
                       "; 'pelto-cli config EMail you@example.org' set it\n");
  Config({"EMail", "ann@example.org"});
  wc.Write("a.txt", "3\n");
  wc.Ok({"add", "-A"});
  // With both keys set, no note is printed.
  EXPECT_EQ(wc.Ok({"commit", "-m", "third"}).Err, "");
  // The command line wins over the options.
  wc.Write("a.txt", "4\n");
  wc.Ok({"add", "-A"});
  // --author and --email override the options, and no note is printed.
  EXPECT_EQ(wc.Ok({"commit", "-m", "fourth", "--author", "Bo", "--email", "bo@x"}).Err, "");
  const std::string log = wc.Ok({"log"}).Out;
  EXPECT_NE(log.find("Version 4\nDate:    "), std::string::npos);
  EXPECT_NE(log.find("Author:  Bo\nE-mail:  bo@x\n"), std::string::npos);
  EXPECT_NE(log.find("Author:  Ann\nE-mail:  ann@example.org\n"), std::string::npos);
  // A change of the last commit keeps its author without a note.
  EXPECT_EQ(wc.Ok({"commit", "--amend"}).Err, "");
  EXPECT_NE(wc.Ok({"show"}).Out.find("Author:  Bo\n"), std::string::npos);
}

}  // namespace
}  // namespace pelto
