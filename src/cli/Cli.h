#pragma once
// pelto-cli: the command-line companion that runs the engine from a
// terminal. Each verb is one function over a parsed command line.
//
// Exit status: 0 done, 1 failed (the one line on standard error says why),
// 2 the command line was wrong (EUsage).

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

namespace pelto::platform {
class Pager;
}

namespace pelto {
class TWorkspace;
}

namespace pelto::cli {

// A command line that cannot be understood; the message says why.
class EUsage : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

enum class TColorWhen { Auto, Always, Never };

struct Context {
  std::string Dir;                // -C, or the current directory
  std::vector<std::string> Args;  // the verb's own arguments
  std::ostream& Out;
  std::ostream& Err;
  bool StdoutIsTerminal = false;
  bool StderrIsTerminal = false;
  bool StdinIsTerminal = false;
  TColorWhen ColorWhen = TColorWhen::Auto;  // --color
  bool UsePager = true;                     // cleared by --no-pager
  bool Verbose = false;  // --verbose of a verb that scans: every warning, not their summary
  // The pager standard output goes through once a verb started it
  // (Output.h); main waits for it.
  std::unique_ptr<platform::Pager> Pager;

  // A new workspace for the verb, kept as long as the context. A scan of a
  // large working copy holds a row (and more) for each change; the program
  // ends without taking all that apart one piece at a time (see main).
  TWorkspace& NewWorkspace();

  Context(std::string dir, std::vector<std::string> args, std::ostream& out, std::ostream& err);
  ~Context();

 private:
  std::vector<std::unique_ptr<TWorkspace>> workspaces_;
};

struct Verb {
  const char* Name;
  const char* Usage;    // "log [-n N] [--oneline]"; more forms on lines of their own
  const char* Summary;  // one line for the verb list
  const char* Help;     // what --help adds below the usage
  std::function<int(Context&)> Run;
};

// The verbs, in the order the verb list shows them.
const std::vector<Verb>& Verbs();
const Verb* FindVerb(std::string_view name);

// The candidates closest to a mistyped word (at most two edits, or a
// candidate it begins), best first; none when nothing is close.
std::vector<std::string> Suggestions(std::string_view typed,
                                     const std::vector<std::string>& candidates);
// " (did you mean 'a' or 'b'?)", or "" without suggestions.
std::string DidYouMean(std::string_view typed, const std::vector<std::string>& candidates);

// Flags and positional arguments of a verb. Unknown flags are refused.
class ArgParser {
 public:
  explicit ArgParser(const std::vector<std::string>& args) : args_(args) {}
  // A flag without value ("--all"), an option with one ("-m", "--author":
  // "-m TEXT", "-mTEXT", "--author=NAME"), or a flag that may carry one
  // after '=' ("--color", "--color=never").
  void Flag(std::string_view name) { flags_.emplace_back(name); }
  void Option(std::string_view name) { options_.emplace_back(name); }
  void OptionalValue(std::string_view name) { optional_.emplace_back(name); }
  void Parse();

  bool Has(std::string_view name) const;
  // The value of the last occurrence of an option; empty when absent.
  std::string Value(std::string_view name) const;
  const std::vector<std::string>& Positional() const { return positional_; }
  // Where the words after "--" begin in Positional(); its size without one.
  std::size_t AfterDashes() const { return afterDashes_; }
  // A non-negative number given to option `name`, or `fallback` without it.
  int Number(std::string_view name, int fallback) const;

 private:
  const std::vector<std::string>& args_;
  std::vector<std::string> flags_, options_, optional_;
  std::vector<std::pair<std::string, std::string>> seen_;
  std::vector<std::string> positional_;
  std::size_t afterDashes_ = static_cast<std::size_t>(-1);
};

// Parses a positive 32-bit version number or raises EUsage.
int ParseVersionArg(std::string_view arg);

}  // namespace pelto::cli
