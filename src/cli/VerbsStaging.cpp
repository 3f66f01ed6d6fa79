// Changing what is staged and what is in the working copy: add, reset,
// revert, ignore, mv.

#include <algorithm>
#include <iostream>

#include "cli/Hunks.h"
#include "cli/Names.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace pelto::cli {

namespace {

// The names of a verb, or every row with -A.
std::vector<TListItemData*> Chosen(const ArgParser& args, const std::vector<TListItemData*>& rows,
                                   const TCommandNames& names, const char* what) {
  if (args.Has("-A")) {
    // -A already takes every row, so names beside it are refused rather than ignored.
    if (!args.Positional().empty()) throw EUsage("give either -A or names, not both");
    return rows;
  }
  if (args.Positional().empty()) throw EUsage("name the files, or give -A for all");
  return SelectRows(rows, args.Positional(), names, what);
}

// -p or --patch: hunk by hunk, of the named files or of all.
bool HunkByHunk(const ArgParser& args, const char* other = nullptr) {
  const bool patch = args.Has("-p") || args.Has("--patch");
  // -p is refused only when the conflicting flag is also given. Without `other`, -p is always
  // allowed.
  if (patch && other && args.Has(other))
    throw EUsage(Format("give either -p or %s, not both", other));
  return patch;
}

void DeclarePatch(ArgParser& args) {
  args.Flag("-p");
  args.Flag("--patch");
}

// The rows of the named files, or all of `rows` without names.
std::vector<TListItemData*> NamedOrAll(const ArgParser& args,
                                       const std::vector<TListItemData*>& rows,
                                       const TCommandNames& names, const char* what) {
  // With no names, every row is returned, unlike Chosen, which demands names or -A.
  if (args.Positional().empty()) return rows;
  return SelectRows(rows, args.Positional(), names, what);
}

}  // namespace

// Stages unstaged changes in one of three ways: hunk by hunk (-p), all of them (-A), or only the
// named files and folders. Without -p or -A, at least one name is required.
int RunAdd(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("-A");
  DeclarePatch(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeScanOptions(ctx, args);
  const bool patch = HunkByHunk(args, "-A");
  if (!patch && !args.Has("-A") && args.Positional().empty())
    throw EUsage("name the files, or give -A for all");
  TWorkspace& workspace = ctx.NewWorkspace();
  std::vector<TListItemData*> rows;
  if (patch) {
    workspace.OpenEngine(ctx.Dir);
    const TCommandNames names(ctx.Dir, workspace.ProjectDir());
    const std::vector<std::string> stored = names.Stored(args.Positional());
    // With no names, or with the root named (stored as ""), the whole working copy is scanned.
    // Otherwise only the named paths are read.
    if (stored.empty() || std::ranges::find(stored, std::string()) != stored.end())
      OpenAndScan(workspace, ctx, false);
    else
      ScanNames(workspace, ctx, stored);
    // The answers are read from std::cin, one question per hunk.
    AskHunkByHunk(ctx, workspace,
                  NamedOrAll(args, workspace.UnstagedRows(), names, "unstaged change"),
                  THunkVerb::Stage, std::cin);
    return 0;
  }
  if (args.Has("-A")) {
    OpenAndScan(workspace, ctx, false);
    rows = Chosen(args, workspace.UnstagedRows(), TCommandNames(ctx.Dir, workspace.ProjectDir()),
                  "unstaged change");
  } else {
    workspace.OpenEngine(ctx.Dir);  // its problems are told after the scan
    const TCommandNames names(ctx.Dir, workspace.ProjectDir());
    const std::vector<std::string> stored = names.Stored(args.Positional());
    // Named files and folders: only they are read, not the whole working
    // copy, unless the root itself is named.
    if (std::ranges::find(stored, std::string()) != stored.end())
      OpenAndScan(workspace, ctx, false);
    else
      ScanNames(workspace, ctx, stored);
    // A name with nothing to stage is said and passed over; one that names
    // nothing at all is a mistake, found before anything is staged.
    std::vector<std::string> unchanged;
    // Names that match no unstaged row are collected in `unchanged` and checked below.
    rows = SelectRows(workspace.UnstagedRows(), args.Positional(), names, "unstaged change",
                      &unchanged);
    for (const std::string& typed : unchanged) {
      const std::string name = names.Stored(typed);
      std::vector<std::string> none;
      // A name with only staged changes is not a mistake. The unmatched names collected in `none`
      // are not used here; only whether any staged row matched is tested.
      const bool staged = !SelectRows(workspace.StagedRows(), {typed}, names, "", &none).empty();
      // A name that matches no row and does not exist on disk stops the whole command with
      // ENotFound, before anything is staged.
      if (!staged && !platform::PathExists(platform::HostPath(workspace.ProjectDir(), name)))
        throw ENotFound(
            Format("'%s' is no file or folder: nothing to stage", names.Shown(name).c_str()));
    }
    // The notes are written only after every name has passed the check above, so a failing command
    // prints none of them.
    for (const std::string& typed : unchanged)
      ctx.Err << "note: nothing to stage for '" << names.Shown(names.Stored(typed))
              << "': it has no unstaged change\n";
  }
  ProgressLine progress(ctx);
  workspace.Stage(rows, progress.Progress());
  return 0;
}

// Unlike add, reset always scans the whole working copy, whether files are named or not.
int RunReset(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("-A");
  DeclarePatch(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeScanOptions(ctx, args);
  // -p with -A is refused. With -p and no names, every staged row is offered.
  const bool patch = HunkByHunk(args, "-A");
  if (!patch && !args.Has("-A") && args.Positional().empty())
    throw EUsage("name the files, or give -A for all");
  RequireRepository(ctx);
  TWorkspace& workspace = ctx.NewWorkspace();
  OpenAndScan(workspace, ctx, false);
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  if (patch) {
    AskHunkByHunk(ctx, workspace, NamedOrAll(args, workspace.StagedRows(), names, "staged change"),
                  THunkVerb::Unstage, std::cin);
    return 0;
  }
  const auto rows = Chosen(args, workspace.StagedRows(), names, "staged change");
  ProgressLine progress(ctx);
  workspace.Unstage(rows, progress.Progress());
  return 0;
}

// Reverts unstaged changes. Without -p, files must be named, because there is no -A. --yes skips
// the question but cannot be combined with -p.
int RunRevert(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--yes");
  DeclarePatch(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeScanOptions(ctx, args);
  const bool patch = HunkByHunk(args, "--yes");
  if (!patch && args.Positional().empty()) throw EUsage("name the files to revert");
  RequireRepository(ctx);
  TWorkspace& workspace = ctx.NewWorkspace();
  OpenAndScan(workspace, ctx, false);
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  if (patch) {
    // Each hunk's question is the asking.
    AskHunkByHunk(ctx, workspace,
                  NamedOrAll(args, workspace.UnstagedRows(), names, "unstaged change"),
                  THunkVerb::Revert, std::cin);
    return 0;
  }
  const auto rows =
      SelectRows(workspace.UnstagedRows(), args.Positional(), names, "unstaged change");
  if (!args.Has("--yes")) {
    // Without a terminal, the command stops rather than read an answer from piped input.
    if (!ctx.StdinIsTerminal)
      throw EUsage("revert asks before it writes: run it on a terminal or give --yes");
    std::string list;
    for (const TListItemData* r : rows)
      list += (list.empty() ? "" : "\n") + names.Shown(r->FileName);
    ctx.Out << Format("Are you shure to revert changes from:\n\n%s", list.c_str())
            << "\n\nRevert? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only "y", "Y" or "yes" goes ahead. Any other answer, including an empty line, returns 0 with
    // nothing written.
    if (answer != "y" && answer != "Y" && answer != "yes") return 0;
  }
  const int reverted = workspace.Revert(rows);
  // The count comes from Revert and can differ from the number of rows selected.
  ctx.Out << "Reverted " << reverted << (reverted == 1 ? " file.\n" : " files.\n");
  return 0;
}

int RunIgnore(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--force");
  args.Flag("-f");
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to ignore");
  // -f and --force mean the same thing.
  const bool force = args.Has("--force") || args.Has("-f");
  TWorkspace& workspace = ctx.NewWorkspace();
  OpenEngine(workspace, ctx, ctx.Dir);
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  std::vector<std::string> stored = names.Stored(args.Positional());
  // An empty stored name is the working copy root, and it cannot be ignored.
  for (std::size_t i = 0; i < stored.size(); ++i)
    if (stored[i].empty())
      throw EUsage(Format("'%s' is the working copy itself", args.Positional()[i].c_str()));
  // Ignoring what is committed is refused unless forced: as a pattern the
  // files would show as deleted and 'add -A' would take them out of the
  // next version; as a file's own path its changes would no longer show.
  bool refused = false;
  // Reports one list of hidden committed files. At most three names are shown; for example, five
  // files read "a, b, c and 2 more". Without force, it marks the command as refused.
  auto tell = [&](const std::string& name, const std::vector<std::string>& files,
                  const char* effect) {
    if (files.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < files.size() && i < 3; ++i)
      list += (i ? ", " : "") + names.Shown(files[i]);
    if (files.size() > 3) list += Format(" and %zu more", files.size() - 3);
    ctx.Err << (force ? "warning: " : "pelto-cli: ")
            << Format("ignoring '%s' hides %zu committed file%s (%s): %s",
                      names.Shown(name).c_str(), files.size(), files.size() == 1 ? "" : "s",
                      list.c_str(), effect)
            << (force ? "\n" : "; --force ignores it all the same\n");
    refused = !force;
  };
  // Both checks run for every name before anything is decided, so every conflict is reported in
  // one run.
  for (const std::string& name : stored) {
    const TWorkspace::THiddenFiles hidden = workspace.HiddenByIgnoring(name);
    tell(name, hidden.AsPattern,
         "they would show as deleted, and 'add -A' would take them out of the next version");
    tell(name, hidden.AsPath, "its changes would no longer show");
  }
  // If any name was refused, nothing is ignored, not even the names that raised no conflict, and
  // the exit code is 1.
  if (refused) return 1;
  workspace.IgnoreNames(stored);
  return 0;
}

int RunUnignore(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the patterns or files to stop ignoring");
  TWorkspace& workspace = ctx.NewWorkspace();
  workspace.OpenEngine(RequireRepository(ctx));
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  // Unlike ignore, the names are passed on without a root check.
  workspace.UnignoreNames(names.Stored(args.Positional()));
  return 0;
}

// Renames OLD to NEW. With --after, it only records a move that was already done in the shell.
int RunMove(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--after");
  args.Parse();
  if (args.Positional().size() != 2) throw EUsage("mv needs OLD and NEW");
  const bool after = args.Has("--after");
  TWorkspace& workspace = ctx.NewWorkspace();
  OpenEngine(workspace, ctx, RequireRepository(ctx));
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  const std::string oldName = names.Stored(args.Positional()[0]);
  const std::string newName = names.Stored(args.Positional()[1]);
  // The root has no name to move from. A root target is left to Move: it makes `target` empty,
  // which skips the existence check below.
  if (oldName.empty()) throw EUsage("mv cannot move the working copy itself");
  // A move made in the shell already: the target is there, the source not.
  const std::string target =
      newName.empty() ? std::string() : platform::HostPath(workspace.ProjectDir(), newName);
  // An existing folder as the target passes through to Move. Only an existing non-folder target is
  // refused, and only without --after.
  if (!after && !target.empty() && platform::PathExists(target) &&
      !platform::DirectoryExists(target)) {
    // If the source is already gone, the error suggests --after with the user's own words, quoted
    // for the shell.
    const bool moved = !platform::PathExists(platform::HostPath(workspace.ProjectDir(), oldName));
    throw ERefused(Format("'%s' already exists%s", names.Shown(newName).c_str(),
                          moved ? Format("; if it was moved there by hand, 'pelto-cli mv --after "
                                         "%s %s' records the rename",
                                         ShellWord(args.Positional()[0]).c_str(),
                                         ShellWord(args.Positional()[1]).c_str())
                                      .c_str()
                                : ""));
  }
  workspace.Move(oldName, newName, after);
  return 0;
}

// Removes committed files. With --cached, the files stay on disk. -f and --force mean the same
// thing.
int RunRemove(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--cached");
  args.Flag("-f");
  args.Flag("--force");
  args.Flag("-r");
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to remove");
  const bool cached = args.Has("--cached");
  TWorkspace& workspace = ctx.NewWorkspace();
  workspace.OpenEngine(RequireRepository(ctx));
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  const std::vector<std::string> stored = names.Stored(args.Positional());
  // Without -r, the root or any name that is a folder on disk is refused, and the error shows the
  // word exactly as it was typed.
  for (std::size_t i = 0; i < stored.size(); ++i)
    if (!args.Has("-r") && (stored[i].empty() || platform::DirectoryExists(platform::HostPath(
                                                     workspace.ProjectDir(), stored[i]))))
      throw EUsage(Format("'%s' is a folder: -r removes every committed file below it",
                          args.Positional()[i].c_str()));
  const std::vector<std::string> removed =
      workspace.Remove(stored, cached, args.Has("-f") || args.Has("--force"));
  // Only the names that Remove reports are printed, so this list can differ from the names that
  // were given.
  for (const std::string& name : removed)
    ctx.Out << "deleted: " << names.Shown(name) << (cached ? " (kept on disk)" : "") << "\n";
  return 0;
}

}  // namespace pelto::cli
