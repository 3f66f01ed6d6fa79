// shelve: work put aside for a while, listed, shown, brought back, dropped.

#include <ostream>

#include "cli/Names.h"
#include "cli/Output.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "workspace/History.h"

namespace pelto::cli {

namespace {

// Expects exactly two positional words, the subcommand and the shelf number, and reads the second
// as a plain decimal. Any non-digit, or a value already above 99999999 when another digit follows,
// resets n to 0, and an empty word also leaves 0. All of these fail the positive check below. For
// example "12" gives 12, while "0", "-3" and "1a" are usage errors. The cap keeps n * 10 + 9
// inside int range.
int ShelfNumber(const std::vector<std::string>& positional, const char* sub) {
  if (positional.size() != 2)
    throw EUsage(
        Format("shelve %s needs the number of one shelf ('pelto-cli shelve list' shows "
               "them)",
               sub));
  const std::string& text = positional[1];
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 99999999) {
      n = 0;
      break;
    }
    n = n * 10 + (c - '0');
  }
  if (n <= 0) throw EUsage(Format("'%s' is not the number of a shelf", text.c_str()));
  return n;
}

std::string FirstLine(const std::string& text) {
  // When there is no CR or LF, find_first_of returns npos and substr keeps the whole text.
  return text.substr(0, text.find_first_of("\r\n"));
}

// Writes a header line with the id, the date and, only when it is positive, the base version. Then
// comes just the first line of the comment, and one line per file with its kind letter, "FROM -> "
// for a rename, and a staged mark.
void PrintShelf(std::ostream& out, const TShelfInfo& s, const TCommandNames& names,
                const TStyle& style) {
  out << style.Paint("shelf " + std::to_string(s.Id), TStyle::kYellow) << "  " << ShownDate(s.Date);
  if (s.BaseVersion > 0) out << "  on version " << s.BaseVersion;
  out << "\n";
  if (!s.Comment.empty()) out << "    " << FirstLine(s.Comment) << "\n";
  for (const TShelfFile& f : s.Files) {
    // The kind's value itself is written as the character.
    out << "    " << static_cast<char>(f.Kind) << "  ";
    if (f.Kind == TShelfFile::sfRenamed) out << names.Shown(f.From) << " -> ";
    out << names.Shown(f.Name) << (f.Staged ? "  (staged)" : "") << "\n";
  }
}

}  // namespace

// An empty subcommand means a new shelf is made. Every usage check runs before the repository is
// looked up, so a wrong command line fails without opening anything.
int RunShelve(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-m");
  args.Flag("--include-new");
  args.Flag("--force");
  DeclareOutputOptions(args);
  args.Parse();
  TakeOutputOptions(ctx, args);
  const std::vector<std::string>& positional = args.Positional();
  const std::string sub = positional.empty() ? "" : positional[0];
  const bool create = sub.empty();
  if (!create && sub != "list" && sub != "show" && sub != "apply" && sub != "drop" && sub != "pop")
    throw EUsage(Format("unknown shelve command '%s'%s", sub.c_str(),
                        DidYouMean(sub, {"list", "show", "apply", "drop", "pop"}).c_str()));
  // -m and --include-new only shape a new shelf, so they are refused with any subcommand.
  if (!create && (args.Has("-m") || args.Has("--include-new")))
    throw EUsage("-m and --include-new go with a new shelf: pelto-cli shelve [-m COMMENT]");
  if (args.Has("--force") && sub != "apply" && sub != "pop")
    throw EUsage("--force goes with apply and pop");
  if ((sub == "list" || sub == "pop") && positional.size() > 1)
    throw EUsage(Format("shelve %s takes no number", sub.c_str()));
  if (create && positional.size() > 0) throw EUsage("shelve takes no names");

  const std::string root = RequireRepository(ctx);
  TWorkspace& workspace = ctx.NewWorkspace();
  const TCommandNames names(ctx.Dir, root);
  if (create) {
    OpenAndScan(workspace, ctx, false);
    ProgressLine progress(ctx);
    const TShelveOutcome outcome =
        workspace.Shelve(args.Value("-m"), args.Has("--include-new"), progress.Progress());
    for (const std::string& w : outcome.Warnings) ctx.Err << "warning: " << w << "\n";
    // The outcome carries only the id, so the shelf is read back to count its files. Each bool
    // Staged adds 0 or 1 to the staged count.
    const TShelfInfo shelf = workspace.Shelf(outcome.Id);
    int staged = 0;
    for (const TShelfFile& f : shelf.Files) staged += f.Staged;
    ctx.Out << Format(
        "Saved shelf %d: %zu file%s put aside (%d staged); 'pelto-cli shelve pop' "
        "brings them back.\n",
        outcome.Id, shelf.Files.size(), shelf.Files.size() == 1 ? "" : "s", staged);
    return 0;
  }

  OpenEngine(workspace, ctx, root, false);
  if (sub == "list") {
    const std::vector<TShelfInfo> shelves = workspace.Shelves();
    StartPager(ctx);
    const TStyle style(UseColor(ctx));
    if (shelves.empty()) ctx.Out << "No shelves.\n";
    for (const TShelfInfo& s : shelves) PrintShelf(ctx.Out, s, names, style);
    return 0;
  }
  if (sub == "show") {
    const int id = ShelfNumber(positional, "show");
    const TShelfInfo shelf = workspace.Shelf(id);
    const std::vector<TShelfChange> changes = workspace.ShelfChanges(id);
    StartPager(ctx);
    const TStyle style(UseColor(ctx));
    PrintShelf(ctx.Out, shelf, names, style);
    // PrintShelf showed only the first line, so a comment of several lines is repeated in full.
    if (!shelf.Comment.empty() && shelf.Comment.find_first_of("\r\n") != std::string::npos)
      ctx.Out << "\n" << shelf.Comment << "\n";
    ctx.Out << "\n";
    // Each change becomes a unified diff with three lines of context. A side that is absent stays
    // nullopt, so the file shows as added or deleted.
    for (const TShelfChange& c : changes) {
      TPatchFile file{TCommandNames::Slashed(c.OldName), TCommandNames::Slashed(c.NewName),
                      std::nullopt, std::nullopt};
      if (c.Old) file.Old = c.Old->Bytes();
      if (c.New) file.New = c.New->Bytes();
      WriteUnifiedDiff(file, 3, PatchPrinter(ctx.Out, style));
    }
    return 0;
  }
  if (sub == "drop") {
    const int id = ShelfNumber(positional, "drop");
    workspace.DropShelf(id);
    ctx.Out << "Dropped shelf " << id << ".\n";
    return 0;
  }
  // apply and pop
  int id = 0;
  if (sub == "apply") {
    id = ShelfNumber(positional, "apply");
  } else {
    // pop takes the first shelf that Shelves returns. It has no number of its own to take.
    const std::vector<TShelfInfo> shelves = workspace.Shelves();
    if (shelves.empty()) throw ENotFound("There is no shelf to pop");
    id = shelves.front().Id;
  }
  const auto warnings = workspace.ApplyShelf(id, args.Has("--force"), sub == "pop");
  for (const std::string& w : warnings) ctx.Err << "warning: " << w << "\n";
  // A file left out of the applying keeps the shelf that pop would drop.
  bool dropped = sub == "pop";
  // ApplyShelf may keep the shelf. The message says "dropped" only when the id is gone from the
  // list afterwards.
  if (dropped)
    for (const TShelfInfo& s : workspace.Shelves()) dropped = dropped && s.Id != id;
  ctx.Out << (dropped ? "Applied and dropped shelf " : "Applied shelf ") << id << ".\n";
  return 0;
}

}  // namespace pelto::cli
