#pragma once
// Text or binary, by the file name's extension alone.

#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TMyFileTypes {
 public:
  // The built-in defaults.
  TMyFileTypes();

  std::vector<std::string> TextExtensions;    // with their leading dot
  std::vector<std::string> BinaryExtensions;  // kept, never consulted

  // Replaces both lists with the sections of a FileTypes.list file; a
  // missing file leaves the lists as they are.
  void LoadFromFile(const std::string& path);
  void LoadFromText(std::string_view text);

  // Whether the name's extension (from the last '.' after the last '\',
  // '/' or ':') is a text extension, ignoring case.
  bool IsText(std::string_view fileName) const;
};

// The one instance for the whole run.
TMyFileTypes& FileTypes();

}  // namespace pelto
