#include "cli/Cli.h"

#include <algorithm>
#include <charconv>

namespace pelto::cli {

void ArgParser::Parse() {
  bool onlyPositional = false;
  for (size_t i = 0; i < args_.size(); ++i) {
    const std::string& a = args_[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (std::find(flags_.begin(), flags_.end(), name) != flags_.end() && !inlineValue) {
      seen_.emplace_back(name, "");
    } else if (std::find(options_.begin(), options_.end(), name) != options_.end()) {
      if (!inlineValue) {
        if (i + 1 >= args_.size()) throw EUsage(Format("option %s needs a value", name.c_str()));
        value = args_[++i];
      }
      seen_.emplace_back(name, value);
    } else {
      throw EUsage(Format("unknown option %s", a.c_str()));
    }
  }
}

bool ArgParser::Has(std::string_view name) const {
  return std::any_of(seen_.begin(), seen_.end(), [&](const auto& p) { return p.first == name; });
}

std::string ArgParser::Value(std::string_view name) const {
  for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
    if (it->first == name) return it->second;
  return {};
}

std::string StoredNameArg(std::string_view arg) {
  std::string s(arg);
  std::replace(s.begin(), s.end(), '/', '\\');
  while (s.size() > 2 && s[0] == '.' && s[1] == '\\') s.erase(0, 2);
  return s;
}

int ParseVersionArg(std::string_view arg) {
  int v = 0;
  const auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
  if (ec != std::errc() || p != arg.data() + arg.size() || v < 1)
    throw EUsage(Format("invalid version number '%.*s'", static_cast<int>(arg.size()), arg.data()));
  return v;
}

}  // namespace pelto::cli
