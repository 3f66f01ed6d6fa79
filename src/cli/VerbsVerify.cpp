// verify and repair: the repository checked for damage, History.txt rebuilt.

#include <ostream>

#include "cli/Cli.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "workspace/Verify.h"

namespace pelto::cli {

// Writes each problem found on stdout and the count on stderr, exiting with 1 if the repository is
// not healthy. When no problems are found, it reports how many versions were checked and exits
// with 0.
int RunVerify(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("verify takes no arguments");
  const std::string root = RequireRepository(ctx);
  ProgressLine progress(ctx);
  const TVerifyReport report = CheckRepository(root, progress.Progress());
  for (const std::string& problem : report.Problems) ctx.Out << problem << "\n";
  if (!report.Healthy()) {
    // Flushing stdout first keeps the problem list ahead of the count when both streams go to the
    // same terminal.
    ctx.Out.flush();
    ctx.Err << Format("%zu problem%s found.\n", report.Problems.size(),
                      report.Problems.size() == 1 ? "" : "s");
    return 1;
  }
  ctx.Out << Format("No problems found (%d version%s checked).\n", report.Versions,
                    report.Versions == 1 ? "" : "s");
  return 0;
}

int RunRepair(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("repair takes no arguments");
  const TRepairReport report = RepairRepository(RequireRepository(ctx));
  // Repair notes go to stderr as warnings, whether or not History.txt is rewritten.
  for (const std::string& note : report.Notes) ctx.Err << "warning: " << note << "\n";
  const std::size_t n = report.Versions.size();
  // The first and last entries of the list form the range. For example, versions 3, 4 and 7 read
  // "3 versions (3 to 7)".
  const std::string versions = n == 0   ? std::string("no version")
                               : n == 1 ? Format("1 version (%d)", report.Versions.front())
                                        : Format("%zu versions (%d to %d)", n,
                                                 report.Versions.front(), report.Versions.back());
  // When nothing was rewritten, the command still exits with 0 and lists the versions found.
  if (!report.Rewritten) {
    ctx.Out << "History.txt lists the versions already: " << versions << ".\n";
    return 0;
  }
  ctx.Out << "Rebuilt History.txt: " << versions << ".\n";
  // KeptAs is empty when no earlier file was set aside.
  if (!report.KeptAs.empty())
    ctx.Out << "The file it replaced is kept as " << report.KeptAs << ".\n";
  return 0;
}

}  // namespace pelto::cli
