#pragma once
// The verb functions; the table that names them is in Verbs.cpp.

#include "cli/Cli.h"

namespace pelto::cli {

int RunLog(Context& ctx);
int RunShow(Context& ctx);
int RunCat(Context& ctx);

}  // namespace pelto::cli
