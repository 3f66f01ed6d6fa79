/*
 * Declares one entry point per command-line verb, each taking the shared Context and returning the
 * process exit status. import-git returns 1 after a cancel, and usage errors and refusals leave as
 * thrown exceptions rather than as return values.
 */
#pragma once
// The verb functions; the table that names them is in Verbs.cpp.

#include "cli/Cli.h"

namespace pelto::cli {

int RunInit(Context& ctx);
int RunRoot(Context& ctx);
int RunConfig(Context& ctx);
int RunLog(Context& ctx);
int RunShow(Context& ctx);
int RunCat(Context& ctx);
int RunAnnotate(Context& ctx);
int RunStatus(Context& ctx);
int RunRebuildCache(Context& ctx);
int RunAdd(Context& ctx);
int RunReset(Context& ctx);
int RunRevert(Context& ctx);
int RunIgnore(Context& ctx);
int RunUnignore(Context& ctx);
int RunRemove(Context& ctx);
int RunMove(Context& ctx);
int RunCommit(Context& ctx);
int RunDiff(Context& ctx);
int RunVerify(Context& ctx);
int RunRepair(Context& ctx);
int RunImportGit(Context& ctx);
int RunShelve(Context& ctx);
int RunExportGit(Context& ctx);

}  // namespace pelto::cli
