/*
 * Reads and writes History.txt, one container name per line, each line giving its version through
 * HistoryLineVersion. LoadFromText appends only the lines that parse to a version of 0 or more,
 * and Add then refuses any revision below 1. SaveToText writes the names back in list order, each
 * ending in CR LF.
 */
#include "engine/uMyHistory.h"

#include <limits>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

std::int32_t HistoryLineVersion(std::string_view line) {
  // The extension starts at the last '.' after the last '\' or ':'.
  const auto sep = line.find_last_of("\\:");
  const auto dot = line.rfind('.');
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep))
    line = line.substr(0, dot);

  size_t i = 0;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == line.size()) return -1;
  std::int64_t value = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // The bound is one above the 32-bit maximum so that "-2147483648" still parses; a positive
    // value of that size is turned away at the check after the sign.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return -1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(value);
}

TMyHistoryItem& TMyHistoryData::Add(std::string name, std::int32_t revision) {
  if (revision < 1) throw EDamaged(Format("Invalid revision number %d", revision));
  auto item = std::make_unique<TMyHistoryItem>();
  item->Name = std::move(name);
  item->Revision = revision;
  return OwningList::Add(std::move(item));
}

void TMyHistoryData::LoadFromText(std::string_view text, std::vector<TSkippedLine>* skipped) {
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    const std::int32_t version = HistoryLineVersion(line);
    // A line such as "0.dat" gives 0, passes this test and makes Add raise EDamaged, which stops
    // the load part way.
    if (version < 0) {
      if (skipped && !TrimControls(line).empty())
        skipped->push_back(TSkippedLine{number, std::string(line)});
      continue;
    }
    Add(std::string(line), version);
  }
}

void TMyHistoryData::LoadFromFile(const std::string& path, std::vector<TSkippedLine>* skipped) {
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize), skipped);
}

std::string TMyHistoryData::SaveToText() const {
  std::string text;
  for (const TMyHistoryItem& item : *this) text += item.Name + "\r\n";
  return text;
}

void TMyHistoryData::SaveToFile(const std::string& path) const {
  platform::WriteFileAtomic(path, SaveToText());
}

std::vector<std::string> TMyHistoryData::Names() const {
  std::vector<std::string> names;
  for (const TMyHistoryItem& item : *this) names.push_back(item.Name);
  return names;
}

}  // namespace pelto
