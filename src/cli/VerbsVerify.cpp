// verify: the repository checked for damage.

#include <ostream>

#include "cli/Cli.h"
#include "cli/Repository.h"
#include "cli/Verbs.h"
#include "workspace/Verify.h"

namespace pelto::cli {

int RunVerify(Context& ctx) {
  ArgParser args(ctx.Args);
  args.Parse();
  if (!args.Positional().empty()) throw EUsage("verify takes no arguments");
  const std::string root = RequireRepository(ctx);
  ProgressLine progress(ctx);
  const TVerifyReport report = CheckRepository(root, progress.Progress());
  for (const std::string& problem : report.Problems) ctx.Out << problem << "\n";
  if (!report.Healthy()) {
    ctx.Out.flush();
    ctx.Err << Format("%zu problem%s found.\n", report.Problems.size(),
                      report.Problems.size() == 1 ? "" : "s");
    return 1;
  }
  ctx.Out << Format("No problems found (%d version%s checked).\n", report.Versions,
                    report.Versions == 1 ? "" : "s");
  return 0;
}

}  // namespace pelto::cli
