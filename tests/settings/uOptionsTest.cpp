/*
 * Checks how TOptions turns into text and back. A default object writes one fixed JSON line
 * through both ToText and SaveToStream. Loading accepts keys in any order, comments, unknown keys,
 * a byte order mark and missing keys. Fields are filled in a fixed order of their own, not the
 * order of the text, so a load that throws keeps the values read before the throw. Most tests
 * start from Sample() so that a kept value can be told apart from a reset one; Equals, AssignTo
 * and ComparerTypeName are checked last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "settings/uJSON.h"
#include "settings/uOptions.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Exact bytes of a default save: every field empty or zero, keys in a fixed order, all on one line
// ended by CRLF.
constexpr const char* kDefaultFile =
    "{\"UserName\":\"\",\"EMail\":\"\",\"ComparerType\":0,\"ComparerFileName\":\"\","
    "\"ComparerParams\":\"\"}\r\n";

// Puts a non-default value in every field, with quotes inside ComparerParams, so a value that was
// loaded or kept differs from the default.
TOptions Sample() {
  TOptions o;
  o.UserName = "Ann";
  o.EMail = "ann@example.org";
  o.ComparerType = ctBeyondCompare4;
  o.ComparerFileName = "/usr/bin/bcompare";
  o.ComparerParams = "-fv=\"Text Compare\"";
  return o;
}

TEST(Options, DefaultsAreWrittenAsOneLine) {
  EXPECT_EQ(TOptions().ToText(), kDefaultFile);
  std::ostringstream out;
  TOptions().SaveToStream(out);
  EXPECT_EQ(out.str(), kDefaultFile);
}

TEST(Options, DefaultFileLoadsAndSavesToTheSameBytes) {
  test::TempDir dir;
  dir.Write("Options.json", kDefaultFile);
  TOptions o = Sample();
  // Every field is overwritten by the load, so none of the Sample values survive.
  o.LoadFromFile(dir / "Options.json");
  EXPECT_TRUE(o.Equals(TOptions()));
  o.SaveToFile(dir / "again/Options.json");  // the folder is created
  EXPECT_EQ(dir.Read("again/Options.json"), kDefaultFile);
}

TEST(Options, SavedOptionsLoadBack) {
  test::TempDir dir;
  TOptions o = Sample();
  // Embedded quotes and a trailing backslash exercise escaping on save and unescaping on load.
  o.UserName = "Ann \"the admin\"";
  o.ComparerParams = "ends in a backslash \\";
  o.SaveToFile(dir / "Options.json");
  TOptions back;
  back.LoadFromFile(dir / "Options.json");
  EXPECT_TRUE(back.Equals(o));
  EXPECT_EQ(back.ComparerParams, "ends in a backslash \\");
}

TEST(Options, ReadsKeysInAnyOrderOnAnyLines) {
  // The text mixes CRLF and LF line ends, has a '#' comment line, lacks a comma after EMail, holds
  // an unknown key with an array value and ends with a trailing comma; all of it must be accepted.
  std::istringstream in(
      "{\r\n  \"ComparerParams\": \"-x\",\n  \"ComparerType\": 3,\n"
      "  # who commits\n  \"EMail\": \"ann@example.org\"\n  \"UserName\": \"Ann\",\n"
      "  \"Unknown\": [1, 2],\n  \"ComparerFileName\": \"/opt/bc/bcompare\",\n}\n");
  TOptions o;
  o.LoadFromStream(in);
  EXPECT_EQ(o.UserName, "Ann");
  EXPECT_EQ(o.EMail, "ann@example.org");
  EXPECT_EQ(o.ComparerType, 3);
  EXPECT_EQ(o.ComparerFileName, "/opt/bc/bcompare");
  EXPECT_EQ(o.ComparerParams, "-x");
}

TEST(Options, MissingKeysGiveEmptyValues) {
  TOptions o = Sample();
  // Keys absent from the text reset their fields to empty or zero; the Sample values are not kept.
  o.LoadFromText(R"({"UserName":"Ann"})");
  EXPECT_EQ(o.UserName, "Ann");
  EXPECT_EQ(o.EMail, "");
  EXPECT_EQ(o.ComparerType, 0);
  EXPECT_EQ(o.ComparerFileName, "");
  EXPECT_EQ(o.ComparerParams, "");
}

TEST(Options, FirstOfRepeatedKeysCounts) {
  TOptions o;
  o.LoadFromText(R"({"UserName":"Ann","UserName":"Bob"})");
  EXPECT_EQ(o.UserName, "Ann");
}

TEST(Options, AByteOrderMarkIsSkipped) {
  TOptions o;
  // A UTF-8 byte order mark precedes the opening brace.
  o.LoadFromText("\xEF\xBB\xBF{\"UserName\":\"Ann\",\"ComparerType\":1}\r\n");
  EXPECT_EQ(o.UserName, "Ann");
  EXPECT_EQ(o.ComparerType, 1);
}

TEST(Options, UnknownComparerTypesCountAsInternal) {
  // 0 to 5 keep their value, while 6, negatives and larger numbers become 0. 261 is 256 + 5 and
  // still gives 0, so the value is not cut down to a byte. A quoted digit string counts as a
  // number.
  const std::pair<const char*, int> cases[] = {
      {"0", 0}, {"5", 5}, {"6", 0}, {"-1", 0}, {"255", 0}, {"261", 0}, {"\"4\"", 4},
  };
  for (const auto& [value, type] : cases) {
    SCOPED_TRACE(value);
    TOptions o = Sample();
    o.LoadFromText(std::string("{\"ComparerType\":") + value + "}");
    EXPECT_EQ(o.ComparerType, type);
  }
}

TEST(Options, ANonIntegerComparerTypeStopsLoading) {
  // Non-digit strings, fractions, booleans and null raise EVariantTypeCastError instead of mapping
  // to 0.
  for (const char* value : {"\"abc\"", "3.5", "true", "null"}) {
    SCOPED_TRACE(value);
    TOptions o = Sample();
    const std::string text = std::string(R"({"ComparerFileName":"new","ComparerType":)") + value +
                             R"(,"UserName":"Bob","EMail":"bob@x","ComparerParams":"new"})";
    EXPECT_THROW(o.LoadFromText(text), EVariantTypeCastError);
    // The fields read before the type have their new values; the rest keep
    // theirs.
    EXPECT_EQ(o.UserName, "Bob");
    // UserName and EMail come after ComparerType in the text yet still get their new values, so
    // "read before" refers to the loader's own field order.
    EXPECT_EQ(o.EMail, "bob@x");
    EXPECT_EQ(o.ComparerType, Sample().ComparerType);
    EXPECT_EQ(o.ComparerFileName, Sample().ComparerFileName);
    EXPECT_EQ(o.ComparerParams, Sample().ComparerParams);
  }
}

TEST(Options, MalformedFileKeepsWhatWasRead) {
  TOptions o = Sample();
  // The missing comma after the first pair stops parsing: UserName keeps "Ann", and the other
  // checked fields fall to empty or zero instead of keeping the Sample values.
  o.LoadFromText(R"({"UserName":"Ann" "EMail": oops})");
  EXPECT_EQ(o.UserName, "Ann");
  EXPECT_EQ(o.EMail, "");
  EXPECT_EQ(o.ComparerType, 0);
}

TEST(Options, MissingFileRaises) {
  test::TempDir dir;
  TOptions o;
  // A missing file raises EPeltoError instead of quietly leaving the defaults.
  EXPECT_THROW(o.LoadFromFile(dir / "none.json"), EPeltoError);
}

TEST(Options, EqualsComparesEveryFieldExactly) {
  const TOptions base = Sample();
  EXPECT_TRUE(base.Equals(Sample()));
  // Each lambda makes one minimal change: letter case only, one trailing space, a neighbouring
  // enum value, letter case inside a path, or an emptied string. Equals must catch each one in
  // both directions.
  const std::function<void(TOptions&)> changes[] = {
      [](TOptions& o) { o.UserName = "ann"; },
      [](TOptions& o) { o.EMail += " "; },
      [](TOptions& o) { o.ComparerType = ctBeyondCompare3; },
      [](TOptions& o) { o.ComparerFileName = "/usr/bin/BCompare"; },
      [](TOptions& o) { o.ComparerParams.clear(); },
  };
  for (const auto& change : changes) {
    TOptions o = Sample();
    change(o);
    EXPECT_FALSE(o.Equals(base));
    EXPECT_FALSE(base.Equals(o));
    TOptions copy;
    // AssignTo must copy every field, including the one just altered.
    o.AssignTo(copy);
    EXPECT_TRUE(copy.Equals(o));
  }
}

TEST(Options, ComparerTypeNames) {
  const char* names[] = {"Internal",         "User Defined",     "Araxis Merge",
                         "Beyond Compare 3", "Beyond Compare 4", "Beyond Compare Light"};
  // Valid indices 0 to kComparerTypeCount-1 map to these names, and any index outside that range
  // gives an empty string.
  for (int i = 0; i < kComparerTypeCount; ++i) EXPECT_EQ(ComparerTypeName(i), names[i]);
  EXPECT_EQ(ComparerTypeName(-1), "");
  EXPECT_EQ(ComparerTypeName(6), "");
  EXPECT_EQ(ComparerTypeName(255), "");
}

}  // namespace
}  // namespace pelto
