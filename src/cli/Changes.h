#pragma once
// Changes of files printed for people and for patch tools: as a patch,
// as counts per file (--stat), as letters and names (--name-status) or
// side by side; diff, show and log share them and their options.

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "cli/Cli.h"
#include "cli/Names.h"
#include "cli/Output.h"
#include "diff/UnifiedDiff.h"
#include "workspace/History.h"

namespace pelto::cli {

enum class TChangeShape { None, Patch, Stat, NameStatus, SideBySide };

struct TChangeOutput {
  TChangeShape Shape = TChangeShape::Patch;
  TPatchOptions Patch;     // -U N, --binary
  std::size_t Width = 80;  // side by side: the whole line
};

// Declares -U/--unified, --binary and the shape flags `shapes` names
// (among "-p", "--patch", "--stat", "--name-status", "--side-by-side";
// --side-by-side brings --width).
void DeclareChangeOptions(ArgParser& args, const std::vector<const char*>& shapes);
// The output the options ask for, `fallback` when they name no shape.
// Raises EUsage when they name more than one ("give one of ...").
TChangeOutput TakeChangeOptions(const ArgParser& args, const std::vector<const char*>& shapes,
                                TChangeShape fallback);

void PrintChanges(std::ostream& out, const std::vector<TFileChange>& changes,
                  const TChangeOutput& how, const TCommandNames& names, const TStyle& style);

}  // namespace pelto::cli
