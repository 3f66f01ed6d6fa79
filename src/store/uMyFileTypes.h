#pragma once
// Text or binary: whether a file's versions are compared line by line or
// only as a whole. One rule for every front end and every view:
//   - the list decides for the extensions it names: those of its [text]
//     section are text, those of its [binary] section binary (a name in
//     both is text);
//   - any other name, one without extension included, is text when none of
//     the contents looked at holds a NUL byte among its first
//     kTextSniffSize bytes (a file of one version is looked at in that
//     version, a change in both).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TContent;

// How many leading bytes of a content decide, as git looks at them.
inline constexpr std::size_t kTextSniffSize = 8000;

enum class TTextRule : std::uint8_t { Text, Binary, ByContent };

// Whether `bytes` holds no NUL byte among its first kTextSniffSize bytes.
bool SniffText(std::string_view bytes);
// The same for a content, reading (or inflating) only those bytes.
bool SniffText(const TContent& content);

class TMyFileTypes {
 public:
  // The built-in defaults.
  TMyFileTypes();

  std::vector<std::string> TextExtensions;    // with their leading dot
  std::vector<std::string> BinaryExtensions;  // with their leading dot

  // Replaces both lists with the sections of a FileTypes.list file; a
  // missing file leaves the lists as they are.
  void LoadFromFile(const std::string& path);
  void LoadFromText(std::string_view text);

  // What the list says of the name's extension (from the last '.' after
  // the last '\', '/' or ':'), ignoring case: Text, Binary, or ByContent
  // when it names no such extension or the name has none.
  TTextRule RuleFor(std::string_view fileName) const;
  // The whole rule for a file with the given contents (the absent sides of
  // a new or deleted file left out).
  bool IsText(std::string_view fileName, std::initializer_list<std::string_view> contents) const;
  bool IsText(std::string_view fileName, std::initializer_list<const TContent*> contents) const;
  // The same where the caller looked at some contents itself as it read
  // them (SniffText): `sniffedText` says whether they were all text.
  bool IsText(std::string_view fileName, bool sniffedText,
              std::initializer_list<const TContent*> others = {}) const;
};

// The one instance for the whole run.
TMyFileTypes& FileTypes();

}  // namespace pelto
