// commit and commit --amend.

#include <algorithm>
#include <ostream>

#include "cli/Names.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/StatusWord.h"
#include "cli/Verbs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "settings/SettingsPaths.h"
#include "workspace/Text.h"

namespace pelto::cli {

namespace {

// The comment as the user writes it in their editor ($VISUAL, else
// $EDITOR, else vi), on a file in the repository folder that lists what is
// staged in lines starting with '#', which are left out. Run whether or not
// standard input is a terminal, as git does, so that a script can set
// EDITOR. Raises when the editor fails or the comment is empty.
std::string CommentFromEditor(Context& ctx, const TWorkspace& workspace,
                              const TCommandNames& names) {
  std::string text =
      "\n# The comment of the new version, above. Lines starting with '#' are left\n"
      "# out; an empty comment commits nothing.\n#\n# Staged changes:\n";
  for (const TListItemData* r : workspace.StagedRows()) {
    if (r->Status == lsRenamedOld && r->RenameLink) continue;  // its pair's line
    std::string name = names.Shown(r->FileName);
    if (r->IsRenamePair && r->RenameLink)
      name = names.Shown(r->RenameLink->FileName) + " -> " + name;
    std::string word = StatusWord(*r, true) + ":";
    word.resize(std::max<std::size_t>(word.size() + 1, 14), ' ');
    text += "#\t" + word + name + "\n";
  }
  const std::string path = workspace.ProjectDir() + ".Pelto/COMMIT_EDITMSG";
  platform::WriteFileAtomic(path, text);
  std::string editor = "vi";
  for (const char* variable : {"EDITOR", "VISUAL"})
    if (auto value = platform::GetEnv(variable); value && !value->empty()) editor = *value;
  ctx.Out.flush();
  if (const int status = platform::RunShellCommand(editor, {path}); status != 0)
    throw EPeltoError(Format("the editor '%s' ended with status %d; nothing was committed",
                             editor.c_str(), status));
  std::string comment;
  const std::string written = platform::ReadFile(path);
  for (std::size_t at = 0; at < written.size();) {
    const std::size_t end = std::min(written.find('\n', at), written.size());
    if (written[at] != '#') comment += written.substr(at, end - at) + "\n";
    at = end + 1;
  }
  comment = std::string(TrimControls(comment));
  if (comment.empty()) throw ERefused("the comment is empty: nothing was committed");
  platform::RemoveFile(path);
  return comment;
}

}  // namespace

int RunCommit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-m");
  args.Option("--author");
  args.Option("--email");
  args.Flag("--amend");
  args.Flag("--allow-empty-message");
  args.Flag("-A");
  args.Flag("-a");
  args.Flag("--all");
  DeclareScanOptions(args);
  args.Parse();
  TakeScanOptions(ctx, args);
  const bool amend = args.Has("--amend");
  // -a (git's word) stages every change first, as -A does with --amend.
  const bool all = args.Has("-a") || args.Has("--all") || (amend && args.Has("-A"));
  const bool edit = !args.Has("-m") && !amend;
  if (args.Has("-m") && TrimControls(args.Value("-m")).empty() &&
      !args.Has("--allow-empty-message"))
    throw EUsage("the comment is empty: give one with -m, or --allow-empty-message");
  if (!amend && (args.Has("-A") || !args.Positional().empty()))
    throw EUsage("stage with 'add' first (or give -a for every change); names go with --amend");
  if (all && !args.Positional().empty()) throw EUsage("give either -a or names, not both");
  // A new commit is by the given author, else the options'; a changed one
  // keeps its own unless --author or --email say otherwise.
  const Author author = amend ? Author{args.Value("--author"), args.Value("--email")}
                              : CommitAuthor(args.Value("--author"), args.Value("--email"));
  TCommitRequest request{args.Value("-m"), author.Name, author.EMail, 0};

  TWorkspace& workspace = ctx.NewWorkspace();
  if (!amend && !all && !edit) {
    // A new commit needs the staged snapshot alone: the working files are
    // not read again.
    OpenEngine(workspace, ctx, RequireRepository(ctx));
  } else if (!amend) {
    RequireRepository(ctx);
    OpenAndScan(workspace, ctx, false);
    if (all) {
      ProgressLine progress(ctx);
      workspace.Stage(workspace.UnstagedRows(), progress.Progress());
    }
    if (workspace.StagedRows().empty()) throw ERefused("No files for commit.");
    if (edit)
      request.Comment =
          CommentFromEditor(ctx, workspace, TCommandNames(ctx.Dir, workspace.ProjectDir()));
  } else {
    RequireRepository(ctx);
    OpenAndScan(workspace, ctx, true);
    if (!workspace.CanChangeLastCommit()) throw ERefused("There is no commit to change yet");
    // Without -m the last commit keeps its comment.
    if (!args.Has("-m")) request.Comment = workspace.LastCommitComment();
    const TCommandNames names(ctx.Dir, workspace.ProjectDir());
    std::vector<TListItemData*> rows;
    if (all) {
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
