/*
 * Decides whether a file is text or binary. A name whose extension is in the text or binary list
 * is settled by that list, and any other name is judged by its content, where a NUL byte among the
 * first kTextSniffSize bytes marks it binary. The lists start with built-in defaults, and a
 * settings file, when there is one, replaces both. FileTypes hands out the one shared instance.
 */
#include "store/uMyFileTypes.h"

#include <algorithm>

#include "platform/Files.h"
#include "store/Content.h"
#include "store/Names.h"
#include "store/TextLines.h"

namespace pelto {

// An empty string holds no NUL, so it counts as text.
bool SniffText(std::string_view bytes) {
  return bytes.substr(0, kTextSniffSize).find('\0') == std::string_view::npos;
}

bool SniffText(const TContent& content) {
  return SniffText(content.Head(kTextSniffSize));
}

TMyFileTypes::TMyFileTypes()
    : TextExtensions{".bat", ".pas", ".dpr",   ".dpk", ".dfm",
                     ".cfg", ".dof", ".dproj", ".txt", ".json"},
      BinaryExtensions{".exe", ".dll", ".bpl"} {}

void TMyFileTypes::LoadFromFile(const std::string& path) {
  // With no file, the built-in lists stay as they are.
  if (!platform::FileExists(path)) return;
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

void TMyFileTypes::LoadFromText(std::string_view text) {
  // Both lists are emptied first, so text with no section headers leaves both empty. Lines before
  // the first header are dropped, and entries are kept lowercased with their leading dot.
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

TTextRule TMyFileTypes::RuleFor(std::string_view fileName) const {
  // A dot before the last separator belongs to a folder: "a.b\readme" has no extension, so its
  // content decides.
  const auto sep = fileName.find_last_of("\\/:");
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
    return TTextRule::ByContent;
  const std::string_view ext = fileName.substr(dot);
  auto names = [ext](const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(),
                       [ext](const std::string& e) { return SameText(e, ext); });
  };
  // Text is checked first, so an extension listed in both counts as text.
  if (names(TextExtensions)) return TTextRule::Text;
  if (names(BinaryExtensions)) return TTextRule::Binary;
  return TTextRule::ByContent;
}

bool TMyFileTypes::IsText(std::string_view fileName,
                          std::initializer_list<std::string_view> contents) const {
  const TTextRule rule = RuleFor(fileName);
  if (rule != TTextRule::ByContent) return rule == TTextRule::Text;
  return std::all_of(contents.begin(), contents.end(),
                     [](std::string_view c) { return SniffText(c); });
}

bool TMyFileTypes::IsText(std::string_view fileName,
                          std::initializer_list<const TContent*> contents) const {
  // Passes true as the sniffed result, so only the listed contents decide.
  return IsText(fileName, true, contents);
}

bool TMyFileTypes::IsText(std::string_view fileName, bool sniffedText,
                          std::initializer_list<const TContent*> others) const {
  const TTextRule rule = RuleFor(fileName);
  if (rule != TTextRule::ByContent) return rule == TTextRule::Text;
  // A null entry is skipped, so it counts as text.
  return sniffedText && std::all_of(others.begin(), others.end(),
                                    [](const TContent* c) { return !c || SniffText(*c); });
}

TMyFileTypes& FileTypes() {
  // Built on the first call, with the default lists until something loads a file into it.
  static TMyFileTypes instance;
  return instance;
}

}  // namespace pelto
