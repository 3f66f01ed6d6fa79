// The changed characters of a changed pair, as runs of bytes.

#include <gtest/gtest.h>

#include <string>

#include "diff/CharChanges.h"

namespace pelto {
namespace {

// The runs as "start+length" items.
std::string Describe(const std::vector<TByteRun>& runs) {
  std::string out;
  for (const TByteRun& r : runs)
    out += std::to_string(r.Start) + "+" + std::to_string(r.Length) + " ";
  return out;
}

TEST(CharChanges, RunsOnBothSides) {
  struct Case {
    const char* what;
    std::string before, after;
    bool utf8;
    const char* beforeRuns;
    const char* afterRuns;
  };
  const std::string longStart(2000, 'x');
  const Case cases[] = {
      {"equal", "same", "same", true, "", ""},
      {"one replaced", "abcdef", "abXdef", true, "2+1 ", "2+1 "},
      {"inserted", "abcdef", "abc123def", true, "", "3+3 "},
      {"removed at the end", "abcdef", "abc", true, "3+3 ", ""},
      {"two places", "x = 1; y = 2;", "x = 9; y = 8;", true, "4+1 11+1 ", "4+1 11+1 "},
      // Letters shared here and there do not scatter marks.
      {"a different line", "line 60 of the function", "total += weight(item);", true, "0+23 ",
       "0+22 "},
      {"adjacent changes become one run", "abcd", "aXYd", true, "1+2 ", "1+2 "},
      {"at the end of a long line", longStart + "end;", longStart + "END;", true, "2000+3 ",
       "2000+3 "},
      // "é" (C3 A9) against "è" (C3 A8): only the last byte differs, the
      // whole character is marked.
      {"never inside a UTF-8 sequence", "caf\xc3\xa9!", "caf\xc3\xa8!", true, "3+2 ", "3+2 "},
      {"a character before a multi-byte one", "a\xe2\x82\xac", "b\xe2\x82\xac", true, "0+1 ",
       "0+1 "},
      {"Latin-1 bytes are characters of their own", "caf\xc3\xa9!", "caf\xc3\xa8!", false, "4+1 ",
       "4+1 "},
  };
  for (const Case& c : cases) {
    const TCharChanges changes = CompareChars(c.before, c.after, c.utf8);
    EXPECT_EQ(Describe(changes.Before), c.beforeRuns) << c.what;
    EXPECT_EQ(Describe(changes.After), c.afterRuns) << c.what;
  }
}

TEST(CharChanges, TooLongAMiddleIsMarkedWhole) {
  // Beyond the limit the part between the common start and end is one run
  // on each side, found without comparing it.
  const std::string before = "<" + std::string(kMaxCharCompared, 'a') + ">";
  const std::string after = "<" + std::string(kMaxCharCompared, 'b') + "c>";
  const TCharChanges changes = CompareChars(before, after);
  EXPECT_EQ(Describe(changes.Before), "1+" + std::to_string(kMaxCharCompared) + " ");
  EXPECT_EQ(Describe(changes.After), "1+" + std::to_string(kMaxCharCompared + 1) + " ");
}

}  // namespace
}  // namespace pelto
