#pragma once
// Where the user left each window and its splitters, remembered per user
// in the state folder (WindowLayoutFilePath()), never in Options.json: a
// window's place is no option. One entry a line, a name and its numbers:
//
//   MainWindow=120,80,1000,700,0      (x, y, width, height, maximized)
//   MainWindow.Splitter1=313,687      (the splitter's pane sizes)
//
// A line that cannot be read is skipped; a front end checks that what it
// restores still fits the screen.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TWindowLayout {
 public:
  // The numbers stored under `name`; none when there are none.
  std::optional<std::vector<int>> Get(std::string_view name) const;
  void Set(const std::string& name, std::vector<int> numbers);

  // Replaces the entries with those of the file; a missing file holds
  // none. Raises EFileError when it exists but cannot be read.
  void LoadFromFile(const std::string& path);
  void LoadFromText(std::string_view text);
  std::string Text() const;
  // Writes every entry, creating the folder when needed.
  void SaveToFile(const std::string& path) const;

 private:
  std::map<std::string, std::vector<int>, std::less<>> entries_;
};

// The file of the layouts: WindowLayout.txt in the state folder.
std::string WindowLayoutFilePath();

}  // namespace pelto
