// Ignore.txt from any bytes, read both ways the program reads it: as the
// engine's list of exact names and as the name patterns of the working-copy
// enumeration.

#include "FuzzSupport.h"
#include "engine/uPeltoIgnore.h"
#include "store/Names.h"
#include "store/TextLines.h"
#include "store/uMyFileObjects.h"

namespace pelto::fuzz {

namespace {

void CheckEngineList(const std::vector<std::string>& lines) {
  TPelto_IgonreList list(nullptr);
  list.Assign(lines);
  const std::vector<std::string> entries = list.Entries();
  FUZZ_CHECK(entries.size() <= lines.size(), "entries appeared");
  for (std::size_t i = 1; i < entries.size(); ++i)
    FUZZ_CHECK(CompareOrdinal(UpperCase(entries[i - 1]), UpperCase(entries[i])) < 0,
               "entries out of order: " + Printable(entries[i]));
  for (const std::string& line : lines) {
    FUZZ_CHECK(list.Contains(line), Printable(line));
    FUZZ_CHECK(list.Contains(LowerCase(line)) && list.Contains(UpperCase(line)), Printable(line));
  }
  // Written and read again, the list is the same.
  TPelto_IgonreList back(nullptr);
  back.Assign(entries);
  FUZZ_CHECK(back.Entries() == entries, "the list changes in writing");
  back.Add("Extra\\Name.TXT");
  FUZZ_CHECK(back.Contains("extra\\name.txt"), "an added name is not held");
}

void CheckPatterns(const std::vector<std::string>& lines) {
  TFileIgnoreList patterns;
  for (const std::string& line : lines) patterns.Add(line);
  for (const TFileIgnoreObject& p : patterns) {
    FUZZ_CHECK(!p.Pattern.empty() && p.Pattern == std::string(TrimControls(p.Pattern)),
               Printable(p.Pattern));
    FUZZ_CHECK(p.CoreLength == static_cast<int>(p.Core.size()), Printable(p.Pattern));
    // Every pattern matches its own text, whatever the case.
    FUZZ_CHECK(p.Matches(p.Pattern), Printable(p.Pattern));
    FUZZ_CHECK(p.Matches(UpperCase(p.Pattern)) && p.Matches(LowerCase(p.Pattern)),
               Printable(p.Pattern));
    // And a name built around its core the way its kind says.
    std::string name = p.Core;
    if (p.Kind == ikEndsWith || p.Kind == ikContains) name = "x" + name;
    if (p.Kind == ikStartsWith || p.Kind == ikContains) name += "y";
    FUZZ_CHECK(p.Matches(name), Printable(p.Pattern));
    FUZZ_CHECK(patterns.Matches(name), Printable(p.Pattern));
  }
  for (const std::string& line : lines) patterns.Matches(line);
}

}  // namespace

void FuzzIgnore(std::string_view data) {
  std::vector<std::string> lines;
  for (std::string_view line : SplitLines(data)) lines.emplace_back(line);
  CheckEngineList(lines);
  CheckPatterns(lines);
}

}  // namespace pelto::fuzz
