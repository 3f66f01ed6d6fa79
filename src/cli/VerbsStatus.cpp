// What changed: status and rebuild-cache.

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/StatusWord.h"
#include "cli/Verbs.h"
#include "platform/Paths.h"

namespace pelto::cli {

namespace {

void PrintHuman(std::ostream& out, const TStyle& style, const char* caption,
                const std::vector<TListItemData*>& rows, bool staged, const TCommandNames& names) {
  if (rows.empty()) return;
  out << caption << "\n";
  const char* color = staged ? TStyle::kGreen : TStyle::kRed;
  // The names start in one column: after the longest word, at least 14.
  std::size_t column = 14;
  for (const TListItemData* r : rows) column = std::max(column, StatusWord(*r, staged).size() + 2);
  // A rename pair is one line, at its new name's place (a moved folder
  // makes tens of thousands of pairs: looked up, not searched for).
  std::vector<const TListItemData*> listed(rows.begin(), rows.end());
  std::sort(listed.begin(), listed.end(), std::less<>());
  const auto isListed = [&](const TListItemData* r) {
    return std::binary_search(listed.begin(), listed.end(), r, std::less<>());
  };
  // The lines go out through one buffer, some tens of kilobytes at a time.
  constexpr std::size_t kFlushAt = 1 << 16;
  std::string buffer, line;
  buffer.reserve(kFlushAt + 1024);
  for (const TListItemData* r : rows) {
    if (r->Status == lsRenamedOld && r->RenameLink && isListed(r->RenameLink)) continue;
    line = StatusWord(*r, staged);
    line += ':';
    line.resize(std::max(column, line.size()), ' ');
    if (r->IsRenamePair && r->RenameLink) {
      const bool isNew = r->Status == lsRenamedNew;
      line += names.Shown(isNew ? r->RenameLink->FileName : r->FileName);
      line += " -> ";
      line += names.Shown(isNew ? r->FileName : r->RenameLink->FileName);
    } else {
      line += names.Shown(r->FileName);
    }
    if (staged && r->Status == lsMissing) line += " (back on disk)";
    if (!staged && r->TooLargeToStore()) line += " (too large to be stored)";
    buffer += "    ";
    buffer += style.Paint(line, color);
    buffer += '\n';
    if (buffer.size() >= kFlushAt) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
}

// One record per row: the list, the status name, the stored name and, for
// a rename pair, the other side's; TAB between fields and a line end after
// them, or with -z every field (the fourth too, empty when there is none)
// followed by NUL.
void PrintPorcelain(std::ostream& out, const char* list, const std::vector<TListItemData*>& rows,
                    bool nul) {
  constexpr std::size_t kFlushAt = 1 << 16;
  std::string buffer;
  buffer.reserve(kFlushAt + 1024);
  const char separator = nul ? '\0' : '\t';
  for (const TListItemData* r : rows) {
    const bool pair = r->IsRenamePair && r->RenameLink;
    buffer += list;
    buffer += separator;
    buffer += StatusName(r->Status);
    buffer += separator;
    buffer += r->FileName;
    if (nul) {
      buffer += '\0';
      if (pair) buffer += r->RenameLink->FileName;
      buffer += '\0';
    } else {
      if (pair) {
        buffer += '\t';
        buffer += r->RenameLink->FileName;
      }
      buffer += '\n';
    }
    if (buffer.size() >= kFlushAt) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
}

// The two columns of status -s: what is staged (X) and what changed since
// (Y), as git writes them: M modified, A new, D deleted, R renamed, "??" a
// new file nothing of which is staged.
char StagedLetter(const TListItemData& r) {
  switch (r.Status) {
    case lsNew:
    case lsAdded:
      return 'A';
    case lsMissing:
    case lsDeleted:
      return 'D';
    case lsRenamedNew:
    case lsRenamedOld:
      return 'R';
    default:
      return 'M';
  }
}

char UnstagedLetter(const TListItemData& r) {
  switch (r.Status) {
    case lsMissing:
    case lsDeleted:
      return 'D';
    case lsRenamedNew:
    case lsRenamedOld:
      return 'R';
    default:
      return 'M';
  }
}

// One line per file: both columns, then the name ("OLD -> NEW" for a
// rename), in the order of the names.
void PrintShort(std::ostream& out, const TStyle& style, const std::vector<TListItemData*>& unstaged,
                const std::vector<TListItemData*>& staged, const TCommandNames& names) {
  struct Line {
    char X = ' ', Y = ' ';
    std::string Name;
  };
  std::map<std::string, Line> lines;  // by the name as shown
  auto add = [&](const std::vector<TListItemData*>& rows, bool isStaged) {
    for (const TListItemData* r : rows) {
      if (r->Status == lsRenamedOld && r->RenameLink) continue;  // its pair's line
      Line& l = lines[names.Shown(r->FileName)];
      if (r->IsRenamePair && r->RenameLink)
        l.Name = names.Shown(r->RenameLink->FileName) + " -> " + names.Shown(r->FileName);
      else if (l.Name.empty())
        l.Name = names.Shown(r->FileName);
      if (isStaged) {
        l.X = StagedLetter(*r);
      } else if (r->Status == lsNew) {
        l.X = l.Y = '?';
      } else {
        l.Y = UnstagedLetter(*r);
      }
    }
  };
  add(staged, true);
  add(unstaged, false);
  for (const auto& [key, l] : lines) {
    const bool untracked = l.X == '?';
    out << (untracked ? style.Paint("??", TStyle::kRed)
                      : style.Paint(std::string(1, l.X), TStyle::kGreen) +
                            style.Paint(std::string(1, l.Y), TStyle::kRed))
        << ' ' << l.Name << '\n';
  }
}

// The rows under the named files or folders, with the other side of each
// rename pair they name.
std::vector<TListItemData*> Named(const std::vector<TListItemData*>& rows,
                                  const std::vector<std::string>& typed,
                                  const TCommandNames& names) {
  std::vector<std::string> unmatched;
  const auto chosen = SelectRows(rows, typed, names, "change", &unmatched);
  std::set<const TListItemData*> keep(chosen.begin(), chosen.end());
  for (const TListItemData* r : chosen)
    if (r->RenameLink) keep.insert(r->RenameLink);
  std::vector<TListItemData*> out;
  for (TListItemData* r : rows)
    if (keep.contains(r)) out.push_back(r);
  return out;
}

}  // namespace

int RunStatus(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--amend");
  args.Flag("--porcelain");
  args.Flag("-z");
  args.Flag("-s");
  args.Flag("--short");
  DeclareOutputOptions(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  TakeScanOptions(ctx, args);
  const bool nul = args.Has("-z");
  const bool porcelain = nul || args.Has("--porcelain");
  const bool brief = args.Has("-s") || args.Has("--short");
  if (porcelain && brief) throw EUsage("give either --porcelain or -s, not both");
  const std::vector<std::string>& typed = args.Positional();
  TWorkspace& workspace = ctx.NewWorkspace();
  // Named files and folders alone are read, as add reads them.
  const std::string root = FindWorkingCopy(ctx.Dir);
  std::vector<std::string> stored;
  if (!root.empty()) stored = TCommandNames(ctx.Dir, root).Stored(typed);
  if (!typed.empty() && !root.empty() && !args.Has("--amend") &&
      std::ranges::find(stored, std::string()) == stored.end()) {
    workspace.OpenEngine(root);
    ScanNames(workspace, ctx, stored);
  } else {
    OpenAndScan(workspace, ctx, args.Has("--amend"), porcelain);
  }
  const TCommandNames names(ctx.Dir, workspace.ProjectDir());

  auto unstaged = workspace.UnstagedRows();
  auto staged = workspace.StagedRows();
  if (!typed.empty()) {
    unstaged = Named(unstaged, typed, names);
    staged = Named(staged, typed, names);
  }
  if (porcelain) {
    PrintPorcelain(ctx.Out, "unstaged", unstaged, nul);
    PrintPorcelain(ctx.Out, "staged", staged, nul);
    return 0;
  }
  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  if (brief) {
    PrintShort(ctx.Out, style, unstaged, staged, names);
    return 0;
  }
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
  TWorkspace& workspace = ctx.NewWorkspace();
  OpenEngine(workspace, ctx, root, false);  // a damaged cache is what this repairs
  ProgressLine progress(ctx);
  workspace.RebuildCacheOnly(progress.Progress());
  if (const std::int32_t newest = workspace.NewestVersion())
    ctx.Out << "Cache rebuilt for version " << newest << ".\n";
  else
    ctx.Out << "No version committed: no cache to build.\n";
  return 0;
}

}  // namespace pelto::cli
