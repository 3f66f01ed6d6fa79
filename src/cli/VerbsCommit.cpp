// commit and commit --amend.

#include <ostream>

#include "cli/Repository.h"
#include "cli/Selection.h"
#include "cli/Verbs.h"
#include "store/Names.h"

namespace pelto::cli {

namespace {

// The commit is made once its version is written: a cache that could not be
// rebuilt after it is worth a warning, not a failure.
void RebuildCacheAfterCommit(TPelto_Engine& engine, Context& ctx) {
  try {
    engine.RebuildCache();
  } catch (const EPeltoError& e) {
    ctx.Err << "warning: the status cache was not rebuilt (" << e.what()
            << "); 'pelto-cli rebuild-cache' repairs it\n";
  }
}

}  // namespace

int RunCommit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("-m");
  args.Option("--author");
  args.Option("--email");
  args.Flag("--amend");
  args.Flag("-A");
  args.Parse();
  if (!args.Has("-m")) throw EUsage("commit needs a comment: -m COMMENT");
  const bool amend = args.Has("--amend");
  if (!amend && (args.Has("-A") || !args.Positional().empty()))
    throw EUsage("stage with 'add' first; names and -A go with --amend");
  const std::string comment(TrimControls(args.Value("-m")));
  const Author author = CommitAuthor(args.Value("--author"), args.Value("--email"));

  if (!amend) {
    // A new commit needs the staged snapshot alone: of a scan only its first
    // step counts, which moves a change staged before its file was renamed
    // to the new name. The files themselves are not read again.
    auto engine = OpenEngine(ctx);
    TPeltoEngine_Loader loader(*engine);
    loader.Open(nullptr, false);
    loader.ScanRenames();
    if (loader.StagedSnapshot->Files.Empty()) throw EPeltoError("No files for commit.");
    const std::int32_t version = engine->Store->NextVersion();
    const TMyContaner* last = engine->Store->Last();
    // A cache of the version before the new one serves the new one too:
    // it is rebuilt only when it is older than that.
    const bool cacheServes = last && engine->Cache->Version() == last->Version;
    engine->Commit(comment, author.Name, 0, author.EMail);
    if (!cacheServes) RebuildCacheAfterCommit(*engine, ctx);
    ctx.Out << "Committed version " << version << ".\n";
    return 0;
  }
  Repository repo = OpenAndScan(ctx, amend);
  TPelto_Engine& engine = *repo.Engine;
  TPeltoEngine_Loader& loader = *repo.Loader;
  {
    TMyContaner* last = engine.Store->Last();
    if (!last) throw EPeltoError("There is no commit to change yet");
    std::vector<TListItemData*> rows;
    if (args.Has("-A")) {
      rows = UnstagedDisplayOrder(loader.Unstaged);
    } else if (!args.Positional().empty()) {
      rows = SelectRows(UnstagedDisplayOrder(loader.Unstaged),
                        StoredNames(args.Positional(), engine.RootDir), "unstaged change");
    }
    loader.AddToCommit(rows);
    if (loader.StagedSnapshot->Files.Empty()) throw EPeltoError("No files for commit.");
    engine.ChangeLastCommit(comment, author.Name, *last, *loader.StagedSnapshot, author.EMail);
    RebuildCacheAfterCommit(engine, ctx);
    ctx.Out << "Changed version " << last->Version << ".\n";
    return 0;
  }
}

}  // namespace pelto::cli
