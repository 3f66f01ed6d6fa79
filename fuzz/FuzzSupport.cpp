/*
 * Holds the shared helpers of the fuzz targets. It keeps the name table that the entry point
 * searches, and `Fail`, which aborts or throws depending on one process-wide flag. It also has the
 * input helpers: `SplitParts` cuts one input into pieces and `Printable` escapes bytes for failure
 * messages.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace pelto::fuzz {

namespace {
// False by default, so a broken check aborts the process unless `SetThrowOnFailure(true)` was
// called first.
bool throwOnFailure = false;
}

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets{
      {"container", FuzzContainer},
      {"engine_load", FuzzEngineLoad},
      {"history", FuzzHistory},
      {"rename", FuzzRename},
      {"ignore", FuzzIgnore},
      {"filetypes", FuzzFileTypes},
      {"json", FuzzJson},
      {"options", FuzzOptions},
      {"recent_projects", FuzzRecentProjects},
      {"command_line", FuzzCommandLine},
      {"text_comparer", FuzzTextComparer},
      {"char_diff", FuzzCharDiff},
      {"git_stream", FuzzGitStream},
  };
  return targets;
}

const Target* FindTarget(std::string_view name) {
  // A linear, exact, case-sensitive match. The first entry with that name wins.
  for (const Target& t : Targets())
    if (name == t.Name) return &t;
  return nullptr;
}

void SetThrowOnFailure(bool on) {
  throwOnFailure = on;
}

void Fail(const std::string& what) {
  // The message is flushed before `abort` so that it reaches standard error.
  if (throwOnFailure) throw EInvariant(what);
  std::fprintf(stderr, "==pelto-fuzz== invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<std::string_view> SplitParts(std::string_view data, std::string_view separator,
                                         std::size_t maxParts) {
  std::vector<std::string_view> parts;
  // Stops once `maxParts` - 1 pieces are cut, so the remainder becomes the last part. For example,
  // "a|b|c" cut at "|" with `maxParts` 2 gives "a" and "b|c". With `maxParts` 0 or 1, or with no
  // separator found, the whole input comes back as one part. Empty data gives one empty part.
  while (parts.size() + 1 < maxParts) {
    const auto at = data.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + separator.size());
  }
  parts.push_back(data);
  return parts;
}

std::string Printable(std::string_view bytes, std::size_t max) {
  std::string out;
  for (char c : bytes) {
    // The length is checked before each byte, so "..." is added only when bytes remain. The text
    // can run up to three characters past `max` through a final escape.
    if (out.size() >= max) {
      out += "...";
      break;
    }
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, so any "\x" in a message is always an escape. A NUL byte, for
    // example, shows as "\x00".
    if (u >= 32 && u < 127 && c != '\\') {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    }
  }
  return out;
}

}  // namespace pelto::fuzz
