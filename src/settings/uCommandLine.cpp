/*
 * Splits command-line arguments into name/value parameters owned by the parser, which finds them
 * by exact lower-case name.
 */
#include "settings/uCommandLine.h"

#include <memory>
#include <vector>

#include "platform/Process.h"
#include "store/Names.h"

namespace pelto {

TCommandLineParameter::TCommandLineParameter(TCommandLineParser& parser, std::string_view argument)
    : Parser(parser) {
  const size_t sep = argument.find(parser.Separator);
  if (sep == std::string_view::npos) {
    // A bare word is lowered but not trimmed, unlike a name before a separator.
    Name = LowerCase(argument);
  } else {
    Name = LowerCase(TrimControls(argument.substr(0, sep)));
    Value = std::string(TrimControls(argument.substr(sep + 1)));
  }
  // Only a leading switch character is one; inside a name it is a letter.
  if (!Name.empty() && Name.front() == parser.Prefix) Name.erase(0, 1);
}

void TCommandLineParser::Parse() {
  const std::vector<std::string> args = platform::ProcessArguments();
  // Drops the first argument, the program's name, unless the list is empty.
  Parse(std::span<const std::string>(args).subspan(args.empty() ? 0 : 1));
}

void TCommandLineParser::Parse(std::span<const std::string> arguments) {
  Parameters.Clear();
  for (const std::string& arg : arguments)
    Parameters.Add(std::make_unique<TCommandLineParameter>(*this, arg));
}

TCommandLineParameter* TCommandLineParser::Find(std::string_view name) const {
  for (TCommandLineParameter& p : Parameters)
    if (p.Name == name) return &p;
  return nullptr;
}

}  // namespace pelto
