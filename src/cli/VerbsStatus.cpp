// What changed: status and rebuild-cache.

#include <algorithm>
#include <ostream>

#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "engine/uPeltoEngine.h"
#include "platform/Paths.h"

namespace pelto::cli {

namespace {

// The word of a row, the same in both lists: what the commit would do with
// the file (staged), or what happened to it since it was staged or
// committed (unstaged).
//
//   status                  unstaged                 staged
//   lsNew                   new                      new
//   lsAdded                 modified after staging   new
//   lsMissing               deleted                  deleted (back on disk)
//   lsDeleted               deleted                  deleted
//   lsModified              modified                 modified
//   lsModifiedAfterStaging  modified after staging   modified
//   lsRenamedNew/Old        renamed / renamed, modified (one line a pair)
//   lsRenamedModified       modified after staging   -
std::string StatusWord(const TListItemData& r, bool staged) {
  switch (r.Status) {
    case lsNew:
      return "new";
    case lsAdded:
      return staged ? "new" : "modified after staging";
    case lsMissing:
    case lsDeleted:
      return "deleted";
    case lsModified:
      return "modified";
    case lsModifiedAfterStaging:
      return staged ? "modified" : "modified after staging";
    case lsRenamedNew:
    case lsRenamedOld: {
      const TListItemData& pair = r.Status == lsRenamedNew || !r.RenameLink ? r : *r.RenameLink;
      return pair.DigestsEqual() ? "renamed" : "renamed, modified";
    }
    case lsRenamedModified:
      return "modified after staging";
    default:
      return "unknown";
  }
}

void PrintHuman(std::ostream& out, const TStyle& style, const char* caption,
                const std::vector<TListItemData*>& rows, bool staged, const TCommandNames& names) {
  if (rows.empty()) return;
  out << caption << "\n";
  const char* color = staged ? TStyle::kGreen : TStyle::kRed;
  // The names start in one column: after the longest word, at least 14.
  std::size_t column = 14;
  for (const TListItemData* r : rows) column = std::max(column, StatusWord(*r, staged).size() + 2);
  for (const TListItemData* r : rows) {
    // A rename pair is one line, at its new name's place.
    if (r->Status == lsRenamedOld && r->RenameLink &&
        std::find(rows.begin(), rows.end(), r->RenameLink) != rows.end())
      continue;
    std::string word = StatusWord(*r, staged) + ":";
    word.resize(column, ' ');
    std::string name = names.Shown(r->FileName);
    if (r->IsRenamePair && r->RenameLink) {
      const bool isNew = r->Status == lsRenamedNew;
      const std::string other = names.Shown(r->RenameLink->FileName);
      name = isNew ? other + " -> " + name : name + " -> " + other;
    }
    if (staged && r->Status == lsMissing) name += " (back on disk)";
    if (!staged && r->TooLargeToStore()) name += " (too large to be stored)";
    out << "    " << style.Paint(word + name, color) << "\n";
  }
}

// One record per row: the list, the status name, the stored name and, for
// a rename pair, the other side's; TAB between fields and a line end after
// them, or with -z every field (the fourth too, empty when there is none)
// followed by NUL.
void PrintPorcelain(std::ostream& out, const char* list, const std::vector<TListItemData*>& rows,
                    bool nul) {
  for (const TListItemData* r : rows) {
    const bool pair = r->IsRenamePair && r->RenameLink;
    if (nul) {
      out << list << '\0' << StatusName(r->Status) << '\0' << r->FileName << '\0'
          << (pair ? r->RenameLink->FileName : std::string()) << '\0';
      continue;
    }
    out << list << '\t' << StatusName(r->Status) << '\t' << r->FileName;
    if (pair) out << '\t' << r->RenameLink->FileName;
    out << '\n';
  }
}

}  // namespace

int RunStatus(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--amend");
  args.Flag("--porcelain");
  args.Flag("-z");
  DeclareOutputOptions(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  TakeScanOptions(ctx, args);
  if (!args.Positional().empty()) throw EUsage("status takes no file names");
  const bool nul = args.Has("-z");
  const bool porcelain = nul || args.Has("--porcelain");
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, args.Has("--amend"), porcelain);

  const auto unstaged = workspace.UnstagedRows();
  const auto staged = workspace.StagedRows();
  if (porcelain) {
    PrintPorcelain(ctx.Out, "unstaged", unstaged, nul);
    PrintPorcelain(ctx.Out, "staged", staged, nul);
    return 0;
  }
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  if (!workspace.HasRepository()) {
    // Nothing is tracked: what a first "add -A" would stage.
    ctx.Out << "Not a working copy yet: " << NoRepositoryText(platform::AbsolutePath(ctx.Dir))
            << ".\n'pelto-cli init' starts one here; 'pelto-cli add -A' starts one and stages";
    if (unstaged.empty()) {
      ctx.Out << " the files, but the folder holds none.\n";
      return 0;
    }
    ctx.Out << " these files:\n\n";
    PrintHuman(ctx.Out, style, "Unstaged Changes", unstaged, false, names);
    return 0;
  }
  if (unstaged.empty() && staged.empty()) {
    ctx.Out << "No changes.\n";
    return 0;
  }
  PrintHuman(ctx.Out, style, "Unstaged Changes", unstaged, false, names);
  if (!unstaged.empty() && !staged.empty()) ctx.Out << "\n";
  PrintHuman(ctx.Out, style, "Staged Changes (Will Commit)", staged, true, names);
  return 0;
}

int RunRebuildCache(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("rebuild-cache takes no arguments");
  const std::string root = RequireRepository(ctx);
  TWorkspace workspace;
  workspace.OpenEngine(root, false);  // a damaged cache is what this repairs
  ProgressLine progress(ctx);
  workspace.RebuildCacheOnly(progress.Progress());
  if (const TMyContaner* last = workspace.Engine()->Store->Last())
    ctx.Out << "Cache rebuilt for version " << last->Version << ".\n";
  else
    ctx.Out << "No version committed: no cache to build.\n";
  return 0;
}

}  // namespace pelto::cli
