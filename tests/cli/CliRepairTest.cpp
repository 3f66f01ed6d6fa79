// A repository whose History.txt lost lines, or holds lines it cannot use,
// opens as damaged: pelto-cli says so and what to do, commits nothing (a
// commit would write over a version), and 'repair' rebuilds the list from
// the versions themselves.

#include <gtest/gtest.h>

#include <functional>

#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using test::WorkingCopy;

TEST(CliRepair, ADamagedHistoryIsToldCommitsNothingAndIsRepaired) {
  WorkingCopy wc;
  wc.Write("a.txt", "one\n");
  wc.CommitAll("one");
  wc.Write("a.txt", "two\n");
  wc.CommitAll("two");
  // Version 1's bytes are read before the damage, so the test can show later that the refused
  // commit left that version exactly as it was.
  const std::string first = wc.Read(".Pelto/Objects/1.dat");
  // Neither line names a version, and neither 1.dat nor 2.dat is listed, so the warning below
  // reports three problems: each bad line in order, then the versions the list leaves out.
  wc.Write(".Pelto/History.txt", "garbage\r\nmore\r\n");

  // The status output itself is not checked. Its standard error is the warning, and that text is
  // reused below as the prefix the refused commit prints before its own line.
  const auto status = wc.Ok({"status", "--porcelain"});
  EXPECT_EQ(status.Err,
            "warning: History.txt is damaged: line 1 ('garbage') names no version; line 2 "
            "('more') names no version; it does not list 1.dat, 2.dat of Objects: nothing can be "
            "committed until 'pelto-cli repair' rebuilds History.txt from the versions (it keeps "
            "the damaged file beside it)\n");
  // Reading commands still exit with 0 while the history is damaged; only writing is stopped.
  EXPECT_EQ(wc.Ok({"log"}).Code, 0);  // looking still works
  wc.Write("c.txt", "c\n");
  wc.Ok({"add", "-A"});
  // RunCliIn is used here because this command is expected to fail with code 1.
  const auto commit = test::RunCliIn(wc.Path(), {"commit", "-m", "three"});
  EXPECT_EQ(commit.Code, 1);
  EXPECT_EQ(commit.Err, status.Err +
                            "pelto-cli: The repository is damaged: nothing can be committed until "
                            "'pelto-cli repair' rebuilds History.txt from the versions (it keeps "
                            "the damaged file beside it)\n");
  // The refused commit wrote no version 3, and version 1 still holds the bytes read before the
  // damage.
  EXPECT_EQ(wc.Read(".Pelto/Objects/1.dat"), first);
  EXPECT_FALSE(wc.Exists(".Pelto/Objects/3.dat"));

  // Repair counts the versions it finds in Objects, here 1.dat and 2.dat, and keeps the replaced
  // list under a new name.
  EXPECT_EQ(wc.Ok({"repair"}).Out,
            "Rebuilt History.txt: 2 versions (1 to 2).\n"
            "The file it replaced is kept as .Pelto/History-damaged.txt.\n");
  // The rebuilt list has one CRLF-ended line per version, in version order.
  EXPECT_EQ(wc.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n");
  EXPECT_EQ(wc.Read(".Pelto/History-damaged.txt"), "garbage\r\nmore\r\n");
  // The message after EXPECT_TRUE is evaluated only when the check fails, so front() is read only
  // when there is a problem to show.
  const TVerifyReport report = VerifyRepository(wc.Path());
  EXPECT_TRUE(report.Healthy()) << report.Problems.front();
  EXPECT_EQ(wc.Ok({"status"}).Err, "");
  // What was staged while it was damaged is committed now, as version 3.
  EXPECT_EQ(wc.Ok({"commit", "-m", "three"}).Out, "Committed version 3.\n");
  // On a list that is already right, repair only reports the count, and it keeps no second damaged
  // copy.
  EXPECT_EQ(wc.Ok({"repair"}).Out,
            "History.txt lists the versions already: 3 versions (1 to 3).\n");
  EXPECT_FALSE(wc.Exists(".Pelto/History-damaged-2.txt"));
}

// A four-version template is built once. Each case copies it, damages one thing, runs repair, and
// then checks the rebuilt list, the warning and that a later commit goes through.
TEST(CliRepair, RebuildsTheListFromTheVersionsOwnLinks) {
  WorkingCopy templ;
  // Every version changes a.txt and adds its own f<v>.txt, so no two versions hold the same files.
  for (int v = 1; v <= 4; ++v) {
    templ.Write("a.txt", std::to_string(v) + "\n");
    templ.Write("f" + std::to_string(v) + ".txt", "f\n");
    templ.CommitAll("version " + std::to_string(v));
  }
  struct Case {
    const char* what;
    std::function<void(const WorkingCopy&)> damage;
    const char* history;  // History.txt after the repair
    const char* note;     // what it could not mend, on standard error
  };
  const Case cases[] = {
      {"lines lost", [](const WorkingCopy& wc) { wc.Write(".Pelto/History.txt", "1.dat\r\n"); },
       "1.dat\r\n2.dat\r\n3.dat\r\n4.dat\r\n", ""},
      {"History.txt a folder",
       [](const WorkingCopy& wc) {
         // A folder in History.txt's place must still be replaced by a rebuilt list.
         wc.Remove(".Pelto/History.txt");
         platform::CreateDirectories(wc / ".Pelto/History.txt");
       },
       "1.dat\r\n2.dat\r\n3.dat\r\n4.dat\r\n", ""},
      {"a version gone", [](const WorkingCopy& wc) { wc.Remove(".Pelto/Objects/2.dat"); },
       "1.dat\r\n3.dat\r\n4.dat\r\n",
       "warning: version 2 is gone: what later versions inherit from it is lost\n"},
      {"a container of another version",
       [](const WorkingCopy& wc) {
         // 9.dat is a byte copy of version 2's file. Repair goes by the version the file holds,
         // not by its name, so it lists 2.dat once and leaves 9.dat out with a warning.
         wc.Write(".Pelto/Objects/9.dat", wc.Read(".Pelto/Objects/2.dat"));
         wc.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n9.dat\r\n");
       },
       "1.dat\r\n2.dat\r\n3.dat\r\n4.dat\r\n",
       "warning: .Pelto/Objects/9.dat holds version 2: left out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingCopy wc;
    // "/." copies the template's contents, .Pelto included, so each case starts from the same four
    // versions.
    ASSERT_EQ(test::RunProcess({"cp", "-a", templ.Path() + "/.", wc.Path()}).ExitCode, 0);
    c.damage(wc);
    const auto r = wc.Ok({"repair"});
    EXPECT_EQ(r.Err, c.note);
    EXPECT_EQ(wc.Read(".Pelto/History.txt"), c.history);
    // Every case keeps the replaced file, even when it was a folder or only short of lines.
    EXPECT_TRUE(wc.Exists(".Pelto/History-damaged.txt"));
    // Nothing is refused any more.
    wc.Write("g.txt", "g\n");
    wc.Ok({"add", "g.txt"});
    wc.Ok({"commit", "-m", "after the repair"});
    // The repository is required to pass verify only in the cases where repair reported nothing it
    // could not mend.
    if (std::string(c.note).empty()) {
      const TVerifyReport report = VerifyRepository(wc.Path());
      EXPECT_TRUE(report.Healthy()) << report.Problems.front();
    }
  }
}

}  // namespace
}  // namespace pelto
