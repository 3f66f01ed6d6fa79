// commit and commit --amend.

#include <ostream>

#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "engine/uListBoxData.h"

namespace pelto::cli {

int RunCommit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-m");
  args.Option("--author");
  args.Option("--email");
  args.Flag("--amend");
  args.Flag("-A");
  args.Parse();
  if (!args.Has("-m")) throw EUsage("commit needs a comment: -m COMMENT");
  const bool amend = args.Has("--amend");
  if (!amend && (args.Has("-A") || !args.Positional().empty()))
    throw EUsage("stage with 'add' first; names and -A go with --amend");
  const Author author = CommitAuthor(args.Value("--author"), args.Value("--email"));
  const TCommitRequest request{args.Value("-m"), author.Name, author.EMail, 0};

  TWorkspace workspace;
  if (!amend) {
    // A new commit needs the staged snapshot alone: the working files are
    // not read again.
    workspace.OpenEngine(ctx.Dir);
  } else {
    OpenAndScan(workspace, ctx, true);
    if (!workspace.CanChangeLastCommit()) throw ERefused("There is no commit to change yet");
    std::vector<TListItemData*> rows;
    if (args.Has("-A")) {
      rows = workspace.UnstagedRows();
    } else if (!args.Positional().empty()) {
      rows = SelectRows(workspace.UnstagedRows(),
                        StoredNames(args.Positional(), workspace.ProjectDir()), "unstaged change");
    }
    workspace.Stage(rows);
  }
  ProgressLine progress(ctx);
  const TCommitOutcome outcome = workspace.CommitStaged(request, progress.Progress());
  for (const std::string& w : outcome.Warnings) ctx.Err << "warning: " << w << "\n";
  ctx.Out << (outcome.Changed ? "Changed version " : "Committed version ") << outcome.Version
          << ".\n";
  return 0;
}

}  // namespace pelto::cli
