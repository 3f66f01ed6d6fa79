// Whether two texts hold the same lines, read side by side a piece at a
// time: the answer must be what splitting both whole gives, whatever form
// the contents come in and wherever their pieces end.

#include <gtest/gtest.h>

#include <random>

#include "platform/Errors.h"
#include "store/Content.h"
#include "store/Progress.h"
#include "store/TextLines.h"
#include "store/Zlib.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// The same bytes in each form a content comes in: held, a stored block,
// and a working file read when used.
std::vector<TContent> Forms(const std::string& bytes, test::TempDir& dir, const std::string& name) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = ZlibCompress(bytes);
  blob->Origin = "test.dat";
  dir.Write(name, bytes);
  return {TContent(bytes), TContent::FromStored(blob, blob->Data, true),
          TContent::FromFile(dir / name, bytes.size(), CalcSha256(bytes))};
}

bool Expected(const std::string& a, const std::string& b) {
  return SplitLines(a) == SplitLines(b);
}

TEST(SameLines, AgreeWithSplittingBothWholeInEveryForm) {
  const std::string piece(1u << 20, 'x');  // a reader's piece
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"a\nb\n", "a\nb\n", true},
      {"a\r\nb\r\n", "a\nb\n", true},  // line ends alone
      {"a\rb\r", "a\nb", true},        // a last line without its end
      {"a\n", "a", true},
      {"", "\n", false},  // no line, and one empty line
      {"a\n\n", "a\n", false},
      {"a\r\n", "a\n\r", false},  // CR after LF starts a line
      {"a\nb\n", "a\nc\n", false},
      {"a\nb", "a\nbc", false},
      {std::string("a\0b\n", 4), std::string("a\0c\n", 4), false},
      // A CR LF split where a piece ends, against LF.
      {piece.substr(1) + "\r\nend\r\n", piece.substr(1) + "\nend\n", true},
      {piece.substr(1) + "\r\n", piece.substr(1) + "\n\n", false},
      {piece + piece + "a\n", piece + piece + "b\n", false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a.substr(0, 12)) + " / " +
                 testing::PrintToString(c.b.substr(0, 12)));
    ASSERT_EQ(Expected(c.a, c.b), c.same);
    const auto as = Forms(c.a, dir, "a.txt"), bs = Forms(c.b, dir, "b.txt");
    for (std::size_t i = 0; i < as.size(); ++i)
      for (std::size_t j = 0; j < bs.size(); ++j) {
        EXPECT_EQ(SameLines(as[i], bs[j]), c.same) << i << " " << j;
        EXPECT_EQ(SameLines(bs[j], as[i]), c.same) << j << " " << i;
      }
  }
}

TEST(SameLines, RandomLineEndsAgreeWithSplitting) {
  std::mt19937 rng(17);
  const char* bits[] = {"a", "b", "\r", "\n", "\r\n"};
  auto text = [&] {
    std::string s;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) s += bits[rng() % 5];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string a = text(), b = text();
    ASSERT_EQ(SameLines(TContent(a), TContent(b)), Expected(a, b))
        << testing::PrintToString(a) << " " << testing::PrintToString(b);
  }
}

// Stops at the first difference: what lies after it is never read, so a
// stored block damaged past that point does not matter; a working file read
// to its end must be as it was.
TEST(SameLines, ReadsOnlyUpToTheFirstDifference) {
  const std::string text = "first\n" + std::string(3u << 20, 'y') + "\n";
  std::string block = ZlibCompress(text);
  block.resize(block.size() / 2);  // a stream cut short
  auto blob = std::make_shared<TBlob>();
  blob->Data = block;
  blob->Origin = "cut.dat";
  const TContent cut = TContent::FromStored(blob, blob->Data, true);
  EXPECT_FALSE(SameLines(cut, TContent("other\n" + text)));
  EXPECT_THROW(SameLines(cut, TContent(text)), EDamaged);

  test::TempDir dir;
  dir.Write("w.txt", text);
  const TContent working = TContent::FromFile(dir / "w.txt", text.size(), CalcSha256(text));
  dir.Write("w.txt", "first\nchanged\n");
  EXPECT_FALSE(SameLines(TContent("second\n"), working));
  EXPECT_THROW(SameLines(TContent("first\nchanged\n"), working), EStaleError);
}

TEST(SameLines, CountsTheBytesReadAndStopsWhenCancelled) {
  const std::string text(5u << 20, 'z');
  TCancelToken cancel;
  std::uint64_t told = 0;
  TProgress progress([&](const TProgressCounts& c) { told = c.BytesDone; }, &cancel);
  std::uint64_t read = 0;
  EXPECT_TRUE(SameLines(TContent(text), TContent(text), &progress, &read));
  EXPECT_EQ(read, text.size());
  EXPECT_EQ(told, text.size());
  cancel.Cancel();
  EXPECT_THROW(SameLines(TContent(text), TContent(text), &progress), ECancelled);
}

}  // namespace
}  // namespace pelto
