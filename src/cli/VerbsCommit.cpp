// commit and commit --amend.

#include <ostream>

#include "cli/Names.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "engine/uListBoxData.h"
#include "settings/SettingsPaths.h"
#include "store/Names.h"

namespace pelto::cli {

int RunCommit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-m");
  args.Option("--author");
  args.Option("--email");
  args.Flag("--amend");
  args.Flag("--allow-empty-message");
  args.Flag("-A");
  DeclareScanOptions(args);
  args.Parse();
  TakeScanOptions(ctx, args);
  const bool amend = args.Has("--amend");
  if (!args.Has("-m") && !amend) throw EUsage("commit needs a comment: -m COMMENT");
  if (args.Has("-m") && TrimControls(args.Value("-m")).empty() &&
      !args.Has("--allow-empty-message"))
    throw EUsage("the comment is empty: give one with -m, or --allow-empty-message");
  if (!amend && (args.Has("-A") || !args.Positional().empty()))
    throw EUsage("stage with 'add' first; names and -A go with --amend");
  // A new commit is by the given author, else the options'; a changed one
  // keeps its own unless --author or --email say otherwise.
  const Author author = amend ? Author{args.Value("--author"), args.Value("--email")}
                              : CommitAuthor(args.Value("--author"), args.Value("--email"));
  TCommitRequest request{args.Value("-m"), author.Name, author.EMail, 0};

  TWorkspace workspace;
  if (!amend) {
    // A new commit needs the staged snapshot alone: the working files are
    // not read again.
    workspace.OpenEngine(RequireRepository(ctx));
  } else {
    RequireRepository(ctx);
    OpenAndScan(workspace, ctx, true);
    if (!workspace.CanChangeLastCommit()) throw ERefused("There is no commit to change yet");
    // Without -m the last commit keeps its comment.
    if (!args.Has("-m")) request.Comment = workspace.LastCommitComment();
    const TCommandNames names(ctx.Dir, workspace.ProjectDir());
    std::vector<TListItemData*> rows;
    if (args.Has("-A")) {
      if (!args.Positional().empty()) throw EUsage("give either -A or names, not both");
      rows = workspace.UnstagedRows();
    } else if (!args.Positional().empty()) {
      rows = SelectRows(workspace.UnstagedRows(), args.Positional(), names, "unstaged change");
    }
    ProgressLine progress(ctx);
    workspace.Stage(rows, progress.Progress());
  }
  ProgressLine progress(ctx);
  const TCommitOutcome outcome = workspace.CommitStaged(request, progress.Progress());
  for (const std::string& w : outcome.Warnings) ctx.Err << "warning: " << w << "\n";
  ctx.Out << (outcome.Changed ? "Changed version " : "Committed version ") << outcome.Version
          << ".\n";
  if (outcome.DefaultAuthor) {
    // The built-in author stands in: say so once, with the way out.
    std::vector<std::string> missing, commands;
    if (request.UserName.empty()) {
      missing.push_back("UserName");
      commands.push_back("'pelto-cli config UserName \"Your Name\"'");
    }
    if (request.EMail.empty()) {
      missing.push_back("EMail");
      commands.push_back("'pelto-cli config EMail you@example.org'");
    }
    ctx.Err << "note: committed as \"" << outcome.UserName << " <" << outcome.EMail << ">\": no "
            << missing[0] << (missing.size() > 1 ? " or " + missing[1] : "") << " in "
            << OptionsFilePath() << "; " << commands[0]
            << (commands.size() > 1 ? " and " + commands[1] : "") << " set"
            << (commands.size() > 1 ? " them" : " it") << "\n";
  }
  return 0;
}

}  // namespace pelto::cli
