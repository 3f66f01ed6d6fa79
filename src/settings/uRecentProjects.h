#pragma once
// The project folders opened most recently, newest first, kept in
// RecentProjects.list (one folder a line, CR LF) and shown as the
// "Recent Projects" submenu.
//
// Folders are host paths: they keep their case and are compared exactly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// One item of the submenu as a GUI draws it.
struct TRecentProjectsMenuItem {
  std::string Caption;   // the folder as it stands (a '&' in it is no accelerator)
  int Tag = 0;           // the entry's position in Items
  bool Enabled = true;   // choosing it opens the folder; not so for the open project
  bool Checked = false;  // the project that is open
  bool operator==(const TRecentProjectsMenuItem&) const = default;
};

struct TRecentProjectsMenu {
  bool Enabled = false;  // the submenu itself
  std::vector<TRecentProjectsMenuItem> Items;
};

class TRecentProjects {
 public:
  std::vector<std::string> Items;  // newest first, normalised
  std::uint8_t MaxCount = 10;

  // Puts the folder at the top: moves it there when the list holds it,
  // otherwise inserts it and drops the entries beyond MaxCount.
  void Add(std::string_view directory);
  // Removes the entry at `index`; an index outside the list is ignored.
  void Delete(int index);

  // When the file exists, replaces Items with its lines, normalised; the
  // list is not shortened and keeps empty lines and repeats. Raises
  // EFileError when it exists but cannot be read.
  void LoadFromFile(const std::string& path);
  // Replaces Items with the lines of `text` as LoadFromFile does.
  void LoadFromText(std::string_view text);
  // Writes Items one a line, creating the folder when needed.
  void SaveToFile(const std::string& path) const;

  // The submenu: one item per entry in list order, or one empty, disabled
  // item for an empty list. With `hasCurrentProject` the first entry is the
  // open project: checked, and not offered for opening.
  TRecentProjectsMenu FillMenu(bool hasCurrentProject) const;

  // Leading and trailing blanks and control characters removed, and one
  // trailing '/' (the root "/" stays itself).
  static std::string Normalize(std::string_view directory);
};

}  // namespace pelto
