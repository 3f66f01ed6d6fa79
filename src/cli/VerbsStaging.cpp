// Changing what is staged and what is in the working copy: add, reset,
// revert, ignore, mv.

#include <iostream>

#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "engine/uPeltoEngine.h"
#include "platform/Files.h"
#include "store/Names.h"

namespace pelto::cli {

namespace {

// The names of a verb, or every row with -A.
std::vector<TListItemData*> Chosen(const ArgParser& args, const std::vector<TListItemData*>& rows,
                                   const std::string& rootDir, const char* what) {
  if (args.Has("-A")) {
    if (!args.Positional().empty()) throw EUsage("give either -A or names, not both");
    return rows;
  }
  if (args.Positional().empty()) throw EUsage("name the files, or give -A for all");
  return SelectRows(rows, StoredNames(args.Positional(), rootDir), what);
}

}  // namespace

int RunAdd(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("-A");
  args.Parse();
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, false);
  const auto rows =
      Chosen(args, workspace.UnstagedRows(), workspace.ProjectDir(), "unstaged change");
  workspace.Stage(rows);
  return 0;
}

int RunReset(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("-A");
  args.Parse();
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, false);
  const auto rows = Chosen(args, workspace.StagedRows(), workspace.ProjectDir(), "staged change");
  workspace.Unstage(rows);
  return 0;
}

int RunRevert(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--yes");
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to revert");
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, false);
  const auto rows =
      SelectRows(workspace.UnstagedRows(), StoredNames(args.Positional(), workspace.ProjectDir()),
                 "unstaged change");
  if (!args.Has("--yes")) {
    if (!ctx.StdinIsTerminal)
      throw EUsage("revert asks before it writes: run it on a terminal or give --yes");
    std::string names;
    for (const TListItemData* r : rows) names += (names.empty() ? "" : "\n") + r->FileName;
    ctx.Out << Format("Are you shure to revert changes from:\n\n%s", names.c_str())
            << "\n\nRevert? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") return 0;
  }
  const int reverted = workspace.Revert(rows);
  ctx.Out << "Reverted " << reverted << (reverted == 1 ? " file.\n" : " files.\n");
  return 0;
}

int RunIgnore(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to ignore");
  TWorkspace workspace;
  workspace.OpenEngine(ctx.Dir);
  workspace.IgnoreNames(StoredNames(args.Positional(), workspace.ProjectDir()));
  return 0;
}

int RunMove(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().size() != 2) throw EUsage("mv needs OLD and NEW");
  TWorkspace workspace;
  workspace.OpenEngine(ctx.Dir);
  const auto names = StoredNames(args.Positional(), workspace.ProjectDir());
  const TMyContaner* base = workspace.Engine()->Store->Last();
  if (!base) throw ERefused("Only committed files can be renamed: nothing is committed yet");
  const std::string& oldName = names[0];
  const std::string& newName = names[1];
  const TMyFile* file = base->Files.Find(oldName);
  if (file && !file->Deleted) {
    workspace.RenameFile(file->FileName(), newName);
    return 0;
  }
  bool folder = platform::DirectoryExists(workspace.Engine()->WorkingPath(oldName));
  const std::string prefix = oldName + "\\";
  for (const TMyFile& r : base->Files)
    if (!r.Deleted && r.FileName().compare(0, prefix.size(), prefix) == 0) folder = true;
  if (!folder)
    throw ENotFound(Format("'%s' is neither a committed file nor a folder", oldName.c_str()));
  workspace.RenameFolder(oldName, newName);
  return 0;
}

}  // namespace pelto::cli
