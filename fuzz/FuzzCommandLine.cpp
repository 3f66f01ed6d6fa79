// Command lines from any bytes (arguments cut at NUL): the program's
// open= parser and the argument parser of pelto-cli's verbs.

#include "FuzzSupport.h"
#include "cli/Cli.h"
#include "cli/Names.h"
#include "platform/Paths.h"
#include "settings/uCommandLine.h"
#include "store/Names.h"

namespace pelto::fuzz {

namespace {

// Every argument must become one parameter. Each name must already be lower-case, and each value
// must come out unchanged by `TrimControls`. Each parameter must also point back at this parser
// and be found again by its own name.
void CheckProgramLine(const std::vector<std::string>& args) {
  TCommandLineParser parser;
  parser.Parse(args);
  FUZZ_CHECK(parser.Count() == static_cast<int>(args.size()), "parameters lost");
  for (int i = 0; i < parser.Count(); ++i) {
    const TCommandLineParameter& p = parser.Items(i);
    FUZZ_CHECK(p.Name == LowerCase(p.Name), Printable(args[static_cast<std::size_t>(i)]));
    FUZZ_CHECK(p.Value == std::string(TrimControls(p.Value)),
               Printable(args[static_cast<std::size_t>(i)]));
    FUZZ_CHECK(&p.Parser == &parser, "parser");
    const TCommandLineParameter* found = parser.Find(p.Name);
    FUZZ_CHECK(found != nullptr && found->Name == p.Name, Printable(p.Name));
  }
  // The result is ignored; the call only has to run without a fault.
  parser.Has("open");
}

// Declares flags and options before parsing. A usage error from `Parse` or `Number` counts as a
// sound refusal and ends the check.
void CheckVerbLine(const std::vector<std::string>& args) {
  cli::ArgParser parser(args);
  parser.Flag("-A");
  parser.Flag("--amend");
  parser.Option("-m");
  parser.Option("-U");
  parser.Option("--author");
  parser.OptionalValue("--color");
  try {
    parser.Parse();
    parser.Number("-U", 3);
  } catch (const cli::EUsage&) {
    return;
  }
  // Parsing can only drop arguments, never add them.
  FUZZ_CHECK(parser.Positional().size() <= args.size(), "positional arguments appeared");
  parser.Value("-m");
  parser.Has("--amend");
  // Names typed in /w/sub of the working copy /w: stored names that stay
  // inside it, or refused.
  const cli::TCommandNames names("/w/sub", "/w/");
  // Each positional argument either is refused with a usage error or becomes a stored name. A
  // stored name holds no '/' and is empty or a safe relative name.
  for (const std::string& a : parser.Positional()) {
    try {
      const std::string stored = names.Stored(a);
      FUZZ_CHECK(stored.find('/') == std::string::npos, Printable(a));
      FUZZ_CHECK(stored.empty() || platform::IsSafeRelativeName(stored), Printable(a));
      names.Shown(stored);
    } catch (const cli::EUsage&) {
    }
    try {
      // A version argument is refused or gives 1 or more.
      FUZZ_CHECK(cli::ParseVersionArg(a) >= 1, Printable(a));
    } catch (const cli::EUsage&) {
    }
  }
}

}  // namespace

// NUL bytes separate the arguments, with at most 4096 parts. For example, "a\0b\0" gives "a", "b"
// and an empty last argument.
void FuzzCommandLine(std::string_view data) {
  std::vector<std::string> args;
  for (std::string_view part : SplitParts(data, std::string_view("\0", 1), 4096))
    args.emplace_back(part);
  // `SplitParts` returns one empty part for empty data. Clearing it makes empty input an empty
  // command line rather than a single empty argument.
  if (data.empty()) args.clear();
  CheckProgramLine(args);
  CheckVerbLine(args);
}

}  // namespace pelto::fuzz
