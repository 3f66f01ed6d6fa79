#pragma once
// pelto-cli: the headless companion that runs the engine from a terminal.
// Each verb is one function over a parsed command line.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

namespace pelto::cli {

// A command line that cannot be understood; the message says why.
class EUsage : public EPeltoError {
 public:
  using EPeltoError::EPeltoError;
};

struct Context {
  std::string Dir;                // -C, or the current directory
  std::vector<std::string> Args;  // the verb's own arguments
  std::ostream& Out;
  std::ostream& Err;
  bool StdoutIsTerminal = false;
  bool StderrIsTerminal = false;
  bool StdinIsTerminal = false;
};

struct Verb {
  const char* Name;
  const char* Usage;    // one line: "log"
  const char* Summary;  // one line for the verb list
  const char* Help;     // what --help adds below the usage
  std::function<int(Context&)> Run;
};

// The verbs, in the order --help lists them.
const std::vector<Verb>& Verbs();

// Flags and positional arguments of a verb. Unknown flags are refused.
class ArgParser {
 public:
  explicit ArgParser(const std::vector<std::string>& args) : args_(args) {}
  // Declares a flag without value ("--all") or with one ("-m", "--author").
  void Flag(std::string_view name) { flags_.emplace_back(name); }
  void Option(std::string_view name) { options_.emplace_back(name); }
  void Parse();

  bool Has(std::string_view name) const;
  // The value of the last occurrence of an option; empty when absent.
  std::string Value(std::string_view name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  const std::vector<std::string>& args_;
  std::vector<std::string> flags_, options_;
  std::vector<std::pair<std::string, std::string>> seen_;
  std::vector<std::string> positional_;
};

// A name as the user typed it ("sub/a.txt" or "sub\a.txt") in the stored
// form ("sub\a.txt").
std::string StoredNameArg(std::string_view arg);

// Parses a positive 32-bit version number or raises EUsage.
int ParseVersionArg(std::string_view arg);

}  // namespace pelto::cli
