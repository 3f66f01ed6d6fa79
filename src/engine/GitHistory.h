#pragma once
// A git history brought in as versions, and the versions taken out again as
// a git history, through git's fast-export/fast-import stream (git itself
// runs as a program; no git library is needed).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../store/Progress.h"

namespace pelto {

class TPelto_Engine;

struct TGitImportRequest {
  std::string Repository;       // a git repository: its working tree or its .git folder
  std::string Branch = "HEAD";  // the branch (or any commit) whose history is read
  int Limit = 0;                // the oldest N commits of that history; 0: all of them
};

struct TGitImportReport {
  std::string RootDir;  // the working copy the versions went into
  int Commits = 0;      // the commits there were to import
  int Imported = 0;     // versions written, one per commit, oldest first
  bool Cancelled = false;
  // Paths that no version holds (distinct paths over the whole history).
  int SkippedLinks = 0;
  int SkippedSubmodules = 0;
  // Files a version cannot hold: a name only the letter case tells from
  // another one's, a name holding '\', or one in the repository folder.
  std::vector<std::string> SkippedNames;
  int WorkingFiles = 0;  // files of the last version written into the working copy
  // Files of the working copy that differed from the last version and were
  // left as they were.
  std::vector<std::string> LeftAsTheyWere;
  bool IgnoredGitFolder = false;  // .git was added to the ignore list
};

// Imports the first-parent history of `request.Branch` of a git repository
// into the working copy `dir`: one version per commit, oldest first, with
// the author's name, e-mail and date and the message as git stores them,
// renames (as git's rename detection finds them) as renames, merges taken
// along their first parent. Symbolic links and submodules are left out, and
// file modes are not kept. `dir` must have no repository yet, or an empty
// one (no version, nothing staged, no pending rename): ERefused otherwise,
// and inside another working copy. The working copy then holds the last
// version's files: a file that is there already with other bytes is left as
// it is (and named in the report), files that are not in the version stay.
// A .git folder in `dir` joins the ignore list.
//
// Versions are written in batches, each made durable with one sync and
// then listed in History.txt: a cancellation (through `progress`) or a
// failure keeps the versions written so far, whole, and the working copy
// then holds the last of them. A cancellation is no failure (the report
// says it); a failure raises, after that, with git's own message when git
// failed.
TGitImportReport ImportGitHistory(std::string_view dir, const TGitImportRequest& request,
                                  TProgress& progress = NoProgress());

struct TGitExportRequest {
  std::int32_t Since = 0;       // only the versions after this one; 0: all of them
  std::string Branch = "main";  // the branch the stream's commits go on
};

// Writes the versions of `engine` (loaded) as a git fast-import stream to
// `out`, one commit per version in order, a rename as a rename: `git
// fast-import` in an empty repository makes a branch whose every commit's
// tree holds that version's files, byte for byte (mode 100644). The author
// is the version's, and the committer too; dates are in UTC. A stream of
// all versions starts the branch afresh; one of the versions after
// `request.Since` continues it (its first commit holds its whole tree, so
// that its tree is right whatever the branch held). Raises ENotFound for a
// `Since` that is no version, and what reading a version raises. Returns
// how many versions were written.
int ExportGitHistory(TPelto_Engine& engine, const TGitExportRequest& request,
                     const std::function<void(std::string_view)>& out,
                     TProgress& progress = NoProgress());

}  // namespace pelto
