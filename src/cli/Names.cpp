/*
 * Converts file names between the command line and the repository. TCommandNames keeps the
 * working-copy root and the command's folder, both as an absolute path and as its folders below
 * the root. Stored resolves a typed name against the folder and keeps it inside the root. Shown
 * walks a stored name against those folders to write it relative to the folder again.
 */
#include "cli/Names.h"

#include <algorithm>

#include "cli/Cli.h"
#include "platform/Paths.h"
#include "workspace/Rows.h"
#include "workspace/Text.h"

namespace pelto::cli {

namespace {

std::vector<std::string> Split(std::string_view path, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == std::string_view::npos) end = path.size();
    // Empty parts are skipped: "src//lib/" gives {"src", "lib"}.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

TCommandNames::TCommandNames(std::string_view dir, std::string rootDir)
    : rootDir_(std::move(rootDir)), base_(platform::AbsolutePath(dir)) {
  const std::string base = platform::WithTrailingSeparator(base_);
  // Only a folder below the root gets parts; the root itself or a folder outside it gets none.
  // E.g. /w/src/ under /w/ gives {"src"}.
  if (base.size() > rootDir_.size() && base.compare(0, rootDir_.size(), rootDir_) == 0)
    baseParts_ = Split(std::string_view(base).substr(rootDir_.size()), '/');
}

std::string TCommandNames::Stored(std::string_view typed) const {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string absolute =
      platform::AbsolutePath(!path.empty() && path[0] == '/' ? path : base_ + "/" + path);
  const std::string withSlash = platform::WithTrailingSeparator(absolute);
  // The name is compared with its trailing separator added, so a name that resolves to the root
  // gives the empty stored name.
  if (withSlash == rootDir_) return {};
  // The root ends with '/', so a sibling such as /wx does not pass as inside /w/.
  if (absolute.size() <= rootDir_.size() || absolute.compare(0, rootDir_.size(), rootDir_) != 0)
    throw EUsage(Format("'%.*s' is outside the working copy %s", static_cast<int>(typed.size()),
                        typed.data(), rootDir_.c_str()));
  // E.g. from /w/src, "../README" resolves to /w/README and is stored as "README".
  std::string stored = absolute.substr(rootDir_.size());
  std::replace(stored.begin(), stored.end(), '/', '\\');
  if (!platform::IsSafeRelativeName(stored))
    throw EUsage(Format("'%.*s' is no name the repository can hold", static_cast<int>(typed.size()),
                        typed.data()));
  return stored;
}

std::vector<std::string> TCommandNames::Stored(const std::vector<std::string>& typed) const {
  std::vector<std::string> out;
  out.reserve(typed.size());
  for (const std::string& t : typed) out.push_back(Stored(t));
  return out;
}

std::string TCommandNames::Shown(std::string_view stored) const {
  // The name's parts one at a time (empty ones skipped, as Split does): a
  // status of many files shows every name without a list of parts for each.
  std::size_t at = 0;
  std::string_view part;
  const auto next = [&] {
    while (at < stored.size()) {
      std::size_t end = stored.find('\\', at);
      if (end == std::string_view::npos) end = stored.size();
      part = stored.substr(at, end - at);
      at = end + 1;
      if (!part.empty()) return true;
    }
    return false;
  };
  // The folders the name shares with the base, then up and down.
  bool more = next();
  std::size_t common = 0;
  while (more && common < baseParts_.size() && SameText(baseParts_[common], part)) {
    ++common;
    more = next();
  }
  std::string shown;
  shown.reserve(stored.size() + 3 * (baseParts_.size() - common));
  // One ".." for each base folder the name does not share: from src, "README" gives "../README",
  // while "src" itself gives "", shown as ".".
  for (std::size_t i = common; i < baseParts_.size(); ++i) shown += shown.empty() ? ".." : "/..";
  for (; more; more = next()) {
    if (!shown.empty()) shown += '/';
    shown += part;
  }
  return shown.empty() ? "." : shown;
}

std::string TCommandNames::Slashed(std::string_view stored) {
  return ShownName(stored);
}

std::string ShellWord(std::string_view text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._-/+=:@,").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(text);
  std::string out = "'";
  // A single quote closes the quotes, adds an escaped quote and reopens them: it's becomes
  // 'it'\''s'. Empty text is not plain and becomes ''.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace pelto::cli
