/*
 * Turns the colour and pager options and the environment into the context's settings and escape
 * sequences. A verb declares and takes the options, UseColor decides from them whether TStyle is
 * on, and StartPager starts the pager at most once per context. PatchPrinter returns a sink that
 * colours patch lines by kind.
 */
#include "cli/Output.h"

#include <cstdlib>
#include <ostream>

#include "platform/Pager.h"
#include "platform/Paths.h"

namespace pelto::cli {

void DeclareOutputOptions(ArgParser& args) {
  args.OptionalValue("--color");
  args.Flag("--no-pager");
}

TColorWhen ParseColorWhen(std::string_view value) {
  // An empty value means "--color" was given alone.
  if (value.empty() || value == "always") return TColorWhen::Always;
  if (value == "never") return TColorWhen::Never;
  if (value == "auto") return TColorWhen::Auto;
  throw EUsage(Format("--color takes always, never or auto, not '%.*s'",
                      static_cast<int>(value.size()), value.data()));
}

void TakeOutputOptions(Context& ctx, const ArgParser& args) {
  // Only options that were given change the context.
  if (args.Has("--color")) ctx.ColorWhen = ParseColorWhen(args.Value("--color"));
  if (args.Has("--no-pager")) ctx.UsePager = false;
}

bool UseColor(const Context& ctx) {
  // An explicit always or never overrides every terminal and environment check.
  if (ctx.ColorWhen != TColorWhen::Auto) return ctx.ColorWhen == TColorWhen::Always;
  if (!ctx.StdoutIsTerminal) return false;
  if (auto noColor = platform::GetEnv("NO_COLOR"); noColor && !noColor->empty()) return false;
  return platform::GetEnv("TERM").value_or("") != "dumb";
}

void StartPager(Context& ctx) {
  if (ctx.Pager || !ctx.UsePager || !ctx.StdoutIsTerminal) return;
  std::string command = "less -FRX";
  // A set PELTO_PAGER wins over PAGER even when empty, and an empty value then turns the pager
  // off.
  if (auto own = platform::GetEnv("PELTO_PAGER"))
    command = *own;
  else if (auto pager = platform::GetEnv("PAGER"))
    command = *pager;
  if (command.find_first_not_of(" \t") == std::string::npos || command == "cat") return;
  // Text already written is flushed before the pager is created.
  ctx.Out.flush();
  ctx.Pager = std::make_unique<platform::Pager>(command);
}

int OutputWidth() {
  if (auto columns = platform::GetEnv("COLUMNS")) {
    // A COLUMNS value that is not a positive number is ignored.
    const int n = std::atoi(columns->c_str());
    if (n > 0) return n;
  }
  const int terminal = platform::TerminalColumns();
  return terminal > 0 ? terminal : 80;
}

std::string TStyle::Paint(std::string_view text, const char* sgr) const {
  // Empty text stays empty, with no escape pair.
  if (!on_ || text.empty()) return std::string(text);
  return std::string(sgr) + std::string(text) + "\033[m";
}

TPatchSink PatchPrinter(std::ostream& out, const TStyle& style) {
  // out is captured by reference and must outlive the sink; style is captured by copy.
  return [&out, style](TPatchLineKind kind, std::string_view text) {
    const char* sgr = nullptr;
    switch (kind) {
      case TPatchLineKind::Header:
        sgr = TStyle::kBold;
        break;
      case TPatchLineKind::Hunk:
        sgr = TStyle::kCyan;
        break;
      case TPatchLineKind::Removed:
        sgr = TStyle::kRed;
        break;
      case TPatchLineKind::Added:
        sgr = TStyle::kGreen;
        break;
      default:
        break;
    }
    if (!sgr || !style.On()) {
      out << text;
      return;
    }
    // The colour ends before the line end (LF, or the CR LF the line carries).
    std::size_t body = text.size() - 1;
    if (body > 0 && text[body - 1] == '\r') --body;
    out << sgr << text.substr(0, body) << style.Reset() << text.substr(body);
  };
}

}  // namespace pelto::cli
