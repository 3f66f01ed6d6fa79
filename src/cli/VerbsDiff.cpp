// diff: the changes the status lists hold, or those between a version and
// the working copy, the staged snapshot or another version; as a patch, as
// counts (--stat), as letters and names (--name-status), side by side, or
// in the comparison program of the options (--tool).

#include <ostream>
#include <set>

#include "cli/Changes.h"
#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "compare/uCompareUtils.h"
#include "platform/Paths.h"
#include "settings/uOptions.h"
#include "workspace/HistorySession.h"

namespace pelto::cli {

namespace {

// The rows' changes in list order; a rename pair once, by its new name.
std::vector<TFileChange> Changes(TWorkspace& workspace, const std::vector<TListItemData*>& rows,
                                 bool staged) {
  std::vector<TFileChange> changes;
  std::set<const TListItemData*> done;
  for (const TListItemData* row : rows) {
    const TListItemData* r = row->Status == lsRenamedOld && row->RenameLink ? row->RenameLink : row;
    if (!done.insert(r).second) continue;
    changes.push_back(workspace.Versions(*r, staged));
  }
  return changes;
}

const std::vector<const char*> kShapes = {"--stat", "--name-status", "--side-by-side", "--tool"};

}  // namespace

int RunDiff(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--staged");
  args.Flag("--cached");
  DeclareChangeOptions(args, kShapes);
  DeclareOutputOptions(args);
  DeclareScanOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  TakeScanOptions(ctx, args);
  const bool staged = args.Has("--staged") || args.Has("--cached");
  const TChangeOutput how = TakeChangeOptions(args, kShapes, TChangeShape::Patch);
  const bool tool = args.Has("--tool");

  // Versions and names: the root, and whether the words name something.
  const std::string root = FindWorkingCopy(ctx.Dir);
  const TCommandNames names(
      ctx.Dir,
      root.empty() ? platform::WithTrailingSeparator(platform::AbsolutePath(ctx.Dir)) : root);
  std::unique_ptr<THistorySession> history;
  auto session = [&]() -> THistorySession& {
    if (!history) history = std::make_unique<THistorySession>(RequireRepository(ctx));
    return *history;
  };
  const TVersionsAndNames words = VersionsAndNames(args, 2, names, [&](const std::string& name) {
    return !root.empty() && session().Knows(name);
  });
  const std::vector<std::int32_t>& versions = words.Versions;
  if (staged && versions.size() > 1)
    throw EUsage("--staged compares the staged snapshot with one VERSION");
  if (tool && !versions.empty()) throw EUsage("diff --tool shows a listed change: no VERSION");
  if (tool && words.Names.size() != 1) throw EUsage("diff --tool needs one NAME");
  if (staged || !versions.empty()) RequireRepository(ctx);

  std::vector<TFileChange> changes;
  TWorkspace& workspace = ctx.NewWorkspace();
  if (versions.size() == 2) {
    changes = session().Compare(versions[0], versions[1]);
  } else if (versions.size() == 1) {
    OpenAndScan(workspace, ctx, false);
    changes = workspace.CompareWithVersion(versions[0], staged);
  } else {
    OpenAndScan(workspace, ctx, false);
    const std::vector<TListItemData*> list =
        staged ? workspace.StagedRows() : workspace.UnstagedRows();
    const std::vector<TListItemData*> rows =
        words.Names.empty()
            ? list
            : SelectRows(list, words.Names, names, staged ? "staged change" : "unstaged change");
    if (tool) {
      if (rows.size() != 1)
        throw EUsage(Format("'%s' names %zu changes; --tool shows one", words.Names[0].c_str(),
                            rows.size()));
      // The comparer of the options, as "Show Changes" runs it; the internal
      // one is the side-by-side view.
      const TOptions options = LoadOptions();
      TExternalComparer* comparer = GetComparer(&options);
      if (!comparer)
        throw EPeltoError(Format("No comparer of type %d", static_cast<int>(options.ComparerType)));
      if (!comparer->Internal()) {
        workspace.ShowChanges(*rows[0], staged, options);
        return 0;
      }
    }
    changes = Changes(workspace, rows, staged);
  }
  if (!versions.empty() && !words.Names.empty())
    changes = ChangesUnder(std::move(changes), names.Stored(words.Names));

  const TStyle style(UseColor(ctx));
  StartPager(ctx);
  PrintChanges(ctx.Out, changes, how, names, style);
  return 0;
}

}  // namespace pelto::cli
