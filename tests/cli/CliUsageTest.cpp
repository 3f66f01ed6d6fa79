// How pelto-cli answers wrong use: exit status 2 for a command line it
// cannot take, 1 for a failure, and one line saying why; help, version and
// the bash completion.

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

// Replaces every occurrence and resumes the search after the inserted text, so a replacement that
// contains `what` cannot loop; for example, Replace("{dir}/sub", "{dir}", "/t") gives "/t/sub".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t p = text.find(what); p != std::string::npos;
       p = text.find(what, p + with.size()))
    text.replace(p, what.size(), with);
  return text;
}

// With no newline, find gives npos, so the whole text is returned; empty text stays empty.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

struct Case {
  std::vector<std::string> args;
  int code;
  // A whole first line compared exactly; after a usage error it carries the verb's help pointer
  // too.
  std::string line;  // the first line of standard error; {dir} is the folder
};

// Runs every case in `dir` and compares its exit code and the first line of standard error. A
// failing case with arguments must also print nothing on standard output; the bare call with no
// arguments is exempt from that check.
void Check(const std::string& dir, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string what;
    // Joins the arguments with a trailing space, only to label failures.
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const auto r = test::RunCliIn(dir, c.args);
    EXPECT_EQ(r.Code, c.code) << r.Err;
    // {dir} is filled in here, so expectations hold whatever temporary folder the working copy is
    // in.
    EXPECT_EQ(FirstLine(r.Err), Replace(c.line, "{dir}", dir));
    if (c.code != 0 && !c.args.empty()) {
      EXPECT_EQ(r.Out, "");
    }
  }
}

// The fixture is chosen for the cases. a.txt has an unstaged change, so "reset a.txt" finds no
// staged change. sub/f.txt is unchanged, so "diff sub" finds nothing. Since nothing is staged, a
// bare commit fails with 1.
TEST(CliUsage, WrongUseInAWorkingCopy) {
  test::WorkingCopy wc;
  wc.Write("a.txt", "a\n");
  wc.Write("sub/f.txt", "f\n");
  wc.CommitAll("base");
  wc.Write("a.txt", "changed\n");
  // Usage errors about one verb end with a pointer to that verb's help; each case appends the verb
  // and "')", e.g. see + "add')" gives " (see 'pelto-cli help add')".
  const std::string see = " (see 'pelto-cli help ";
  Check(
      wc.Path(),
      {
          {{}, 2, "usage: pelto-cli [-C DIR] [--color=WHEN] [--no-pager] VERB [ARGS...]"},
          {{"stauts"},
           2,
           "pelto-cli: unknown verb 'stauts' (did you mean 'status'?); 'pelto-cli help' lists "
           "them"},
          {{"frobnicate"}, 2, "pelto-cli: unknown verb 'frobnicate'; 'pelto-cli help' lists them"},
          // git's words for what pelto-cli names otherwise
          {{"restore", "a.txt"},
           2,
           "pelto-cli: unknown verb 'restore' (did you mean 'revert'?); 'pelto-cli help' lists "
           "them"},
          {{"checkout", "a.txt"},
           2,
           "pelto-cli: unknown verb 'checkout' (did you mean 'revert'?); 'pelto-cli help' lists "
           "them"},
          {{"blame", "a.txt"},
           2,
           "pelto-cli: unknown verb 'blame' (did you mean 'annotate'?); 'pelto-cli help' lists "
           "them"},
          {{"remove", "a.txt"},
           2,
           "pelto-cli: unknown verb 'remove' (did you mean 'rm'?); 'pelto-cli help' lists them"},
          {{"help", "comit"},
           2,
           "pelto-cli: unknown verb 'comit' (did you mean 'commit'?); 'pelto-cli help' lists "
           "them"},
          {{"--colour", "status"},
           2,
           "pelto-cli: unknown option --colour (did you mean '--color'?)"},
          {{"--color=maybe", "status"},
           2,
           "pelto-cli: --color takes always, never or auto, not 'maybe'"},
          {{"status", "--porcelian"},
           2,
           "pelto-cli: unknown option --porcelian (did you mean '--porcelain'?)" + see +
               "status')"},
          {{"add"}, 2, "pelto-cli: name the files, or give -A for all" + see + "add')"},
          {{"add", "-A", "a.txt"},
           2,
           "pelto-cli: give either -A or names, not both" + see + "add')"},
          {{"add", "../elsewhere.txt"},
           2,
           "pelto-cli: '../elsewhere.txt' is outside the working copy {dir}/" + see + "add')"},
          {{"add", "nothing.txt"},
           1,
           "pelto-cli: 'nothing.txt' is no file or folder: nothing to stage"},
          {{"reset", "a.txt"}, 1, "pelto-cli: 'a.txt' has no staged change"},
          {{"add", "-p", "-A"}, 2, "pelto-cli: give either -p or -A, not both" + see + "add')"},
          {{"reset", "--patch", "-A"},
           2,
           "pelto-cli: give either -p or -A, not both" + see + "reset')"},
          {{"reset", "-p", "a.txt"}, 1, "pelto-cli: 'a.txt' has no staged change"},
          {{"revert", "-p", "--yes", "a.txt"},
           2,
           "pelto-cli: give either -p or --yes, not both" + see + "revert')"},
          {{"revert", "a.txt"},
           2,
           "pelto-cli: revert asks before it writes: run it on a terminal or give --yes" + see +
               "revert')"},
          {{"commit"}, 1, "pelto-cli: No files for commit."},
          {{"commit", "-m", " "},
           2,
           "pelto-cli: the comment is empty: give one with -m, or --allow-empty-message" + see +
               "commit')"},
          {{"commit", "-m", "x", "a.txt"},
           2,
           "pelto-cli: stage with 'add' first (or give -a for every change); names go with "
           "--amend" +
               see + "commit')"},
          {{"commit", "-m", "x"}, 1, "pelto-cli: No files for commit."},
          {{"mv", "a.txt"}, 2, "pelto-cli: mv needs OLD and NEW" + see + "mv')"},
          {{"mv", "nothing", "x"},
           1,
           "pelto-cli: 'nothing' is neither a committed file nor a folder"},
          {{"diff", "--tool"}, 2, "pelto-cli: diff --tool needs one NAME" + see + "diff')"},
          {{"diff", "-U", "x"}, 2, "pelto-cli: -U needs a number, not 'x'" + see + "diff')"},
          {{"diff", "sub"}, 1, "pelto-cli: 'sub' has no unstaged change"},
          {{"cat", "1"}, 2, "pelto-cli: cat needs VERSION and NAME" + see + "cat')"},
          {{"cat", "1", "sub"}, 1, "pelto-cli: File 'sub' not found in version 1"},
          {{"diff", "1", "2", "3"},
           2,
           "pelto-cli: '3' is neither a version nor a file or folder: versions are numbers "
           "('pelto-cli log --oneline' lists them), and a name that is not there goes after "
           "'--'" +
               see + "diff')"},
          {{"show", "--stat", "--raw"},
           2,
           "pelto-cli: give one of -p, --stat, --name-status and --raw" + see + "show')"},
          {{"log", "-p", "--stat"},
           2,
           "pelto-cli: give one of -p, --stat and --name-status" + see + "log')"},
          {{"annotate", "sub"}, 1, "pelto-cli: File 'sub' not found in version 1"},
          {{"annotate", "a.txt", "x"},
           2,
           "pelto-cli: invalid version number 'x'" + see + "annotate')"},
          {{"rm"}, 2, "pelto-cli: name the files to remove" + see + "rm')"},
          {{"rm", "nothing.txt"}, 1, "pelto-cli: 'nothing.txt' is not a file of the last commit"},
          {{"unignore"},
           2,
           "pelto-cli: name the patterns or files to stop ignoring" + see + "unignore')"},
          {{"unignore", "a.txt"}, 1, "pelto-cli: 'a.txt' is not in the ignore list"},
          {{"mv", "--after", "a.txt", "b.txt"},
           1,
           "pelto-cli: 'b.txt' is not there: only a file moved already can be recorded so"},
          {{"status", "-s", "-z"},
           2,
           "pelto-cli: give either --porcelain or -s, not both" + see + "status')"},
          {{"config", "UserNmae"},
           2,
           "pelto-cli: unknown option 'UserNmae' (did you mean 'UserName'?); the options are "
           "UserName, EMail, ComparerType, ComparerFileName and ComparerParams" +
               see + "config')"},
          {{"config", "ComparerType", "9"},
           2,
           "pelto-cli: ComparerType takes 0 (Internal), 1 (User Defined), 2 (Araxis Merge), 3 "
           "(Beyond Compare 3), 4 (Beyond Compare 4), 5 (Beyond Compare Light), not '9'" +
               see + "config')"},
          {{"init", "sub"},
           1,
           "pelto-cli: '{dir}/sub/' is inside the working copy '{dir}/' already"},
          {{"shelve", "lsit"},
           2,
           "pelto-cli: unknown shelve command 'lsit' (did you mean 'list'?)" + see + "shelve')"},
          {{"shelve", "apply"},
           2,
           "pelto-cli: shelve apply needs the number of one shelf ('pelto-cli shelve list' shows "
           "them)" +
               see + "shelve')"},
          {{"shelve", "drop", "x"},
           2,
           "pelto-cli: 'x' is not the number of a shelf" + see + "shelve')"},
          {{"shelve", "list", "-m", "x"},
           2,
           "pelto-cli: -m and --include-new go with a new shelf: pelto-cli shelve [-m COMMENT]" +
               see + "shelve')"},
          {{"shelve", "--force"},
           2,
           "pelto-cli: --force goes with apply and pop" + see + "shelve')"},
          {{"shelve", "show", "3"}, 1, "pelto-cli: Shelf 3 not found"},
          {{"shelve", "pop"}, 1, "pelto-cli: There is no shelf to pop"},
          {{"import-git"},
           2,
           "pelto-cli: import-git needs the git repository to read: import-git GIT_REPO" + see +
               "import-git')"},
          {{"import-git", "--limit", "0", "x"},
           2,
           "pelto-cli: --limit needs a number above 0" + see + "import-git')"},
          {{"import-git", "x"},
           1,
           "pelto-cli: The repository in '{dir}/' holds versions or staged changes already; a "
           "git history is imported into a folder without one"},
          {{"export-git", "--since", "0"},
           2,
           "pelto-cli: invalid version number '0'" + see + "export-git')"},
          {{"export-git", "--since", "9"}, 1, "pelto-cli: Version 9 not found"},
      });
  // -C must name a folder.
  const auto r = test::RunCli({"-C", wc / "missing", "status"});
  // A missing -C folder is a failure (1), not a usage error. The whole of standard error is
  // compared, trailing newline included, so nothing else may be printed.
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "pelto-cli: cannot use -C '" + wc / "missing" + "': no such folder\n");
}

// Each verb listed needs an existing repository. In a plain folder every one of them exits 1 with
// the same message, with the folder's path in it.
TEST(CliUsage, VerbsThatReadARepositorySayThereIsNone) {
  test::TempDir dir;
  dir.Write("a.txt", "a\n");
  const std::string none =
      "pelto-cli: no Pelto repository in {dir} or any folder above it ('pelto-cli init' starts "
      "one)";
  std::vector<Case> cases;
  // Every verb gets the same expected code and line, so one list of argument vectors suffices.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"log"},
           {"show"},
           {"cat", "1", "a.txt"},
           {"annotate", "a.txt"},
           {"rm", "a.txt"},
           {"unignore", "a.txt"},
           {"verify"},
           {"repair"},
           {"diff", "--staged"},
           {"reset", "-A"},
           {"revert", "--yes", "a.txt"},
           {"mv", "a.txt", "b.txt"},
           {"commit", "-m", "x"},
           {"rebuild-cache"},
           {"root"},
           {"shelve"},
           {"shelve", "list"},
           {"export-git"},
       })
    cases.push_back({args, 1, none});
  Check(dir.Path(), cases);
  // None of these failing verbs may create the repository folder on the way.
  EXPECT_FALSE(dir.Exists(".Pelto"));
}

TEST(CliUsage, HelpVersionAndEveryVerbsUsage) {
  const auto version = test::RunCli({"--version"});
  EXPECT_EQ(version.Code, 0);
  // rfind with position 0 only matches at the start, so this is a starts-with test.
  EXPECT_EQ(version.Out.rfind("pelto-cli ", 0), 0u);
  const std::string list = test::RunCli({"help"}).Out;
  EXPECT_EQ(list, test::RunCli({"--help"}).Out);
  // Every verb must appear in the help list as an indented line of its own, "\n  NAME ". The
  // leading newline and trailing space stop a match inside another verb's name or text.
  for (const cli::Verb& v : cli::Verbs()) {
    SCOPED_TRACE(v.Name);
    EXPECT_NE(list.find(std::string("\n  ") + v.Name + " "), std::string::npos);
    // "help" is left out of the per-verb usage check.
    if (std::string(v.Name) == "help") continue;
    const auto help = test::RunCli({"help", v.Name});
    EXPECT_EQ(help.Code, 0);
    EXPECT_EQ(help.Out.rfind(std::string("usage: pelto-cli [-C DIR] ") + v.Name, 0), 0u);
    // "help VERB" and "VERB --help" must print the same text.
    EXPECT_EQ(help.Out, test::RunCli({v.Name, "--help"}).Out);
  }
}

// What the completion offers after the words typed so far.
std::string Complete(const std::string& words, int index) {
  // The completion script is expected next to the binary: the folder of PELTO_CLI plus
  // "/pelto-cli.bash", e.g. "/b/pelto-cli" gives "/b/pelto-cli.bash".
  const std::string script =
      std::string(PELTO_CLI).substr(0, std::string(PELTO_CLI).rfind('/')) + "/pelto-cli.bash";
  // bash runs without startup files, so only the sourced script defines _pelto_cli. `words` is
  // pasted into the COMP_WORDS array as shell text, so "''" makes an empty word. COMP_CWORD is the
  // index of the word being completed, and COMPREPLY is printed joined by spaces.
  const auto r = test::RunProcess({"bash", "--norc", "--noprofile", "-c",
                                   "source '" + script + "'; COMP_WORDS=(" + words +
                                       "); COMP_CWORD=" + std::to_string(index) +
                                       "; _pelto_cli; echo \"${COMPREPLY[*]}\""});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Only the first line is compared, so a trailing newline or later output does not matter.
  return FirstLine(r.Out);
}

// Word 0 is pelto-cli itself. The "-C /tmp re" case at index 3 shows that -C and its folder are
// skipped when finding the verb position. Candidates are expected in the order of cli::Verbs().
TEST(CliUsage, BashCompletionKnowsTheVerbsAndTheirOptions) {
  std::string verbs;
  for (const cli::Verb& v : cli::Verbs()) verbs += (verbs.empty() ? "" : " ") + std::string(v.Name);
  // An empty word offers every verb, in the order cli::Verbs() lists them.
  EXPECT_EQ(Complete("pelto-cli ''", 1), verbs);
  EXPECT_EQ(Complete("pelto-cli st", 1), "status");
  EXPECT_EQ(Complete("pelto-cli -C /tmp re", 3), "reset revert repair rebuild-cache");
  EXPECT_EQ(Complete("pelto-cli log --o", 2), "--oneline");
  EXPECT_EQ(Complete("pelto-cli add --p", 2), "--patch");
  // Past the verb, config completes its option names; "Comp" matches exactly the three Comparer
  // options.
  EXPECT_EQ(Complete("pelto-cli config Comp", 2), "ComparerType ComparerFileName ComparerParams");
  EXPECT_EQ(Complete("pelto-cli help di", 2), "diff");
  // After "shelve", the words offered are its subcommands; "p" matches only "pop".
  EXPECT_EQ(Complete("pelto-cli shelve p", 2), "pop");
  EXPECT_EQ(Complete("pelto-cli import-git --l", 2), "--limit");
}

}  // namespace
}  // namespace pelto
