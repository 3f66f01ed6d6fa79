// import-git and export-git: a git history brought in, and the versions
// taken out as one.

#include <ostream>

#include "cli/Names.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "platform/Paths.h"
#include "workspace/GitHistory.h"

namespace pelto::cli {

namespace {

// Joins the count to the singular or plural word. Only exactly 1 takes the singular: Plural(1,
// "file", "files") gives "1 file", and Plural(0, ...) gives "0 files".
std::string Plural(int n, const char* one, const char* many) {
  return Format("%d %s", n, n == 1 ? one : many);
}

}  // namespace

int RunImportGit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("--branch");
  args.Option("--limit");
  args.Parse();
  if (args.Positional().size() != 1)
    throw EUsage("import-git needs the git repository to read: import-git GIT_REPO");
  TGitImportRequest request;
  // A name starting with '/' is taken as absolute. Any other name is joined to the command's
  // folder before AbsolutePath, so "../src" run from /home/a becomes /home/a/../src.
  const std::string& repo = args.Positional()[0];
  // Relative to the folder the command runs in, as every name is.
  request.Repository = platform::AbsolutePath(
      repo.starts_with("/") ? repo : platform::WithTrailingSeparator(ctx.Dir) + repo);
  if (args.Has("--branch")) request.Branch = args.Value("--branch");
  // The request's own branch stands when --branch is absent. An empty branch, or one beginning
  // with '-', is refused before anything is read.
  if (request.Branch.empty() || request.Branch.starts_with("-"))
    throw EUsage(Format("'%s' is not a branch", request.Branch.c_str()));
  // The default of 0 stands for no limit when --limit is absent. An explicit value that Number
  // gives as 0 is refused on the next line.
  request.Limit = args.Number("--limit", 0);
  if (args.Has("--limit") && request.Limit == 0) throw EUsage("--limit needs a number above 0");

  CancelOnInterrupt interrupt;
  TGitImportReport report;
  {
    // The interrupt token reaches the import through the progress line, so an interrupt can end it
    // early. The inner scope closes the progress line before the summary is written.
    ProgressLine progress(ctx, false, &interrupt.Token());
    report = ImportGit(ctx.Dir, request, progress.Progress());
  }
  const TCommandNames names(ctx.Dir, report.RootDir);
  ctx.Out << Format("Imported %s of %s from %s",
                    Plural(report.Imported, "commit", "commits").c_str(), request.Branch.c_str(),
                    ShellWord(repo).c_str());
  // Versions are reported from 1, so 5 imported commits add " as versions 1 to 5". With none
  // imported, the range is left out.
  if (report.Imported > 0) ctx.Out << Format(" as versions 1 to %d", report.Imported);
  ctx.Out << Format("; %s written into the working copy.\n",
                    Plural(report.WorkingFiles, "file", "files").c_str());
  // Both counts print whenever either is non-zero, e.g. "Skipped 2 symbolic links and 0
  // submodules".
  if (report.SkippedLinks + report.SkippedSubmodules > 0)
    ctx.Out << Format("Skipped %s and %s: a version holds neither.\n",
                      Plural(report.SkippedLinks, "symbolic link", "symbolic links").c_str(),
                      Plural(report.SkippedSubmodules, "submodule", "submodules").c_str());
  if (report.IgnoredGitFolder) ctx.Out << "Added .git to the ignore list.\n";
  for (const std::string& path : report.SkippedNames)
    ctx.Err << "warning: not imported, a version cannot hold its name beside another one: " << path
            << "\n";
  for (const std::string& name : report.LeftAsTheyWere)
    ctx.Err << "warning: left as it was, it differs from the last version: " << names.Shown(name)
            << "\n";
  // A cancel still prints the summary above. Standard output is flushed before the error line so
  // the two appear in order, and the exit status is 1.
  if (report.Cancelled) {
    ctx.Out.flush();
    ctx.Err << Format(
        "pelto-cli: Cancelled after %d of %d commits; the versions imported are "
        "kept.\n",
        report.Imported, report.Commits);
    return 1;
  }
  return 0;
}

int RunExportGit(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Option("--since");
  args.Option("--branch");
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("export-git takes no names");
  TGitExportRequest request;
  if (args.Has("--since")) request.Since = ParseVersionArg(args.Value("--since"));
  if (args.Has("--branch")) request.Branch = args.Value("--branch");
  if (request.Branch.empty() || request.Branch.starts_with("-"))
    throw EUsage(Format("'%s' is not a branch", request.Branch.c_str()));
  const std::string root = RequireRepository(ctx);
  ProgressLine progress(ctx);
  // Export bytes go to standard output piece by piece as the callback receives them. The final
  // flush pushes out whatever is still buffered.
  ExportGit(
      root, request,
      [&](std::string_view bytes) {
        ctx.Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      },
      progress.Progress());
  ctx.Out.flush();
  return 0;
}

}  // namespace pelto::cli
