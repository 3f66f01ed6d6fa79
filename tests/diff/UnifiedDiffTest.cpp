// Patches of one file, and the changed words of a line pair.

#include <gtest/gtest.h>

#include <optional>

#include "diff/GitBinaryPatch.h"
#include "diff/UnifiedDiff.h"
#include "diff/WordDiff.h"

namespace pelto {
namespace {

// Gathers every piece WriteUnifiedDiff emits, whatever its kind, into one text, so the result is
// the whole patch. The added and removed counts are handed back only when counts is given.
std::string Patch(const TPatchFile& file, int context = 3, TPatchCounts* counts = nullptr) {
  std::string out;
  const TPatchCounts c =
      WriteUnifiedDiff(file, context, [&](TPatchLineKind, std::string_view text) { out += text; });
  if (counts) *counts = c;
  return out;
}

using Text = std::optional<std::string_view>;

TEST(UnifiedDiff, CaseTable) {
  struct Case {
    const char* what;
    Text oldText, newText;
    const char* oldName;
    const char* newName;
    const char* patch;
    std::int64_t added, removed;
  };
  const Case cases[] = {
      {"changed line with context", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nV\n6\n7\n8\n9\n",
       "f", "f",
       "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n", 1,
       1},
      {"line end only: a changed line here", "a\r\nb\r\n", "a\nb\r\n", "f", "f",
       "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n+a\n b\r\n", 1, 1},
      {"final line break added", "a\nb", "a\nb\n", "f", "f",
       "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of "
       "file\n+b\n",
       1, 1},
      {"lone CR is no line end", "a\rb\n", "a\rc\n", "f", "f",
       "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\rb\n+a\rc\n", 1, 1},
      {"new file", std::nullopt, "x\ny", "", "d/n",
       "diff --git a/d/n b/d/n\nnew file mode 100644\n--- /dev/null\n+++ b/d/n\n@@ -0,0 +1,2 "
       "@@\n+x\n+y\n\\ No newline at end of file\n",
       2, 0},
      {"deleted file", "x\n", std::nullopt, "g", "",
       "diff --git a/g b/g\ndeleted file mode 100644\n--- a/g\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n",
       0, 1},
      {"empty new file", std::nullopt, "", "", "e", "diff --git a/e b/e\nnew file mode 100644\n", 0,
       0},
      {"empty deleted file", "", std::nullopt, "e", "",
       "diff --git a/e b/e\ndeleted file mode 100644\nindex e69de29..0000000\n", 0, 0},
      {"pure rename", "same\n", "same\n", "o", "d/n",
       "diff --git a/o b/d/n\nrename from o\nrename to d/n\n", 0, 0},
      {"rename with a change", "a\n", "b\n", "o", "n",
       "diff --git a/o b/n\nrename from o\nrename to n\n--- a/o\n+++ b/n\n@@ -1 +1 @@\n-a\n+b\n", 1,
       1},
      {"binary: its own header, git's short index", std::string_view("\0a", 2),
       std::string_view("\0b", 2), "b.bin", "b.bin",
       "diff --git a/b.bin b/b.bin\nindex daa8f61..10f50c4 100644\n"
       "Binary files a/b.bin and b/b.bin differ\n",
       0, 0},
      {"new binary", std::nullopt, std::string_view("\0", 1), "", "b.bin",
       "diff --git a/b.bin b/b.bin\nnew file mode 100644\nindex 0000000..f76dd23\n"
       "Binary files /dev/null and b/b.bin differ\n",
       0, 0},
      {"renamed binary with a change", std::string_view("\0a", 2), std::string_view("\0b", 2),
       "o.bin", "n.bin",
       "diff --git a/o.bin b/n.bin\nrename from o.bin\nrename to n.bin\n"
       "index daa8f61..10f50c4 100644\nBinary files a/o.bin and b/n.bin differ\n",
       0, 0},
      {"renamed binary alone", std::string_view("\0a", 2), std::string_view("\0a", 2), "o.bin",
       "n.bin", "diff --git a/o.bin b/n.bin\nrename from o.bin\nrename to n.bin\n", 0, 0},
      {"unchanged", "a\n", "a\n", "f", "f", "", 0, 0},
      {"name with a blank: a TAB ends it", "a\n", "b\n", "my file", "my file",
       "diff --git a/my file b/my file\n--- a/my file\t\n+++ b/my file\t\n@@ -1 +1 @@\n-a\n+b\n", 1,
       1},
      {"name with a TAB and a quote: C quotes", "a\n", "b\n", "t\tq\"", "t\tq\"",
       "diff --git \"a/t\\tq\\\"\" \"b/t\\tq\\\"\"\n--- \"a/t\\tq\\\"\"\n+++ "
       "\"b/t\\tq\\\"\"\n@@ -1 +1 @@\n-a\n+b\n",
       1, 1},
  };
  // The braced fields follow TPatchFile's order: old name, new name, old text, new text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPatchCounts counts;
    EXPECT_EQ(Patch({c.oldName, c.newName, c.oldText, c.newText}, 3, &counts), c.patch);
    EXPECT_EQ(counts.Added, c.added);
    EXPECT_EQ(counts.Removed, c.removed);
  }
}

TEST(UnifiedDiff, ChangesShareAHunkWhenTheirContextsMeet) {
  std::string before, six, eight;
  for (int i = 1; i <= 20; ++i) before += std::to_string(i) + "\n";
  // Changes at lines 5 and 12 (six unchanged lines between) meet with 3
  // lines of context; at 5 and 14 (eight between) they do not.
  auto changed = [&](std::initializer_list<int> lines) {
    std::string text;
    for (int i = 1; i <= 20; ++i) {
      bool hit = false;
      for (int l : lines) hit |= l == i;
      text += (hit ? "x" : std::to_string(i)) + "\n";
    }
    return text;
  };
  six = changed({5, 12});
  eight = changed({5, 14});
  // Counts hunk headers. Each one starts a line after the +++ line, so searching for a newline
  // before "@@ " finds them all.
  auto hunks = [](const std::string& patch) {
    std::size_t n = 0;
    for (std::size_t p = patch.find("\n@@ "); p != std::string::npos;
         p = patch.find("\n@@ ", p + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(hunks(Patch({"f", "f", before, six})), 1u);
  EXPECT_NE(Patch({"f", "f", before, six}).find("@@ -2,14 +2,14 @@"), std::string::npos);
  EXPECT_EQ(hunks(Patch({"f", "f", before, eight})), 2u);
  // No context: one hunk per change, with the counts of what it holds.
  EXPECT_EQ(Patch({"f", "f", "a\nb\nc\n", "a\nc\nd\n"}, 0),
            "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -2 +1,0 @@\n-b\n@@ -3,0 +3 @@\n+d\n");
}

TEST(UnifiedDiff, BinaryPatchInGitsForm) {
  // git's own encoding of its zlib stream of nothing, "literal 0" in every
  // patch git writes for a new or deleted binary file.
  EXPECT_EQ(GitBase85(std::string("\x78\x01\x03\x00\x00\x00\x00\x01", 8)), "cmV?d00001");
  std::string patch;
  const TPatchCounts counts =
      WriteUnifiedDiff({"", "b.bin", std::nullopt, std::string_view("\0", 1)}, {3, true},
                       [&](TPatchLineKind, std::string_view text) { patch += text; });
  EXPECT_TRUE(counts.Binary);
  // The full index line git apply insists on, the new content, then the
  // old (empty) one; each hunk ends with an empty line.
  const std::string head =
      "diff --git a/b.bin b/b.bin\nnew file mode 100644\nindex "
      "0000000000000000000000000000000000000000..f76dd238ade08917e6712764a16a22005a50573d\n"
      "GIT binary patch\nliteral 1\n";
  ASSERT_EQ(patch.substr(0, head.size()), head);
  EXPECT_NE(patch.find("\n\nliteral 0\n"), std::string::npos);
  EXPECT_EQ(patch.substr(patch.size() - 2), "\n\n");
  // Lines hold 52 bytes at most: 'z' leads a full line, 'A' one byte.
  std::string random;
  // Fixed bytes, so the literal is the same on every run.
  for (int i = 0; i < 300; ++i) random += static_cast<char>((i * 7919) % 251);
  const std::string literal = GitBinaryLiteral(random);
  EXPECT_EQ(literal.rfind("literal 300\n", 0), 0u);
  // "literal 300\n" takes twelve characters, so index 12 is the length letter of the first data
  // line. 'z' means 52 bytes, which base 85 writes as 13 groups of five characters.
  EXPECT_EQ(literal[12], 'z');
  EXPECT_EQ(literal.find('\n', 13) - 13, 65u);  // 52 bytes: 13 groups of five characters
}

// Each side's runs must cover its whole line in order with no gap, which show checks, and a
// changed run is printed in brackets. An insertion is marked only on the side that has it.
// Multi-byte UTF-8 letters stay in their word, so a changed word is marked whole.
TEST(WordDiff, WholeWordsAreMarked) {
  struct Case {
    const char* left;
    const char* right;
    const char* marked;  // left, then right: changed runs in brackets
  };
  const Case cases[] = {
      {"the new word", "the old word", "the [new] word | the [old] word"},
      {"count = 10;", "count = 12;", "count = [10]; | count = [12];"},
      {"f(a, b)", "f(a, b, c)", "f(a, b) | f(a, b[, c])"},
      {"same", "same", "same | same"},
      {"", "added", " | [added]"},
      {"größe", "groesse", "[größe] | [groesse]"},  // UTF-8 letters belong to the word
  };
  auto show = [](std::string_view line, const std::vector<TWordRun>& runs) {
    std::string out;
    std::size_t covered = 0;
    for (const TWordRun& r : runs) {
      EXPECT_EQ(r.Start, covered);
      covered += r.Length;
      const std::string text(line.substr(r.Start, r.Length));
      out += r.Changed ? "[" + text + "]" : text;
    }
    EXPECT_EQ(covered, line.size());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    const TWordDiff d = CompareWords(c.left, c.right);
    EXPECT_EQ(show(c.left, d.Left) + " | " + show(c.right, d.Right), c.marked);
  }
}

}  // namespace
}  // namespace pelto
