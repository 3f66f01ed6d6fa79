#pragma once
// The user's settings: author name and e-mail for commits, and the tool
// that compares two versions of a file. Kept in Options.json as one JSON
// object on one line.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace pelto {

// The comparer types; the value is the index of the type's name.
enum : std::uint8_t {
  ctInternal = 0,
  ctUserDefined = 1,
  ctAraxisMerge = 2,
  ctBeyondCompare3 = 3,
  ctBeyondCompare4 = 4,
  ctBeyondCompareLight = 5,
};
constexpr int kComparerTypeCount = 6;

// The name of a comparer type as the options window lists it; "" for a
// value without a type.
std::string ComparerTypeName(int value);

class TOptions {
 public:
  std::string EMail;
  std::string UserName;
  std::uint8_t ComparerType = ctInternal;
  std::string ComparerFileName;
  std::string ComparerParams;

  // Reads the file (Options.json). Raises EFileError when it cannot be
  // read, and EVariantTypeCastError as LoadFromStream does.
  void LoadFromFile(const std::string& path);
  // Reads the whole stream. Sets UserName, EMail, ComparerType,
  // ComparerFileName and ComparerParams in that order; a ComparerType that
  // is no integer stops the reading there with EVariantTypeCastError, and
  // one outside the known types counts as "Internal". Keys that are
  // missing give "" or 0.
  void LoadFromStream(std::istream& stream);
  void LoadFromText(std::string_view text);

  // Writes the file, creating its folder when needed.
  void SaveToFile(const std::string& path) const;
  void SaveToStream(std::ostream& stream) const;
  // The bytes of the file: one line ended by CR LF.
  std::string ToText() const;

  // All five fields equal; strings compare exactly.
  bool Equals(const TOptions& other) const;
  void AssignTo(TOptions& other) const;
};

// Loads `options` from the settings location (SettingsPaths.h); a missing
// file leaves them as they are. Raises as LoadFromFile does.
void LoadOptions(TOptions& options);
// The options of the settings location; the defaults when there is no file.
TOptions LoadOptions();
// Saves to the settings location.
void SaveOptions(const TOptions& options);

}  // namespace pelto
