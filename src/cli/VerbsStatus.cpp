// What changed: status and rebuild-cache.

#include <ostream>

#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "engine/uPeltoEngine.h"

namespace pelto::cli {

namespace {

void PrintHuman(std::ostream& out, const char* caption, const std::vector<TListItemData*>& rows) {
  if (rows.empty()) return;
  out << caption << "\n";
  for (const TListItemData* r : rows) {
    std::string word = std::string(StatusDescription(r->Status)) + ":";
    word.resize(std::max<size_t>(word.size() + 1, 14), ' ');
    out << "    " << word << r->FileName << RenameAnnotation(*r) << "\n";
  }
}

void PrintPorcelain(std::ostream& out, const char* list, const std::vector<TListItemData*>& rows) {
  for (const TListItemData* r : rows) {
    out << list << '\t' << StatusName(r->Status) << '\t' << r->FileName;
    if (r->IsRenamePair && r->RenameLink) out << '\t' << r->RenameLink->FileName;
    out << '\n';
  }
}

}  // namespace

int RunStatus(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--amend");
  args.Flag("--porcelain");
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("status takes no file names");
  const bool porcelain = args.Has("--porcelain");
  TWorkspace workspace;
  OpenAndScan(workspace, ctx, args.Has("--amend"), porcelain);

  const auto unstaged = workspace.UnstagedRows();
  const auto staged = workspace.StagedRows();
  if (porcelain) {
    PrintPorcelain(ctx.Out, "unstaged", unstaged);
    PrintPorcelain(ctx.Out, "staged", staged);
    return 0;
  }
  if (unstaged.empty() && staged.empty()) {
    ctx.Out << "No changes.\n";
    return 0;
  }
  PrintHuman(ctx.Out, "Unstaged Changes", unstaged);
  if (!unstaged.empty() && !staged.empty()) ctx.Out << "\n";
  PrintHuman(ctx.Out, "Staged Changes (Will Commit)", staged);
  return 0;
}

int RunRebuildCache(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("rebuild-cache takes no arguments");
  TWorkspace workspace;
  workspace.OpenEngine(ctx.Dir, false);  // a damaged cache is what this repairs
  ProgressLine progress(ctx);
  workspace.RebuildCacheOnly(progress.Progress());
  if (const TMyContaner* last = workspace.Engine()->Store->Last())
    ctx.Out << "Cache rebuilt for version " << last->Version << ".\n";
  else
    ctx.Out << "No version committed: no cache to build.\n";
  return 0;
}

}  // namespace pelto::cli
