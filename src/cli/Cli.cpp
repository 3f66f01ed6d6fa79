/*
 * Holds the verb context, verb lookup, close-match suggestions for mistyped words and the argument
 * parser. A verb declares its flags and options on an ArgParser, calls Parse, then reads Has,
 * Value, Number, Positional and AfterDashes. An unknown option raises EUsage, whose message ends
 * with DidYouMean over every declared name. Number and ParseVersionArg raise EUsage for any text
 * that is not a plain number in range.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <charconv>

#include "platform/Pager.h"
#include "workspace/Workspace.h"

namespace pelto::cli {

Context::Context(std::string dir, std::vector<std::string> args, std::ostream& out,
                 std::ostream& err)
    : Dir(std::move(dir)), Args(std::move(args)), Out(out), Err(err) {}

Context::~Context() = default;

TWorkspace& Context::NewWorkspace() {
  // emplace_back returns the new unique_ptr, and the context owns the workspace until it is
  // destroyed, so the returned reference stays valid for the whole verb.
  return *workspaces_.emplace_back(std::make_unique<TWorkspace>());
}

const Verb* FindVerb(std::string_view name) {
  for (const Verb& v : Verbs())
    if (name == v.Name) return &v;
  return nullptr;
}

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the cost from the first i characters of a to the first j of b; e.g. "lgo" to "log"
  // is 1, because swapping 'g' and 'o' costs one edit.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::vector<std::string> Suggestions(std::string_view typed,
                                     const std::vector<std::string>& candidates) {
  std::vector<std::pair<std::size_t, std::string>> close;
  // Short words get one edit of slack and longer ones two: "sta" accepts only distance 1, "stat"
  // accepts 2.
  const std::size_t limit = typed.size() <= 3 ? 1 : 2;
  for (const std::string& c : candidates) {
    const std::size_t d = EditDistance(typed, c);
    // Once at least two characters are typed, a candidate that begins with them counts as close
    // whatever its distance.
    if (d <= limit || (typed.size() >= 2 && c.starts_with(typed))) close.emplace_back(d, c);
  }
  // Stable, so candidates at equal distance keep the order the caller listed them in.
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (auto& [d, c] : close) out.push_back(c);
  return out;
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string>& candidates) {
  const auto found = Suggestions(typed, candidates);
  if (found.empty()) return {};
  std::string text = " (did you mean '" + found[0] + "'";
  if (found.size() > 1) text += " or '" + found[1] + "'";
  return text + "?)";
}

void ArgParser::Parse() {
  auto declared = [](const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  bool onlyPositional = false;
  for (size_t i = 0; i < args_.size(); ++i) {
    const std::string& a = args_[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      afterDashes_ = positional_.size();
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    // Only long names split at '=': "--author=N" gives name "--author" and value "N".
    if (auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    } else if (!a.starts_with("--") && a.size() > 2 && declared(options_, a.substr(0, 2))) {
      name = a.substr(0, 2);  // "-U5", "-mText"
      value = a.substr(2);
      inlineValue = true;
    }
    // A flag given a value ("--all=x") does not match as a flag and falls through to the checks
    // below.
    if (declared(flags_, name) && !inlineValue) {
      seen_.emplace_back(name, "");
    } else if (declared(optional_, name)) {
      seen_.emplace_back(name, value);
    } else if (declared(options_, name)) {
      if (!inlineValue) {
        if (i + 1 >= args_.size()) throw EUsage(Format("option %s needs a value", name.c_str()));
        // The next word becomes the value even when it begins with '-'.
        value = args_[++i];
      }
      seen_.emplace_back(name, value);
    } else {
      std::vector<std::string> known = flags_;
      known.insert(known.end(), options_.begin(), options_.end());
      known.insert(known.end(), optional_.begin(), optional_.end());
      throw EUsage(Format("unknown option %s%s", a.c_str(), DidYouMean(name, known).c_str()));
    }
  }
  // Without "--", AfterDashes equals the count of positional words, so a range starting there is
  // empty.
  if (!onlyPositional) afterDashes_ = positional_.size();
}

bool ArgParser::Has(std::string_view name) const {
  return std::any_of(seen_.begin(), seen_.end(), [&](const auto& p) { return p.first == name; });
}

std::string ArgParser::Value(std::string_view name) const {
  // Walks from the end, so the last occurrence wins: "-n 3 -n 5" gives "5".
  for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
    if (it->first == name) return it->second;
  return {};
}

int ArgParser::Number(std::string_view name, int fallback) const {
  if (!Has(name)) return fallback;
  const std::string text = Value(name);
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Rejects empty text, trailing characters ("5x" stops from_chars at 'x'), overflow and
  // negatives.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < 0)
    throw EUsage(Format("%.*s needs a number, not '%s'", static_cast<int>(name.size()), name.data(),
                        text.c_str()));
  return v;
}

int ParseVersionArg(std::string_view arg) {
  int v = 0;
  const auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
  if (ec != std::errc() || p != arg.data() + arg.size() || v < 1)
    throw EUsage(Format("invalid version number '%.*s'", static_cast<int>(arg.size()), arg.data()));
  return v;
}

}  // namespace pelto::cli
