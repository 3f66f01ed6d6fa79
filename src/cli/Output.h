#pragma once
// How a verb's output looks: colour, the pager, the width of the terminal.
//
// Colour: --color=always|never|auto (before the verb or among its options;
// "--color" alone is always); auto colours only a terminal, and not when
// NO_COLOR is set to anything or TERM is "dumb". The pager: $PELTO_PAGER,
// else $PAGER, else "less -FRX", only when standard output is a terminal and
// --no-pager was not given; "" or "cat" turn it off.

#include <string>
#include <string_view>

#include "cli/Cli.h"
#include "diff/UnifiedDiff.h"

namespace pelto::cli {

// Declares --color[=WHEN] and --no-pager among a verb's options, and takes
// them into the context after parsing.
void DeclareOutputOptions(ArgParser& args);
void TakeOutputOptions(Context& ctx, const ArgParser& args);
// "always", "never" or "auto"; raises EUsage for anything else.
TColorWhen ParseColorWhen(std::string_view value);

// Whether the verb's standard output gets colours.
bool UseColor(const Context& ctx);
// Starts the pager for what the verb prints next (call it when the output
// is about to begin, after the long work and its progress line).
void StartPager(Context& ctx);

// The width to lay text out in: COLUMNS, else the terminal's, else 80.
int OutputWidth();

// Escape sequences that are empty without colour.
class TStyle {
 public:
  explicit TStyle(bool on) : on_(on) {}
  bool On() const { return on_; }
  std::string Paint(std::string_view text, const char* sgr) const;
  const char* Start(const char* sgr) const { return on_ ? sgr : ""; }
  const char* Reset() const { return on_ ? "\033[m" : ""; }

  static constexpr const char* kRed = "\033[31m";
  static constexpr const char* kGreen = "\033[32m";
  static constexpr const char* kYellow = "\033[33m";
  static constexpr const char* kCyan = "\033[36m";
  static constexpr const char* kBold = "\033[1m";
  static constexpr const char* kRedBack = "\033[41m";
  static constexpr const char* kGreenBack = "\033[42m";
  static constexpr const char* kTint = "\033[48;5;224m";

 private:
  bool on_;
};

// Writes a patch's lines to `out`, coloured as git colours them when
// `style` is on (the colour ends before the line end).
TPatchSink PatchPrinter(std::ostream& out, const TStyle& style);

}  // namespace pelto::cli
