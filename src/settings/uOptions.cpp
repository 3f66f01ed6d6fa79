/*
 * Maps the five TOptions fields to and from a JSON object with one member per field, and moves
 * that text through files or streams. Loading strips a UTF-8 signature, parses the text, then sets
 * the fields in a fixed order. Saving builds a new document with the members in a fixed order and
 * ends it with CR LF. LoadOptions and SaveOptions tie this to OptionsFilePath.
 */
#include "settings/uOptions.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "settings/SettingsPaths.h"
#include "settings/uJSON.h"

namespace pelto {

namespace {

// The order must follow the comparer enum, since a type's value indexes this table.
constexpr const char* kComparerTypeNames[kComparerTypeCount] = {
    "Internal",         "User Defined",     "Araxis Merge",
    "Beyond Compare 3", "Beyond Compare 4", "Beyond Compare Light",
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string ComparerTypeName(int value) {
  // Example: 6 or -1 give "".
  if (value < 0 || value >= kComparerTypeCount) return {};
  return kComparerTypeNames[value];
}

void TOptions::LoadFromFile(const std::string& path) {
  LoadFromText(platform::ReadFile(path, platform::kMaxTextFileSize));
}

void TOptions::LoadFromStream(std::istream& stream) {
  // Takes every byte up to the stream's end, whitespace included.
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  LoadFromText(text);
}

void TOptions::LoadFromText(std::string_view text) {
  // Editors that save UTF-8 with a signature must not cost the user the
  // settings.
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  TJSON json;
  json.Parse(text);
  // Keys that are missing, or that lie after the point where Parse stopped, give "".
  UserName = json.GetString("UserName");
  EMail = json.GetString("EMail");
  // Can raise. UserName and EMail are already replaced by then, while the two comparer strings
  // keep their previous values.
  const std::int32_t type = json.GetInteger("ComparerType");
  // A type this program does not know (a hand-edited file) counts as the
  // internal comparer rather than index past the names.
  ComparerType = static_cast<std::uint8_t>(type >= 0 && type < kComparerTypeCount ? type : 0);
  ComparerFileName = json.GetString("ComparerFileName");
  ComparerParams = json.GetString("ComparerParams");
}

std::string TOptions::ToText() const {
  TJSON json;
  json.SetString("UserName", UserName);
  json.SetString("EMail", EMail);
  json.SetInteger("ComparerType", ComparerType);
  json.SetString("ComparerFileName", ComparerFileName);
  json.SetString("ComparerParams", ComparerParams);
  // All five members are always set, so the text is never empty.
  return json.ToText() + "\r\n";
}

void TOptions::SaveToStream(std::ostream& stream) const {
  stream << ToText();
}

void TOptions::SaveToFile(const std::string& path) const {
  // The folder is made first so that the atomic write has somewhere to go.
  platform::CreateDirectories(platform::ParentDirectory(path));
  platform::WriteFileAtomic(path, ToText());
}

bool TOptions::Equals(const TOptions& other) const {
  return EMail == other.EMail && UserName == other.UserName && ComparerType == other.ComparerType &&
         ComparerFileName == other.ComparerFileName && ComparerParams == other.ComparerParams;
}

void TOptions::AssignTo(TOptions& other) const {
  other.EMail = EMail;
  other.UserName = UserName;
  other.ComparerType = ComparerType;
  other.ComparerFileName = ComparerFileName;
  other.ComparerParams = ComparerParams;
}

void LoadOptions(TOptions& options) {
  const std::string path = OptionsFilePath();
  // Without a file the options keep their current values.
  if (platform::FileExists(path)) options.LoadFromFile(path);
}

TOptions LoadOptions() {
  TOptions options;
  LoadOptions(options);
  return options;
}

void SaveOptions(const TOptions& options) {
  options.SaveToFile(OptionsFilePath());
}

}  // namespace pelto
