#include <gtest/gtest.h>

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
    wc.Write("b.bin", "\x01");
    wc.CommitAll("base");
    wc.Write("a.txt", "one\n2wo\nthree\nfive\nsix\n");
    wc.Write("b.bin", "\x02");
  }
  WorkingCopy wc;
};

TEST_F(CliDiff, InlineRowsWithTheNewLineNumbers) {
  EXPECT_EQ(wc.Ok({"diff", "a.txt"}).Out,
            "  1   one\n"
            "    - two\n"
            "  2 + 2wo\n"
            "  3   three\n"
            "    - four\n"
            "  4   five\n"
            "  5 + six\n");
}

TEST_F(CliDiff, SideBySideWithCharacterMarkers) {
  // Two columns of (47 - 3) / 2 characters.
  EXPECT_EQ(wc.Ok({"diff", "--side-by-side", "--width", "47", "a.txt"}).Out,
            " 1   one               |  1   one              \n"
            " 2 * [-t-]wo           |  2 * {+2+}wo          \n"
            " 3   three             |  3   three            \n"
            " 4 - four              |                       \n"
            " 5   five              |  4   five             \n"
            "                       |  5 + six              \n");
}

TEST_F(CliDiff, StagedRowsBinaryFilesAndErrors) {
  wc.Ok({"add", "a.txt"});
  EXPECT_NE(wc.Ok({"diff", "--staged", "a.txt"}).Out.find("- four"), std::string::npos);
  EXPECT_EQ(wc.Ok({"diff", "b.bin"}).Out, "Binary file b.bin: no lines to compare.\n");
  EXPECT_EQ(wc.Fails({"diff", "a.txt"}), "'a.txt' has no unstaged change");
  wc.Write("new.txt", "n1\nn2\n");
  EXPECT_EQ(wc.Ok({"diff", "new.txt"}).Out, "  1   n1\n  2   n2\n");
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
