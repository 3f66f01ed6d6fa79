// Changing what is staged and what is in the working copy: add, reset,
// revert, ignore, mv.

#include <iostream>

#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "engine/uPeltoRenameWizard.h"
#include "platform/Files.h"
#include "store/Names.h"

namespace pelto::cli {

namespace {

std::vector<TListItemData*> ListRows(const TPeltoDataList& list) {
  std::vector<TListItemData*> rows;
  for (TListItemData& r : list) rows.push_back(&r);
  return rows;
}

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
  Repository repo = OpenAndScan(ctx, false);
  auto& loader = *repo.Loader;
  const auto rows =
      Chosen(args, UnstagedDisplayOrder(loader.Unstaged), repo.Engine->RootDir, "unstaged change");
  if (loader.AddToCommit(rows) == 0) return 0;
  // Nothing shows the rows any more: letting them go before the index is
  // written leaves each content held once, by its record.
  loader.Clear();
  repo.Engine->SaveIndex();
  return 0;
}

int RunReset(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("-A");
  args.Parse();
  Repository repo = OpenAndScan(ctx, false);
  auto& loader = *repo.Loader;
  const auto rows = Chosen(args, ListRows(loader.Staged), repo.Engine->RootDir, "staged change");
  if (loader.RemoveFromCommit(rows) > 0) repo.Engine->SaveIndex();
  return 0;
}

int RunRevert(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Flag("--yes");
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to revert");
  Repository repo = OpenAndScan(ctx, false);
  auto& loader = *repo.Loader;
  const auto rows =
      SelectRows(UnstagedDisplayOrder(loader.Unstaged),
                 StoredNames(args.Positional(), repo.Engine->RootDir), "unstaged change");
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
  const int reverted = loader.Revert(rows);
  if (reverted > 0) repo.Engine->SaveIndex();
  ctx.Out << "Reverted " << reverted << (reverted == 1 ? " file.\n" : " files.\n");
  return 0;
}

int RunIgnore(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().empty()) throw EUsage("name the files to ignore");
  auto engine = OpenEngine(ctx);
  for (const std::string& name : StoredNames(args.Positional(), engine->RootDir))
    engine->AddToIgnore(name);
  engine->SaveIgnoreList();
  return 0;
}

int RunMove(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (args.Positional().size() != 2) throw EUsage("mv needs OLD and NEW");
  auto engine = OpenEngine(ctx);
  const auto names = StoredNames(args.Positional(), engine->RootDir);
  const TMyContaner* base = engine->Store->Last();
  if (!base) throw EPeltoError("Only committed files can be renamed: nothing is committed yet");
  const std::string& oldName = names[0];
  const std::string& newName = names[1];
  const TMyFile* file = base->Files.Find(oldName);
  if (file && !file->Deleted) {
    RenameCommittedFile(*engine, *base, file->FileName(), newName);
    return 0;
  }
  bool folder = platform::DirectoryExists(engine->WorkingPath(oldName));
  const std::string prefix = oldName + "\\";
  for (const TMyFile& r : base->Files)
    if (!r.Deleted && r.FileName().compare(0, prefix.size(), prefix) == 0) folder = true;
  if (!folder)
    throw EPeltoError(Format("'%s' is neither a committed file nor a folder", oldName.c_str()));
  RenameCommittedFolder(*engine, *base, oldName, newName);
  return 0;
}

}  // namespace pelto::cli
