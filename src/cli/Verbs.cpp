#include "cli/Verbs.h"

namespace pelto::cli {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"status", "status [--amend] [--porcelain]", "show the unstaged and staged changes",
       "Scans the working copy against the staged snapshot and the last commit.\n"
       "--amend       compare as for changing the last commit\n"
       "--porcelain   one line per row, fields separated by TAB: the list (unstaged or\n"
       "              staged), the status name, the file name and, for a rename pair,\n"
       "              the name of the other side",
       RunStatus},
      {"diff", "diff NAME [--staged] [--side-by-side [--width N] | --tool]",
       "show the change of one file",
       "Shows the change that the status lists hold for NAME (the unstaged row, or the\n"
       "staged one with --staged): unchanged lines, '-' lines and '+' lines with the new\n"
       "file's line numbers. --side-by-side shows both versions in two columns, changed\n"
       "lines compared character by character (colours on a terminal, [-removed-] and\n"
       "{+added+} otherwise); --width sets the total width (default: $COLUMNS or 160).\n"
       "--tool starts the comparison program chosen in the options with both versions\n"
       "(the internal one shows the side-by-side view).",
       RunDiff},
      {"rebuild-cache", "rebuild-cache", "rebuild the status cache (Cache.dat)",
       "Copies the newest version with every content into .Pelto/Cache.dat; repairs a\n"
       "damaged or outdated cache.",
       RunRebuildCache},
      {"add", "add NAME... | add -A", "stage changes",
       "Stages the unstaged changes of the named files (a folder names every change\n"
       "below it; either side of a rename stages the pair), or all of them with -A.",
       RunAdd},
      {"reset", "reset NAME... | reset -A", "unstage changes",
       "Moves staged changes back to the unstaged list; the working files stay as they are.",
       RunReset},
      {"revert", "revert [--yes] NAME...", "throw away unstaged changes",
       "Writes the staged or committed content back over the named working files, after\n"
       "asking; --yes does not ask. A pending rename is undone: the file moves back.",
       RunRevert},
      {"ignore", "ignore NAME...", "add exact paths to the ignore list",
       "Adds each NAME (relative to the working-copy root) to .Pelto/Ignore.txt.", RunIgnore},
      {"commit",
       "commit -m COMMENT [--author NAME] [--email ADDR]\n"
       "       pelto-cli [-C DIR] commit --amend -m COMMENT [NAME... | -A]",
       "commit the staged changes, or change the last commit",
       "Commits what is staged as the next version. The author and e-mail come from\n"
       "--author/--email, else from Options.json, else the defaults.\n"
       "--amend rewrites the newest version instead, with the named unstaged changes\n"
       "(or all with -A) staged on top of it.",
       RunCommit},
      {"mv", "mv OLD NEW", "rename a committed file or folder",
       "Moves the file or folder on disk and records the rename, so that the file keeps\n"
       "its history under the new name.",
       RunMove},
      {"log", "log", "list the committed versions, newest first",
       "Shows each version's number, date (local time), author, e-mail and comment.", RunLog},
      {"show", "show VERSION [--all]", "list the records of a version",
       "Lists the records that VERSION changed, or every record with --all: digest,\n"
       "revision, link version, change kind, name and rename or delete marks.",
       RunShow},
      {"cat", "cat VERSION NAME", "write a stored file to standard output",
       "Writes the content of NAME as VERSION holds it, byte for byte. NAME is relative\n"
       "to the working-copy root, with '/' or '\\' between folders.",
       RunCat},
      {"verify", "verify", "check the repository for damage",
       "Reads every file of .Pelto and checks: each container's layout and the digest of\n"
       "every content it holds; each inherited record against the version that holds its\n"
       "content; the PrevVersion/NextVersion chain; History.txt against the containers;\n"
       "renamed pairs and record names; Index.dat; Cache.dat against the version it\n"
       "copies; the pending renames of Rename.txt. Prints one line per problem, naming\n"
       "the file it was found in, and exits with 0 only when there is none. Changes\n"
       "nothing.",
       RunVerify},
  };
  return verbs;
}

}  // namespace pelto::cli
