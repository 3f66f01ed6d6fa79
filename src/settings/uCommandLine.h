#pragma once
// The program's command line as named parameters: open=<folder> makes the
// program open that folder as the project once its window is up.

#include <span>
#include <string>
#include <string_view>

#include "../store/OwningList.h"

namespace pelto {

class TCommandLineParser;

// One argument split at its first separator: "name=value". A bare word
// is a name without value.
class TCommandLineParameter {
 public:
  TCommandLineParameter(TCommandLineParser& parser, std::string_view argument);

  std::string Value;  // after the separator, trimmed, case kept
  std::string Name;   // before it, trimmed, lower case, without the prefix
  TCommandLineParser& Parser;
};

class TCommandLineParser {
 public:
  OwningList<TCommandLineParameter> Parameters;
  char Separator = '=';
  char Prefix = '/';  // an optional switch character before a name

  // The arguments this process was started with.
  void Parse();
  // `arguments` are those after the program's name.
  void Parse(std::span<const std::string> arguments);

  // The first parameter named exactly `name`, or null.
  TCommandLineParameter* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  int Count() const { return Parameters.Count(); }
  TCommandLineParameter& Items(int index) const { return Parameters[index]; }
};

}  // namespace pelto
