// import-git and export-git end to end: a git history brought in and taken
// out again into a new git repository keeps every commit's tree, author,
// e-mail, date and message, on a generated history and on this project's
// own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "engine/uPeltoVerify.h"
#include "platform/Files.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"
#include "workspace/GitHistory.h"

namespace pelto {
namespace {

using test::TempDir;

// git with no settings but these: the tests' repositories are the same
// wherever they run.
test::ProcessResult Git(const std::string& dir, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {},
                        const std::string& input = {}) {
  // "git -C dir" makes each command act as if started in dir, so no caller has to change the test
  // process's own working directory.
  std::vector<std::string> argv = {"git", "-C", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  // With no system or global configuration and fixed names and e-mails, every author and committer
  // line depends only on what the call passes. Entries of env replace these one by one.
  std::map<std::string, std::string> vars = {{"GIT_CONFIG_NOSYSTEM", "1"},
                                             {"GIT_CONFIG_GLOBAL", "/dev/null"},
                                             {"GIT_AUTHOR_NAME", "Ann Author"},
                                             {"GIT_AUTHOR_EMAIL", "ann@example.org"},
                                             {"GIT_COMMITTER_NAME", "Carl Committer"},
                                             {"GIT_COMMITTER_EMAIL", "carl@example.org"}};
  // Later keys win: a caller's GIT_AUTHOR_NAME replaces "Ann Author" for that one run only.
  for (const auto& [k, v] : env) vars[k] = v;
  auto r = test::RunProcess(argv, input, vars);
  // A failing git call is recorded as a test failure but does not stop the test; the result is
  // returned either way.
  EXPECT_EQ(r.ExitCode, 0) << "git " << (args.empty() ? "" : args[0]) << ": " << r.Err;
  return r;
}

// Splits at '\n' only, so a '\r' stays in its line. A last line without a line end still counts,
// and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A generated history: renames (one with a change, one of letter case
// only), deletions, a binary, empty files, names with spaces and non-ASCII
// names, an executable, a symbolic link, a submodule, a merge, messages
// with and without a line end, authors who are not the committers.
void MakeHistory(const TempDir& g) {
  const std::string dir = g.Path();
  Git(dir, {"init", "-q", "-b", "main"});
  int day = 0;
  // Each call moves one day on: day 1 gives the author date "@1600086400 +0200", and the committer
  // date is 77 seconds later in zone -0500. Author and committer therefore differ in time, zone
  // and name.
  auto commit = [&](const std::string& message, const std::string& author = "Ann Author",
                    bool addAll = true) {
    ++day;
    const std::string date = "@" + std::to_string(1600000000 + day * 86400) + " +0200";
    if (addAll) Git(dir, {"add", "-A"});
    // "-F -" reads the message from stdin and --cleanup=verbatim keeps it byte for byte, CR LF
    // lines and a missing last line end included, which History compares later; --allow-empty lets
    // a commit without changes through.
    Git(dir, {"commit", "-q", "--allow-empty", "--cleanup=verbatim", "-F", "-"},
        {{"GIT_AUTHOR_DATE", date},
         {"GIT_COMMITTER_DATE", "@" + std::to_string(1600000000 + day * 86400 + 77) + " -0500"},
         {"GIT_AUTHOR_NAME", author}},
        message);
  };
  g.Write("a.txt", "alpha\nbeta\ngamma\ndelta\n");
  g.Write("with space.txt", "one two three four five six seven\n");
  g.Write("\xc3\xa4\xc3\xb6 \xc3\xbc.txt", "umlauts\n");
  g.Write("empty", "");
  // The explicit length of 12 is needed because the literal holds NUL bytes, and a string built
  // from a plain char pointer would end at the first of them; the later version is 13 bytes with
  // the '!'.
  g.Write("bin.dat", std::string("\0\1\2\xff\r\n\0binary", 12));
  g.Write("dir/sub/deep.txt", "deep\n");
  g.Write("run.sh", "#!/bin/sh\necho hi\n");
  // The executable gets mode 100755, which History still keeps because it keeps every mode
  // starting with 100.
  ASSERT_EQ(test::RunProcess({"chmod", "+x", g / "run.sh"}).ExitCode, 0);
  commit("First\n", "J\xc3\xb6rg \xc3\x9c");
  Git(dir, {"mv", "a.txt", "renamed.txt"});
  g.Write("bin.dat", std::string("\0\1\2\xfe\r\n\0binary!", 13));
  g.Remove("empty");
  commit("Rename, change a binary, delete an empty file\n");
  Git(dir, {"mv", "with space.txt", "dir/moved space.txt"});
  g.Write("dir/moved space.txt", "one two three four five six seven\neight\n");
  // The link gets mode 120000: History leaves it out, and the import is expected to skip it.
  ASSERT_EQ(test::RunProcess({"ln", "-s", "renamed.txt", g / "link"}).ExitCode, 0);
  commit("A rename with a change, and a link\n\nwith a body\r\nof CR LF lines\n");
  Git(dir, {"checkout", "-q", "-b", "side"});
  g.Write("side.txt", "from the side\n");
  commit("Side\n");
  Git(dir, {"checkout", "-q", "main"});
  g.Write("main.txt", "on main\n");
  commit("Main\n");
  // The merge makes its own commit, so it takes its dates here. It lies on main's first-parent
  // line but "Side" does not, so History of main counts 7 commits: First, Rename, the rename with
  // a change, Main, the merge, the letter-case rename and the submodule.
  Git(dir, {"merge", "-q", "--no-ff", "-m", "Merge side", "side"},
      {{"GIT_AUTHOR_DATE", "@1600900000 +0000"}, {"GIT_COMMITTER_DATE", "@1600900000 +0000"}});
  Git(dir, {"mv", "renamed.txt", "Renamed.txt"});
  commit("Only the letter case, and no line end");
  // HEAD is read before the next commit so that the submodule entry points at a commit that
  // exists.
  const std::string head = Lines(Git(dir, {"rev-parse", "HEAD"}).Out)[0];
  g.Remove("dir/sub");
  g.Write("empty", "");
  Git(dir, {"add", "-A"});
  // update-index puts a gitlink (mode 160000) called "module" straight into the index; nothing is
  // written for it on disk.
  Git(dir, {"update-index", "--add", "--cacheinfo", "160000," + head + ",module"});
  // addAll is false so the index built by hand above is committed as it stands.
  commit("A submodule; a folder goes, an empty file comes back\n", "Ann Author", false);
}

// One commit cut down to what the round trip must keep.
struct Commit {
  std::string Tree;  // "name blob" lines: files only, modes left out
  std::string Author, Message;
};

// The first-parent history of `ref`, oldest first: each commit's files (the
// links and submodules a version cannot hold left out), author line without
// its zone, and message as git stores it.
std::vector<Commit> History(const std::string& dir, const std::string& ref) {
  std::vector<Commit> commits;
  for (const std::string& sha :
       Lines(Git(dir, {"rev-list", "--first-parent", "--reverse", ref}).Out)) {
    Commit c;
    // With -z each entry ends in NUL instead of a line end, so names with spaces or non-ASCII
    // bytes come through unquoted. These trees hold no '\n', so Lines yields one line, which the
    // loop below splits at each NUL.
    for (const std::string& line : Lines(Git(dir, {"ls-tree", "-r", "-z", sha}).Out)) {
      std::istringstream entries(line);
      for (std::string e; std::getline(entries, e, '\0');) {
        // An entry reads "<mode> blob <sha>\t<name>". Only modes starting with 100 are kept, which
        // covers plain and executable files.
        if (!e.starts_with("100")) continue;  // 120000 links, 160000 submodules
        // Everything after the first space is kept, so the comparison covers content and path but
        // not the mode.
        c.Tree += e.substr(e.find(' ') + 1) + "\n";
      }
    }
    // A raw commit object is its header lines, one blank line, then the message exactly as stored.
    const std::string raw = Git(dir, {"cat-file", "commit", sha}).Out;
    for (const std::string& line : Lines(raw.substr(0, raw.find("\n\n"))))
      if (line.starts_with("author ")) c.Author = line.substr(0, line.rfind(' '));
    c.Message = raw.substr(raw.find("\n\n") + 2);
    commits.push_back(c);
  }
  return commits;
}

// Exports the working copy into a new git repository; its history of `branch`.
std::vector<Commit> ExportedHistory(const std::string& wc, const TempDir& target) {
  // fast-import reads export-git's stream from stdin into the empty repository. The history is
  // then read from main, so the stream must create that branch.
  Git(target.Path(), {"init", "-q"});
  const auto stream = test::RunCliIn(wc, {"export-git"});
  EXPECT_EQ(stream.Code, 0) << stream.Err;
  Git(target.Path(), {"fast-import", "--quiet"}, {}, stream.Out);
  return History(target.Path(), "main");
}

void ExpectSameHistory(const std::vector<Commit>& exported, const std::vector<Commit>& original) {
  // ASSERT stops at a count mismatch, so the indexing below stays in range.
  ASSERT_EQ(exported.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    // Each failure names its commit, counted from 1 with the oldest first.
    SCOPED_TRACE("commit " + std::to_string(i + 1));
    EXPECT_EQ(exported[i].Tree, original[i].Tree);
    EXPECT_EQ(exported[i].Author, original[i].Author);
    EXPECT_EQ(exported[i].Message, original[i].Message);
  }
}

TEST(CliGit, AGeneratedHistoryComesInAndGoesOutWithEveryTreeAuthorDateAndMessage) {
  TempDir g;
  MakeHistory(g);
  test::WorkingCopy wc;
  const auto imported = test::RunCliIn(wc.Path(), {"import-git", g.Path()});
  ASSERT_EQ(imported.Code, 0) << imported.Err;
  // 7 is the first-parent count. The last tree holds 8 files: Renamed.txt, dir/moved space.txt,
  // the umlaut file, empty, bin.dat, run.sh, side.txt and main.txt; the link and the submodule are
  // skipped.
  EXPECT_EQ(imported.Out,
            "Imported 7 commits of HEAD from " + g.Path() +
                " as versions 1 to 7; 8 files written into the working copy.\n"
                "Skipped 1 symbolic link and 1 submodule: a version holds neither.\n");
  EXPECT_EQ(imported.Err, "");

  // The working copy is the last commit's tree, and clean.
  EXPECT_EQ(wc.Status(), test::Lines{});
  EXPECT_EQ(wc.Read("bin.dat"), std::string("\0\1\2\xfe\r\n\0binary!", 13));
  EXPECT_EQ(wc.Read("empty"), "");
  EXPECT_EQ(wc.Read("\xc3\xa4\xc3\xb6 \xc3\xbc.txt"), "umlauts\n");
  // dir/sub went in the last commit, and the link is never written.
  EXPECT_FALSE(wc.Exists("dir/sub"));
  EXPECT_FALSE(wc.Exists("link"));
  EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());

  // Renames are renames, so that history follows the file.
  const std::string second = wc.Ok({"show", "2", "--raw"}).Out;
  // Version 2 must record a rename, not a deletion plus an addition.
  EXPECT_NE(second.find("renamed.txt  (renamed from \"a.txt\")"), std::string::npos) << second;
  const std::string third = wc.Ok({"show", "3", "--raw"}).Out;
  EXPECT_NE(third.find("dir/moved space.txt  (renamed from \"with space.txt\")"), std::string::npos)
      << third;

  TempDir out;
  // The exported repository is compared with the original's first-parent history of main.
  ExpectSameHistory(ExportedHistory(wc.Path(), out), History(g.Path(), "main"));

  // One repository takes one history.
  EXPECT_NE(wc.Fails({"import-git", g.Path()}).find("holds versions or staged changes already"),
            std::string::npos);
}

TEST(CliGit, ThisProjectsOwnHistoryGoesThroughUnchanged) {
  TempDir scratch;
  const std::string own = scratch / "own";
  // Skipped when the sources have no git history to read.
  if (test::RunProcess({"git", "-C", PELTO_SOURCE_DIR, "rev-parse", "HEAD"}).ExitCode != 0)
    GTEST_SKIP() << "the sources are not a git repository";
  // --no-local copies through git's own transport rather than linking object files, and
  // --no-checkout leaves nothing but .git in the clone.
  ASSERT_EQ(
      test::RunProcess({"git", "clone", "-q", "--no-local", "--no-checkout", PELTO_SOURCE_DIR, own})
          .ExitCode,
      0);
  // A bounded part of it: the oldest commits.
  constexpr int kCommits = 40;
  std::vector<Commit> original = History(own, "HEAD");
  // History lists the oldest first, so cutting it to 40 keeps the commits that --limit 40 must
  // import for the comparison to hold.
  if (original.size() > kCommits) original.resize(kCommits);

  // Into the clone itself (nothing checked out): git's folder joins the
  // ignore list, and the working copy is clean.
  const auto imported =
      test::RunCliIn(own, {"import-git", "--limit", std::to_string(kCommits), "."});
  ASSERT_EQ(imported.Code, 0) << imported.Err;
  // The import runs inside the clone, so .git has to be ignored; otherwise it would show in the
  // status checked below.
  EXPECT_NE(imported.Out.find("Added .git to the ignore list."), std::string::npos);
  EXPECT_TRUE(VerifyRepository(own).Healthy());
  EXPECT_EQ(test::RunCliIn(own, {"status", "--porcelain"}).Out, "");
  TempDir out;
  ExpectSameHistory(ExportedHistory(own, out), original);
}

TEST(CliGit, ExportSinceAVersionContinuesAnEarlierExport) {
  TempDir g;
  MakeHistory(g);
  test::WorkingCopy wc;
  // Only versions 1 to 3 are imported, and the first export writes exactly those into out.
  wc.Ok({"import-git", "--limit", "3", g.Path()});
  TempDir out;
  ExportedHistory(wc.Path(), out);
  wc.Write("renamed.txt", "changed after the import\n");
  wc.Ok({"mv", "bin.dat", "moved.dat"});
  wc.CommitAll("Made in Pelto");
  wc.Write("new.txt", "new\n");
  wc.CommitAll("And another");
  // --since 3 continues after version 3, so the stream holds only versions 4 and 5. Added to out's
  // main, they give 3 + 2 = 5 commits.
  const auto more = test::RunCliIn(wc.Path(), {"export-git", "--since", "3"});
  ASSERT_EQ(more.Code, 0) << more.Err;
  Git(out.Path(), {"fast-import", "--quiet"}, {}, more.Out);
  const std::vector<Commit> all = History(out.Path(), "main");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2].Tree, History(g.Path(), "main")[2].Tree);
  // -f makes the checked-out files match main's last commit whatever is on disk in out.
  Git(out.Path(), {"checkout", "-q", "-f", "main"});
  for (const char* name : {"renamed.txt", "moved.dat", "new.txt", "dir/moved space.txt"})
    EXPECT_EQ(platform::ReadFile(out / name), wc.Read(name)) << name;
  // The rename of bin.dat must arrive as its removal from the exported tree.
  EXPECT_FALSE(platform::PathExists(out / "bin.dat"));
}

TEST(CliGit, ACancelledImportKeepsTheVersionsSoFarWithTheirFiles) {
  TempDir g;
  MakeHistory(g);
  test::WorkingCopy wc;
  TCancelToken cancel;
  // The callback cancels the token when FilesDone reaches 4. The report must then show 4 of the 7
  // commits imported.
  TProgress progress(
      [&](const TProgressCounts& c) {
        if (c.FilesDone == 4) cancel.Cancel();
      },
      &cancel);
  TGitImportRequest request;
  request.Repository = g.Path();
  const TGitImportReport report = ImportGit(wc.Path(), request, progress);
  EXPECT_TRUE(report.Cancelled);
  EXPECT_EQ(report.Imported, 4);
  EXPECT_EQ(report.Commits, 7);
  EXPECT_TRUE(VerifyRepository(wc.Path()).Healthy());
  EXPECT_EQ(wc.Status(), test::Lines{});
  // The working copy holds version 4, the commit before the merge.
  EXPECT_TRUE(wc.Exists("main.txt"));
  EXPECT_FALSE(wc.Exists("side.txt"));
}

TEST(CliGit, AnImportStoppedAtAnyWriteLeavesAVerifiedRepository) {
  TempDir g;
  MakeHistory(g);
  TempDir scratch;
  const std::string wc = scratch / "wc";
  // PELTO_FAULT "crash:n" ends the run at its n-th write with status 86. Each round starts from an
  // empty folder, and the loop ends at the first n the run survives, so every write point is
  // tried.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at write " + std::to_string(n));
    platform::RemoveTree(wc);
    platform::CreateDirectories(wc);
    const auto r = test::RunCli({"-C", wc, "import-git", "--limit", "3", g.Path()}, {},
                                {{"PELTO_FAULT", "crash:" + std::to_string(n)}});
    if (r.Code == 0) break;
    ASSERT_EQ(r.Code, 86) << r.Err;
    const TVerifyReport report = VerifyRepository(wc);
    EXPECT_TRUE(report.Healthy()) << report.Problems.front();
    // A stop at any write leaves either no version or all three, never a partial history.
    EXPECT_TRUE(report.Versions == 0 || report.Versions == 3) << report.Versions;
    // Bounds the loop at 59 interrupted runs.
    ASSERT_LT(n, 60);
  }
}

TEST(CliGit, WhatCannotBeImported) {
  TempDir g;
  MakeHistory(g);
  test::WorkingCopy wc;
  EXPECT_NE(wc.Fails({"import-git", wc / "nothing"}).find("is not a git repository"),
            std::string::npos);
  EXPECT_NE(wc.Fails({"import-git", "--branch", "nowhere", g.Path()})
                .find("with a branch or commit 'nowhere'"),
            std::string::npos);
  // Neither failed import leaves a .Pelto folder behind.
  EXPECT_FALSE(wc.Exists(".Pelto"));
  // Inside another working copy.
  wc.Write("a.txt", "a\n");
  wc.CommitAll("first");
  platform::CreateDirectories(wc / "inner");
  // After the commit, wc is a working copy, so an import started in its subfolder "inner" is
  // refused.
  EXPECT_NE(
      test::RunCliIn(wc / "inner", {"import-git", g.Path()}).Err.find("is inside the working copy"),
      std::string::npos);
}

TEST(CliGit, AFileWhoseWayLeadsThroughALinkIsLeftOutOfTheWorkingCopy) {
  TempDir g, outside;
  Git(g.Path(), {"init", "-q", "-b", "main"});
  platform::CreateDirectories(g / "sub");
  platform::WriteFileAtomic(g / "sub/inner.txt", "inner\n");
  platform::WriteFileAtomic(g / "top.txt", "top\n");
  Git(g.Path(), {"add", "-A"});
  Git(g.Path(), {"commit", "-q", "-m", "first"});
  test::WorkingCopy wc;
  // sub in the working copy is a link to a folder outside it. The import must not write
  // sub/inner.txt through it, yet still succeed and write top.txt.
  ASSERT_EQ(::symlink(outside.Path().c_str(), (wc / "sub").c_str()), 0);
  const auto imported = test::RunCliIn(wc.Path(), {"import-git", g.Path()});
  EXPECT_EQ(imported.Code, 0) << imported.Err;
  EXPECT_NE(imported.Err.find("left as it was, it differs from the last version: sub/inner.txt"),
            std::string::npos)
      << imported.Err;
  EXPECT_FALSE(platform::PathExists(outside / "inner.txt"));
  EXPECT_EQ(platform::ReadFile(wc / "top.txt"), "top\n");
}

}  // namespace
}  // namespace pelto
