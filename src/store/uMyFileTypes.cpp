#include "store/uMyFileTypes.h"

#include "platform/Files.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

TMyFileTypes::TMyFileTypes()
    : TextExtensions{".bat", ".pas", ".dpr",   ".dpk", ".dfm",
                     ".cfg", ".dof", ".dproj", ".txt", ".json"},
      BinaryExtensions{".exe", ".dll", ".bpl"} {}

void TMyFileTypes::LoadFromFile(const std::string& path) {
  if (!platform::FileExists(path)) return;
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

void TMyFileTypes::LoadFromText(std::string_view text) {
  TextExtensions.clear();
  BinaryExtensions.clear();
  std::vector<std::string>* section = nullptr;
  for (std::string_view raw : SplitLines(text)) {
    const std::string line = LowerCase(TrimControls(raw));
    if (line.empty()) continue;
    if (line == "[text]") {
      section = &TextExtensions;
    } else if (line == "[binary]") {
      section = &BinaryExtensions;
    } else if (section) {
      section->push_back(line);
    }
  }
}

bool TMyFileTypes::IsText(std::string_view fileName) const {
  const auto sep = fileName.find_last_of("\\/:");
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return false;
  const std::string_view ext = fileName.substr(dot);
  for (const std::string& e : TextExtensions)
    if (SameText(e, ext)) return true;
  return false;
}

TMyFileTypes& FileTypes() {
  static TMyFileTypes instance;
  return instance;
}

}  // namespace pelto
