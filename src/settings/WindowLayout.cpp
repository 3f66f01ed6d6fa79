/*
 * Keeps named lists of integers in a name-sorted map and reads and writes them as "name=n,n,..."
 * lines in the state folder. LoadFromText parses, Text serializes in name order, and the file
 * functions wrap them; both load paths clear the map first, so a load always replaces every entry.
 */
#include "settings/WindowLayout.h"

#include <charconv>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"

namespace pelto {

namespace {

// "12,-3,40" as numbers; none when any part is not a number.
std::optional<std::vector<int>> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A part must be wholly a number: "12x", or an empty part inside as in "1,,2", rejects the
    // whole list.
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    numbers.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // An empty value, as in "name=", yields no entry.
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

}  // namespace

std::optional<std::vector<int>> TWindowLayout::Get(std::string_view name) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void TWindowLayout::Set(const std::string& name, std::vector<int> numbers) {
  entries_[name] = std::move(numbers);
}

void TWindowLayout::LoadFromFile(const std::string& path) {
  entries_.clear();
  if (!platform::FileExists(path)) return;
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

void TWindowLayout::LoadFromText(std::string_view text) {
  entries_.clear();
  while (!text.empty()) {
    // Both \r and \n end a line, so a \r\n pair leaves an empty line between them that the equals
    // check skips.
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t equals = line.find('=');
    // A line with no '=' or with an empty name is skipped; a later line with the same name
    // replaces an earlier one.
    if (equals == 0 || equals == std::string_view::npos) continue;
    if (auto numbers = Numbers(line.substr(equals + 1)))
      entries_[std::string(line.substr(0, equals))] = std::move(*numbers);
  }
}

std::string TWindowLayout::Text() const {
  std::string text;
  for (const auto& [name, numbers] : entries_) {
    text += name + '=';
    for (size_t i = 0; i < numbers.size(); ++i) text += (i ? "," : "") + std::to_string(numbers[i]);
    text += '\n';
  }
  return text;
}

void TWindowLayout::SaveToFile(const std::string& path) const {
  platform::CreateDirectories(platform::ParentDirectory(path));
  platform::WriteFileAtomic(path, Text());
}

std::string WindowLayoutFilePath() {
  return CurrentSettingsLocation().StateDir + "WindowLayout.txt";
}

}  // namespace pelto
