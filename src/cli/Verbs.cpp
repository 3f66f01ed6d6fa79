/*
 * Holds the table of every verb pelto-cli knows. Each entry gives, in order, the verb's word, its
 * usage line, a one-line summary, the full help text and the function that runs it. The table is
 * built once, on the first call to Verbs, and every later call returns the same vector in the
 * order listed here. The help entry has no runner (nullptr), so code that runs a verb through the
 * table cannot call that entry.
 */
#include "cli/Verbs.h"

namespace pelto::cli {

const std::vector<Verb>& Verbs() {
  // A function-local static is initialised once, even when the first calls come from several
  // threads at once. Adjacent string literals join into one text per field, with lines broken by
  // hand with \n and no final line end. The usage and descriptions describe what the Run functions
  // do, so a change to a verb's options or output needs its text here changed with it.
  static const std::vector<Verb> verbs = {
      {"init", "init [FOLDER]", "start a repository here (or in FOLDER)",
       "Creates the repository folder .Pelto in FOLDER (default: the current one,\n"
       "created when missing). The first 'add' starts one too. Refused inside\n"
       "another working copy; a folder that has one already is left as it is.",
       RunInit},
      {"status", "status [--amend] [-s | --porcelain [-z]] [--verbose] [NAME...]",
       "show the unstaged and staged changes",
       "Scans the working copy against the staged snapshot and the last commit, and\n"
       "lists both: new, deleted, modified, 'modified after staging' (the working file\n"
       "differs from what is staged) and renamed files, a rename as one line 'old -> new'.\n"
       "NAMEs limit it to those files or folders (only they are read).\n"
       "Without a repository it says so and lists what 'add -A' would stage.\n"
       "What the scan skipped (symbolic links, pipes and devices, names the repository\n"
       "cannot store) is summed up in one line on standard error; --verbose lists it.\n"
       "The verbs that scan (add, reset, revert, commit --amend, diff) do the same.\n"
       "--amend       compare as for changing the last commit\n"
       "-s, --short   one line per file: a column for what is staged and one for what\n"
       "              changed since, as git writes them (M modified, A new, D deleted,\n"
       "              R renamed, ?? new and not staged), then the name ('old -> new')\n"
       "--porcelain   for scripts: one line per row, fields separated by TAB: the list\n"
       "              (unstaged or staged), the status name (lsNew ... lsRenamedModified),\n"
       "              the name relative to the root with '\\' and, for a rename pair,\n"
       "              the name of the other side\n"
       "-z            (implies --porcelain) every field followed by NUL instead of TAB or\n"
       "              the line end, with the fourth always there (empty when there is no\n"
       "              other side): for names holding TABs or line breaks",
       RunStatus},
      {"add", "add [--verbose] NAME... | add [--verbose] -A | add -p [NAME...]", "stage changes",
       "Stages the unstaged changes of the named files (a folder names every change\n"
       "below it, '.' the current folder; either side of a rename stages the pair), or\n"
       "all of them with -A. Starts the repository when there is none. A named file with\n"
       "nothing to stage is passed over with a note; a name that is no file or folder\n"
       "fails.\n"
       "-p, --patch   shows the changes (of the named files, or all) hunk by hunk and\n"
       "              asks which to stage, reading the answers from standard input:\n"
       "              y stage it, n do not, q quit, a this and the rest of the file,\n"
       "              d none of the rest of the file, s split the hunk, ? help.\n"
       "              What a file's answers take is staged before the next file is\n"
       "              shown; the staged file then also shows as modified after\n"
       "              staging. Binary, new, deleted and renamed files are asked\n"
       "              about whole.",
       RunAdd},
      {"reset", "reset [--verbose] NAME... | reset [--verbose] -A | reset -p [NAME...]",
       "unstage changes",
       "Moves staged changes back to the unstaged list; the working files stay as they are.\n"
       "-p, --patch   asks hunk by hunk which staged changes to unstage (as add -p)",
       RunReset},
      {"revert", "revert [--yes] [--verbose] NAME... | revert -p [NAME...]",
       "throw away unstaged changes",
       "Writes the staged or committed content back over the named working files, after\n"
       "asking; --yes does not ask. A pending rename is undone: the file moves back.\n"
       "-p, --patch   asks hunk by hunk which unstaged changes to throw away (as add -p);\n"
       "              the rest of each working file stays as it is",
       RunRevert},
      {"ignore", "ignore [--force] NAME...", "keep files out of the status",
       "Adds each NAME to .Pelto/Ignore.txt, the list 'pelto-cli unignore' takes them\n"
       "off again. Every line of it is two things:\n"
       "- a pattern, matched against the bare name of every file and folder at every\n"
       "  depth, ignoring letter case; a matching folder is skipped whole:\n"
       "      *x    names ending in x (*.o, *.tmp)\n"
       "      x*    names beginning with x (build*)\n"
       "      *x*   names holding x (*cache*)\n"
       "      x     the whole name (node_modules, Thumbs.db)\n"
       "  A star elsewhere, '?' and names of one or two characters are plain text. A\n"
       "  line holding a folder part ('docs/draft.txt') is never a pattern.\n"
       "- an exact path from the root: that file is kept out of the lists of changes\n"
       "  unless it is staged.\n"
       "So NAME given in the root folder (or its pattern) hides that name everywhere,\n"
       "and NAME given in a folder is one exact path. Ignoring what hides committed\n"
       "files is refused, naming them: they would show as deleted, and 'add -A' would\n"
       "take them out of the next version (for an exact path: its changes would no\n"
       "longer show). --force ignores them all the same, with a warning.",
       RunIgnore},
      {"unignore", "unignore NAME...", "take patterns or paths off the ignore list",
       "Takes each NAME (a line of .Pelto/Ignore.txt, as 'ignore' added it, in any\n"
       "letter case) off the ignore list. A NAME that is not in the list fails, and\n"
       "nothing is taken off.",
       RunUnignore},
      {"commit",
       "commit [-a] [-m COMMENT] [--author NAME] [--email ADDR] [--allow-empty-message]\n"
       "       pelto-cli [-C DIR] commit --amend [-m COMMENT] [--verbose] [NAME... | -A]",
       "commit the staged changes, or change the last commit",
       "Commits what is staged as the next version; with -a (--all) every change is\n"
       "staged first, new files included, as 'add -A' does. Without -m the comment is\n"
       "written in $VISUAL, else $EDITOR, else vi, on a file that lists the staged\n"
       "changes in lines starting with '#', which are left out; the editor runs whether\n"
       "or not standard input is a terminal, so a script may set EDITOR. An empty\n"
       "comment commits nothing (status 1). The author and e-mail come from\n"
       "--author/--email, else from the settings (see 'pelto-cli config'), else the\n"
       "built-in ones, which a note on standard error points out. An empty -m comment is\n"
       "refused unless --allow-empty-message.\n"
       "--amend rewrites the newest version instead, with the named unstaged changes\n"
       "(or all with -A or -a) staged on top of it; without -m it keeps its comment.",
       RunCommit},
      {"rm", "rm [--cached] [-f] [-r] NAME...", "delete committed files and stage it",
       "Deletes the named committed files from the working copy and stages their\n"
       "deletion (-r: every committed file below a named folder; folders left empty go\n"
       "too). With --cached the files stay on disk: the deletion is staged, and they\n"
       "show as new afterwards. A file whose working copy or staged content differs\n"
       "from the committed one is refused, since those changes would be lost; -f\n"
       "(--force) deletes it all the same.",
       RunRemove},
      {"shelve",
       "shelve [-m COMMENT] [--include-new]\n"
       "       pelto-cli [-C DIR] shelve list | show N | apply [--force] N | drop N | pop "
       "[--force]",
       "put changes aside for a while, and bring them back",
       "Without a command, saves what is staged and what is changed in the working copy\n"
       "(new files too with --include-new) as a new shelf in .Pelto, then puts the\n"
       "working copy and the staged changes back to the newest version.\n"
       "list       the shelves, newest first: number, date, comment and files\n"
       "           (M modified, A added, D deleted, R renamed; '(staged)' when staged)\n"
       "show N     shelf N's changes as a patch against the version it was made on\n"
       "apply N    brings back both the staged and the unstaged changes exactly as they\n"
       "           were, renames included; refused, naming the files, when a file it\n"
       "           would write changed since, unless --force\n"
       "drop N     removes shelf N\n"
       "pop        applies the newest shelf and drops it",
       RunShelve},
      {"mv", "mv [--after] OLD NEW", "rename a committed file or folder",
       "Moves the file or folder on disk and records the rename, so that the file keeps\n"
       "its history under the new name. When NEW is an existing folder, OLD moves into\n"
       "it under its own name.\n"
       "--after   records a move already made (in the shell, say): OLD is gone and NEW\n"
       "          is there.",
       RunMove},
      {"diff",
       "diff [--staged] [VERSION [VERSION]] [-U N] [--binary] [--verbose]\n"
       "            [--stat | --name-status | --side-by-side [--width N]] [--] [NAME...]\n"
       "       pelto-cli [-C DIR] diff [--staged] --tool NAME",
       "show changes as a patch",
       "Shows the changes the status lists hold (the unstaged ones, or the staged ones\n"
       "with --staged); with a VERSION, what differs from that version to the working\n"
       "copy (every file 'add -A' would stage), or to the staged snapshot with --staged;\n"
       "with two, what differs from the first version to the second. Versions are\n"
       "numbers ('pelto-cli log --oneline' lists them). NAMEs (after '--' when they are\n"
       "not there, or look like numbers) limit it to those files or folders.\n"
       "The output is a patch in unified format that 'patch -p1' and 'git apply' apply\n"
       "in the working-copy root: it carries the bytes, line ends included, and names a\n"
       "rename as git does ('rename from', 'rename to'). A binary file (one whose\n"
       "extension FileTypes.list names as binary or, for an extension it does not\n"
       "name or none, one holding a NUL byte in its first 8,000 bytes) says 'Binary\n"
       "files ... differ', or with --binary carries the change in git's binary form,\n"
       "which 'git apply' applies ('patch' cannot).\n"
       "A text file whose lines differ in their line ends only is no change for the\n"
       "status lists, and not shown.\n"
       "-U N, --unified=N   N lines of context (default 3)\n"
       "--binary            binary changes as git's binary patch\n"
       "--stat              changed lines per file and in all\n"
       "--name-status       a letter and the name per file: A new, D deleted,\n"
       "                    M modified, R<similarity> OLD NEW renamed; TAB between\n"
       "--side-by-side      both versions in two columns that fit the width\n"
       "                    (--width, else $COLUMNS, else the terminal's, else 80),\n"
       "                    the changed lines with -U N lines around them (default 3),\n"
       "                    changed words marked ([-removed-] {+added+} without colour)\n"
       "--tool              starts the comparison program of the options with both\n"
       "                    versions of one listed change (the internal one shows the\n"
       "                    side-by-side view)",
       RunDiff},
      {"log",
       "log [-n N] [--oneline] [-p | --stat | --name-status] [-U N] [--binary]\n"
       "           [--no-follow] [--] [NAME...]",
       "list the committed versions, newest first",
       "Shows each version's number, date (local time), author, e-mail and comment;\n"
       "-n N the newest N only; --oneline one line each: number, date, first line\n"
       "of the comment. -p adds what each version changed as a patch (as show does),\n"
       "--stat and --name-status as counts or names.\n"
       "With NAMEs, only the versions that changed those files or folders, each file\n"
       "followed back through its renames, with what the version did to them\n"
       "('renamed: old -> new'); the patches are those of the named files alone.\n"
       "--no-follow stops at a rename (the version that made it is the last shown).",
       RunLog},
      {"show",
       "show [VERSION] [-p | --stat | --name-status] [-U N] [--binary] [--] [NAME...]\n"
       "       pelto-cli [-C DIR] show [VERSION] --raw [--all]",
       "show a version and what it changed",
       "Shows VERSION (default: the newest) as log does, then what it changed against\n"
       "the version before, as a patch (the options of diff apply: -U N, --binary), as\n"
       "counts with --stat, or as letters and names with --name-status. NAMEs limit it\n"
       "to those files or folders.\n"
       "--raw lists the records the version changed instead, or every record with\n"
       "--all: digest, revision, link version, change kind, name and rename or delete\n"
       "marks.",
       RunShow},
      {"cat", "cat VERSION NAME", "write a stored file to standard output",
       "Writes the content of NAME as VERSION holds it, byte for byte.", RunCat},
      {"annotate", "annotate [-L FROM,TO] NAME [VERSION]",
       "show the version that last changed each line of a file",
       "Prints every line of NAME as VERSION (default: the newest) holds it, led by\n"
       "the version that last changed the line, its author and date, and the line's\n"
       "number. The file is followed back through its renames; lines are compared\n"
       "with their line ends, as a patch compares them.\n"
       "-L FROM,TO   only lines FROM to TO (from 1; FROM,+N: N lines)",
       RunAnnotate},
      {"import-git", "import-git [--branch REF] [--limit N] GIT_REPO",
       "bring a git history in, one version per commit",
       "Reads the first-parent history of REF (default: HEAD) of the git repository\n"
       "GIT_REPO (with 'git fast-export', so git must be installed) and writes one\n"
       "version per commit into the working copy here, which must have no repository\n"
       "yet, or an empty one. Each version keeps the commit's author, e-mail, date\n"
       "and message; renames that git finds stay renames, so a file keeps its history;\n"
       "a merge is taken along its first parent. Symbolic links and submodules are\n"
       "left out (one line says how many), and file modes are not kept. The working\n"
       "copy then holds the last commit's files; a file that is there already with\n"
       "other bytes is left as it is, with a warning. A .git folder here joins the\n"
       "ignore list. Ctrl-C stops the import; the versions imported so far are kept,\n"
       "and so is any version imported before a failure.\n"
       "--limit N   the oldest N commits only",
       RunImportGit},
      {"export-git", "export-git [--since VERSION] [--branch NAME]",
       "write the versions as a git fast-import stream",
       "Writes every version, oldest first, to standard output as a stream that\n"
       "'git fast-import' reads: one commit per version on the branch NAME (default:\n"
       "main), its tree holding the version's files byte for byte (mode 100644), the\n"
       "version's author as author and committer, its date in UTC, a rename as a\n"
       "rename. In an empty git repository:\n"
       "    pelto-cli export-git | git fast-import && git checkout main\n"
       "--since VERSION   only the versions after VERSION, continuing the branch of an\n"
       "                  earlier export (the first commit lists its whole tree)",
       RunExportGit},
      {"config", "config [KEY [VALUE]] | config --unset KEY | config --path",
       "read or set the options (author, comparer)",
       "Without arguments lists the options as KEY=VALUE; with KEY prints its value;\n"
       "with KEY VALUE sets it; --unset KEY puts it back to its default; --path prints\n"
       "the settings file. The keys: UserName (also user.name), EMail (user.email),\n"
       "ComparerType (0 Internal, 1 User Defined, 2 Araxis Merge, 3 Beyond Compare 3,\n"
       "4 Beyond Compare 4, 5 Beyond Compare Light; the number or the name),\n"
       "ComparerFileName and ComparerParams. They live in Options.json, the file the\n"
       "desktop program's options window writes: in $XDG_CONFIG_HOME/pelto/\n"
       "(~/.config/pelto/) for an installed program, beside the program when its\n"
       "folder holds a file named pelto.portable (a build folder, a portable copy),\n"
       "or in $PELTO_SETTINGS_DIR when that is set.",
       RunConfig},
      {"verify", "verify", "check the repository for damage",
       "Reads every file of .Pelto and checks: each container's layout and the digest of\n"
       "every content it holds; each inherited record against the version that holds its\n"
       "content; the PrevVersion/NextVersion chain; History.txt against the containers;\n"
       "renamed pairs and record names; Index.dat; Cache.dat against the version it\n"
       "copies; the pending renames of Rename.txt; the shelves. Prints one line per\n"
       "problem, naming the file it was found in, and exits with 0 only when there is\n"
       "none. Changes nothing.",
       RunVerify},
      {"repair", "repair", "rebuild History.txt from the versions",
       "Rebuilds .Pelto/History.txt, the list of committed versions, from the containers in\n"
       ".Pelto/Objects and the link each holds to the version before it and after it: what\n"
       "to do when the repository opens as damaged because History.txt lost lines or holds\n"
       "lines it cannot use (nothing can be committed until then). The file it replaces is\n"
       "kept beside it (History-damaged.txt, History-damaged-2.txt, ...), and the status\n"
       "cache is rebuilt. Containers that do not read, or are not linked to the others,\n"
       "are named and left where they are; 'verify' checks the result.",
       RunRepair},
      {"rebuild-cache", "rebuild-cache", "rebuild the status cache (Cache.dat)",
       "Copies the newest version with every content into .Pelto/Cache.dat; repairs a\n"
       "damaged or outdated cache.",
       RunRebuildCache},
      {"root", "root", "print the root folder of the working copy",
       "Prints the folder that holds .Pelto, searching upwards from the current one;\n"
       "fails when there is none.",
       RunRoot},
      {"help", "help [VERB]", "describe pelto-cli, or one verb", "The same as --help.", nullptr},
  };
  // The reference stays valid until the program ends, and the const vector is never changed, so
  // callers may keep pointers into it.
  return verbs;
}

}  // namespace pelto::cli
