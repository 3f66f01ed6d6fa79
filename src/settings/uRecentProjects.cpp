/*
 * Keeps Items as a newest-first list of normalised folder paths, read from and written to a text
 * file with one path per line. Add moves an existing entry to the top, or inserts a new one and
 * trims the list to MaxCount. FillMenu turns Items into submenu entries whose tags are their
 * positions.
 */
#include "settings/uRecentProjects.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Names.h"

namespace pelto {

std::string TRecentProjects::Normalize(std::string_view directory) {
  std::string out(TrimControls(directory));
  // "/" stays as it is. Only one slash goes: "/a//" becomes "/a/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void TRecentProjects::Add(std::string_view directory) {
  std::string dir = Normalize(directory);
  const auto found = std::find(Items.begin(), Items.end(), dir);
  if (found != Items.end()) {
    // Moves the entry to the front and shifts those before it down: [A,B,C] with C added becomes
    // [C,A,B].
    if (Items.size() > 1) std::rotate(Items.begin(), found, found + 1);
    return;
  }
  Items.insert(Items.begin(), std::move(dir));
  while (Items.size() > MaxCount) Items.erase(Items.begin() + MaxCount);
}

void TRecentProjects::Delete(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size())) return;
  Items.erase(Items.begin() + index);
}

void TRecentProjects::LoadFromFile(const std::string& path) {
  if (!platform::FileExists(path)) return;
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

void TRecentProjects::LoadFromText(std::string_view text) {
  std::vector<std::string> lines;
  // Lines end with CR LF, LF or CR; the last line needs no end.
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines.push_back(Normalize(text.substr(i)));
      break;
    }
    lines.push_back(Normalize(text.substr(i, end - i)));
    // CR LF counts as one line end. "a\r\rb" gives an empty line in between, and a final "\r\n"
    // adds no extra line.
    i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  Items = std::move(lines);
}

void TRecentProjects::SaveToFile(const std::string& path) const {
  std::string text;
  // Every entry, the last one included, ends with CR LF.
  for (const std::string& item : Items) text += item + "\r\n";
  platform::CreateDirectories(platform::ParentDirectory(path));
  platform::WriteFileAtomic(path, text);
}

TRecentProjectsMenu TRecentProjects::FillMenu(bool hasCurrentProject) const {
  TRecentProjectsMenu menu;
  menu.Enabled = !Items.empty();
  if (Items.empty()) {
    // The placeholder carries tag 0 and is neither enabled nor checked.
    menu.Items.push_back({"", 0, false, false});
    return menu;
  }
  for (size_t i = 0; i < Items.size(); ++i) {
    const bool current = hasCurrentProject && i == 0;
    menu.Items.push_back({Items[i], static_cast<int>(i), !current, current});
  }
  return menu;
}

}  // namespace pelto
