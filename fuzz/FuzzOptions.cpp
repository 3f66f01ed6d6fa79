// Options.json from any bytes: reading never fails but with the
// documented conversion error, and options written are read back equal,
// whatever their texts hold.

#include <sstream>

#include "FuzzSupport.h"
#include "settings/uJSON.h"
#include "settings/uOptions.h"

namespace pelto::fuzz {

namespace {

void CheckReadsBack(const TOptions& options, const char* what) {
  TOptions back;
  back.LoadFromText(options.ToText());
  FUZZ_CHECK(back.Equals(options), std::string(what) + ": " + Printable(options.ToText()));
}

}  // namespace

void FuzzOptions(std::string_view data) {
  TOptions read;
  try {
    std::istringstream stream{std::string(data)};
    read.LoadFromStream(stream);
    FUZZ_CHECK(read.ComparerType < kComparerTypeCount, "comparer type out of range");
    FUZZ_CHECK(!ComparerTypeName(read.ComparerType).empty(), "comparer type without a name");
    CheckReadsBack(read, "options read do not write back");
  } catch (const EVariantTypeCastError&) {
  }

  // The same bytes as the five fields the options window sets.
  const auto parts = SplitParts(data, std::string_view("\0", 1), 5);
  TOptions set;
  set.UserName = parts[0];
  if (parts.size() > 1) set.EMail = parts[1];
  if (parts.size() > 2) set.ComparerType = static_cast<std::uint8_t>(parts[2].size() % 6);
  if (parts.size() > 3) set.ComparerFileName = parts[3];
  if (parts.size() > 4) set.ComparerParams = parts[4];
  CheckReadsBack(set, "options set do not read back");
}

}  // namespace pelto::fuzz
