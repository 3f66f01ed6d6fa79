/*
 * Checks HistoryLineVersion on single lines, and TMyHistoryData as it loads lines, skips those
 * naming no version and saves the rest with CRLF after each.
 */
#include <gtest/gtest.h>

#include "engine/uMyHistory.h"
#include "platform/Errors.h"

namespace pelto {
namespace {

TEST(History, LineCases) {
  struct Case {
    const char* line;
    std::int32_t version;  // below 0: skipped
  };
  const Case cases[] = {
      {"1.dat", 1},
      {"12.dat", 12},
      {"7", 7},
      {"abc", -1},
      {"-3.dat", -3},
      {"", -1},
      {"3.dat.bak", -1},
      {"5.x", 5},
      {"dir.old\\9", -1},
      {"c:4.dat", -1},
      {"4.dat ", 4},
      {" 4.dat", -1},
      {"99999999999.dat", -1},
      {"2147483647.dat", 2147483647},
      {"+6.dat", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // By the cases, "5.x" and "4.dat " give their number but "3.dat.bak" and " 4.dat" do not, and
    // 99999999999, beyond the int32 range, is skipped.
    EXPECT_EQ(HistoryLineVersion(c.line), c.version);
  }
}

TEST(History, LoadsSkipsAndRoundTrips) {
  TMyHistoryData h;
  // Lines may end in CRLF, LF or a lone CR; "letters" and "-2.dat" are skipped, leaving 3.
  h.LoadFromText("1.dat\r\nletters\n-2.dat\r3.dat\n7");
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(h[0].Name, "1.dat");
  EXPECT_EQ(h[1].Revision, 3);
  EXPECT_EQ(h[2].Name, "7");
  EXPECT_EQ(h[2].Revision, 7);
  EXPECT_EQ(h.SaveToText(), "1.dat\r\n3.dat\r\n7\r\n");
}

TEST(History, VersionZeroStopsTheLoad) {
  TMyHistoryData h;
  try {
    h.LoadFromText("1.dat\r\n0.dat\r\n2.dat\r\n");
    FAIL();
  } catch (const EPeltoError& e) {
    EXPECT_STREQ(e.what(), "Invalid revision number 0");
  }
  // Version 0 throws with the earlier line already added, so one item remains.
  EXPECT_EQ(h.Count(), 1);
  EXPECT_THROW(h.Add("x", -5), EPeltoError);
}

}  // namespace
}  // namespace pelto
