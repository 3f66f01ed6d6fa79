#pragma once
// "Show Changes" in the comparer the options choose, for the workspace's
// sessions: an outside program is started; the program's own side-by-side
// view is handed back to the front end, which shows it.

#include <functional>
#include <optional>

#include "../engine/uShowChanges.h"
#include "Workspace.h"

namespace pelto {

class TExternalComparer;

// The comparison `prepare` describes (none: nothing to compare) in
// `comparer` (none: the options choose no comparer). Raises when an outside
// program cannot be started.
TShowChangesResult ShowComparison(TExternalComparer* comparer,
                                  const std::function<std::optional<TComparison>()>& prepare);

}  // namespace pelto
