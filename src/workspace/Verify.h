#pragma once
// Checking a repository for damage, for a front end.

#include <string_view>

#include "../engine/uPeltoVerify.h"

namespace pelto {

// Checks the repository that holds `dir` without changing anything (what
// engine/uPeltoVerify.h describes): every problem is one line of the report.
TVerifyReport CheckRepository(std::string_view dir, TProgress& progress = NoProgress());

}  // namespace pelto
