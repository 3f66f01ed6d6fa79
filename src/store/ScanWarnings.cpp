/*
 * Builds the one-line scan summary: warnings are counted per kind in an array indexed by the
 * enumeration value, then kinds are walked in enumeration order and each one that occurred adds
 * its phrase from kPhrases.
 */
#include "store/ScanWarnings.h"

#include <array>

namespace pelto {

namespace {

// What a kind's part of the summary says: "<count> <noun> <what>", or the
// fixed text of a kind that is told once however often it arose.
struct Phrase {
  const char* Singular;
  const char* Plural;
  const char* What;
  const char* Fixed = nullptr;
};

// One row per kind, in the enumeration's order; the size follows Other being last, so a new kind
// needs its row at the same place.
constexpr std::array<Phrase, static_cast<std::size_t>(TScanWarningKind::Other) + 1> kPhrases{{
    {"symbolic link", "symbolic links", "skipped"},
    {"special file", "special files", "skipped"},
    {"name holding '\\'", "names holding '\\'", "skipped"},
    {"name differing only in letter case", "names differing only in letter case", "skipped"},
    {"unreadable folder", "unreadable folders", "skipped"},
    {"undone rename", "undone renames", "forgotten"},
    {"", "", "", "status cache damaged (rebuilding it repairs it)"},
    {"other warning", "other warnings", ""},
}};

}  // namespace

std::string SummarizeScanWarnings(std::span<const TScanWarning> warnings) {
  // A lone warning of no kind shows its own text, not "1 other warning".
  if (warnings.size() == 1 && warnings[0].Kind == TScanWarningKind::Other) return warnings[0].Text;
  std::array<int, kPhrases.size()> counts{};
  for (const TScanWarning& w : warnings) ++counts[static_cast<std::size_t>(w.Kind)];
  std::string line;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    if (counts[kind] == 0) continue;
    const Phrase& p = kPhrases[kind];
    if (!line.empty()) line += ", ";
    // Fixed text ignores the count: three damaged-cache warnings still read once.
    if (p.Fixed) {
      line += p.Fixed;
      continue;
    }
    // Counts of 96 links and 1 special file give "96 symbolic links skipped, 1 special file
    // skipped".
    line += std::to_string(counts[kind]) + " " + (counts[kind] == 1 ? p.Singular : p.Plural);
    if (*p.What) line += std::string(" ") + p.What;
  }
  return line;
}

}  // namespace pelto
