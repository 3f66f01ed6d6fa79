// pelto-cli diff and show applied by GNU patch and git apply: the
// program's own source tree, committed, edited every way a tree is edited,
// then the patch applied to a copy of the committed tree must give the
// edited tree byte for byte; renames beside binary files, new, deleted and
// empty files, carried by git apply in git's binary form.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/RunProcess.h"
#include "support/WorkingCopy.h"

namespace pelto {
namespace {

using Tree = std::map<std::string, std::string>;  // '/'-separated name -> bytes

void ReadInto(const std::string& root, const std::string& rel, Tree& tree) {
  for (const platform::DirEntry& e : platform::ListDirectory(root + "/" + rel)) {
    const std::string name = rel.empty() ? e.Name : rel + "/" + e.Name;
    if (name == ".Pelto") continue;
    if (e.Info.IsDirectory)
      ReadInto(root, name, tree);
    else
      tree[name] = platform::ReadFile(root + "/" + name);
  }
}

Tree ReadTree(const std::string& root) {
  Tree tree;
  ReadInto(root, "", tree);
  return tree;
}

// Trees of the test are written plainly: they need to be there, not to
// survive a crash, and syncing hundreds of files is slow.
void WriteTree(const std::string& root, const Tree& tree) {
  for (const auto& [name, bytes] : tree) {
    const std::string path = root + "/" + name;
    platform::CreateDirectories(platform::ParentDirectory(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
}

// The names whose bytes differ, for a message.
std::string Differences(const Tree& got, const Tree& want) {
  std::string out;
  for (const auto& [name, bytes] : want)
    if (!got.count(name) || got.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += " +" + name;
  return out;
}

std::string Lines(const std::string& text, const char* end) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    out += text.substr(start, lf - start) + end;
    start = lf + 1;
  }
  return out;
}

// Applies `patch` with `tool` to a copy of `start`; the tool must exit with
// `status` (GNU patch says 1 when it met binary changes it cannot carry).
Tree Applied(const Tree& start, const std::string& patch, const std::vector<std::string>& tool,
             int status = 0) {
  test::TempDir copy, home;
  WriteTree(copy.Path(), start);
  home.Write("change.patch", patch);
  std::vector<std::string> argv = tool;
  argv.push_back(home / "change.patch");
  // git apply inside another git working copy would skip what lies outside
  // the folder it runs in, without a word.
  const auto r =
      test::RunProcess(argv, {},
                       {{"HOME", home.Path()},
                        {"GIT_CONFIG_NOSYSTEM", "1"},
                        {"GIT_CEILING_DIRECTORIES", platform::ParentDirectory(copy.Path())}},
                       copy.Path());
  EXPECT_EQ(r.ExitCode, status) << tool[0] << ":\n" << r.Out << r.Err;
  return ReadTree(copy.Path());
}

const std::vector<std::string> kPatch = {"patch", "-p1", "-s", "-i"};
const std::vector<std::string> kGitApply = {"git", "apply", "--whitespace=nowarn"};

class CliPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The committed tree: the program's sources, and files of every kind
    // a patch has to carry.
    Tree base;
    ReadInto(std::string(PELTO_SOURCE_DIR) + "/src", "", base);
    ASSERT_GT(base.size(), 50u);
    base["crlf.txt"] = "one\r\ntwo\r\nthree\r\n";
    base["no-final-break.txt"] = "first\nlast";
    base["gets-a-final-break.txt"] = "first\nlast";  // and a changed line
    base["blob.bin"] = std::string("\0\1\2\3binary", 10);
    base["gone.txt"] = "going\n";
    base["gone-empty.txt"] = "";
    base["line-ends-only.txt"] = "a\r\nb\r\n";
    base["final-break-only.txt"] = "first\nlast";
    base["with space.txt"] = "s\n";
    base["quote\"d.txt"] = "q\n";
    WriteTree(wc.Path(), base);
    wc.CommitAll("base");
    committed = ReadTree(wc.Path());

    // Edits: every few files changed in its own way.
    Tree changed;
    std::vector<std::string> removed = {"gone.txt", "gone-empty.txt"};
    int i = 0;
    for (const auto& [name, lines] : base) {
      if (name.find('/') == std::string::npos) continue;
      switch (i++ % 6) {
        case 0:  // a line in the middle
          changed[name] =
              lines.substr(0, lines.size() / 2) + "// changed\n" + lines.substr(lines.size() / 2);
          break;
        case 1:  // lines off the top, one at the end
          changed[name] = lines.substr(lines.find('\n', lines.find('\n') + 1) + 1) + "// end\n";
          break;
        case 2:
          removed.push_back(name);
          break;
        case 3:  // every line end to CR LF, and a line more
          changed[name] = Lines(lines, "\r\n") + "// crlf\r\n";
          break;
        default:
          break;
      }
    }
    changed["crlf.txt"] = "one\r\nTWO\r\nthree\n";  // text and a line end
    changed["no-final-break.txt"] = "first\nLAST";
    changed["gets-a-final-break.txt"] = "FIRST\nlast\n";
    changed["blob.bin"] = std::string("\0\1\2\3BINARY", 10);
    changed["line-ends-only.txt"] = "a\nb\n";
    changed["final-break-only.txt"] = "first\nlast\n";
    changed["with space.txt"] = "S\n";
    changed["quote\"d.txt"] = "Q\n";
    changed["new/added.txt"] = "added\nlines\n";
    changed["new/empty.txt"] = "";
    changed["new dir/no break"] = "x";
    WriteTree(wc.Path(), changed);
    for (const std::string& name : removed) wc.Remove(name);
    edited = ReadTree(wc.Path());
  }

  // What a patch can give: the edited tree, with the binary file as it was
  // (one "Binary files" line stands for it) and the files whose lines
  // differ in their line ends only as they were (no change for the status
  // lists, so none for a commit either).
  Tree Reachable() const {
    Tree t = ReachableWithBinary();
    t["blob.bin"] = committed.at("blob.bin");
    return t;
  }
  // What a patch carrying the binary change too can give.
  Tree ReachableWithBinary() const {
    Tree t = edited;
    for (const char* name : {"line-ends-only.txt", "final-break-only.txt"})
      t[name] = committed.at(name);
    return t;
  }

  test::WorkingCopy wc;
  Tree committed, edited;
};

TEST_F(CliPatch, UnstagedChangesApplyWithPatchAndGitApply) {
  const std::string patch = wc.Ok({"diff"}).Out;
  EXPECT_NE(patch.find("diff --git a/blob.bin b/blob.bin\nindex 5d27a55..8f3bbb1 100644\n"
                       "Binary files a/blob.bin and b/blob.bin differ\n"),
            std::string::npos)
      << patch;
  EXPECT_EQ(patch.find("line-ends-only.txt"), std::string::npos);
  EXPECT_EQ(patch.find("final-break-only.txt"), std::string::npos);
  const Tree want = Reachable();
  // In git's binary form, git apply takes the binary change too; GNU patch
  // carries everything else and says it cannot.
  const std::string binary = wc.Ok({"diff", "--binary"}).Out;
  const Tree byPatch = Applied(committed, binary, kPatch, 1);
  EXPECT_TRUE(byPatch == want) << "differ:" << Differences(byPatch, want);
  Tree byGit = Applied(committed, binary, kGitApply);
  EXPECT_TRUE(byGit == ReachableWithBinary()) << "differ:" << Differences(byGit, want);
  // Without it, git apply refuses the whole patch rather than leave it out.
  Applied(committed, patch, kGitApply, 1);
}

TEST_F(CliPatch, StagedChangesTurnOneVersionIntoTheNext) {
  wc.Ok({"add", "-A"});
  const std::string patch = wc.Ok({"diff", "--staged", "-U", "1"}).Out;
  wc.Ok({"commit", "-m", "edited"});
  const Tree want = Reachable();
  // GNU patch reads git's "Binary files differ" as nothing to do.
  const Tree byPatch = Applied(committed, patch, kPatch);
  EXPECT_TRUE(byPatch == want) << "differ:" << Differences(byPatch, want);
  // The version holds what the patch gave, the two exceptions included.
  EXPECT_EQ(wc.Ok({"cat", "2", "line-ends-only.txt"}).Out, committed.at("line-ends-only.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "gets-a-final-break.txt"}).Out, want.at("gets-a-final-break.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "crlf.txt"}).Out, want.at("crlf.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "blob.bin"}).Out, edited.at("blob.bin"));
  // What the version changed, as show writes it, makes it from the one before.
  const Tree byShow = Applied(committed, wc.Ok({"show", "--binary"}).Out, kGitApply);
  EXPECT_TRUE(byShow == ReachableWithBinary()) << "differ:" << Differences(byShow, want);
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

std::string Bin(const char* text) {
  return std::string(text, 3);  // three bytes, the second a NUL
}

// Renames beside binary files, new, deleted and empty files, binary and
// not: a binary entry right after a pure rename was once read as part of
// the rename.
TEST(CliPatchBinary, RenamesBesideBinariesNewDeletedAndEmptyFiles) {
  test::WorkingCopy wc;
  const Tree v1 = {{"t.txt", "text\n"},         {"mod.bin", Bin("x\0y")},  {"ren.bin", Bin("r\0r")},
                   {"renmod.bin", Bin("q\0q")}, {"gone.bin", Bin("g\0g")}, {"empty-gone.txt", ""},
                   {"pure.txt", "same\n"}};
  WriteTree(wc.Path(), v1);
  wc.CommitAll("one");
  wc.Write("mod.bin", Bin("x\0Y"));
  wc.Ok({"mv", "ren.bin", "ren2.bin"});
  wc.Ok({"mv", "renmod.bin", "sub/renmod2.bin"});
  wc.Write("sub/renmod2.bin", Bin("q\0Q"));
  wc.Remove("gone.bin");
  wc.Remove("empty-gone.txt");
  wc.Write("new.bin", Bin("n\0n"));
  wc.Write("empty-new.txt", "");
  wc.Ok({"mv", "pure.txt", "pure2.txt"});
  wc.Write("t.txt", "text\nmore\n");
  const Tree v2 = ReadTree(wc.Path());

  const std::string binary = wc.Ok({"diff", "--binary"}).Out;
  Tree got = Applied(v1, binary, kGitApply);
  EXPECT_TRUE(got == v2) << "differ:" << Differences(got, v2);
  // GNU patch carries all but the binary changes, which stay as they were.
  Tree noBinary = v2;
  for (const char* name : {"mod.bin", "gone.bin", "renmod.bin"}) noBinary[name] = v1.at(name);
  noBinary.erase("new.bin");
  noBinary.erase("sub/renmod2.bin");
  got = Applied(v1, binary, kPatch, 1);
  EXPECT_TRUE(got == noBinary) << "differ:" << Differences(got, noBinary);
  // Without --binary each entry still has its own header: git apply told
  // to leave the binary files out takes every other entry.
  const std::string plain = wc.Ok({"diff"}).Out;
  std::size_t entries = 0;
  for (std::size_t p = plain.find("diff --git "); p != std::string::npos;
       p = plain.find("diff --git ", p + 1))
    ++entries;
  EXPECT_EQ(entries, 9u) << plain;
  Tree textOnly = v1;
  textOnly["t.txt"] = v2.at("t.txt");
  textOnly.erase("pure.txt");
  textOnly["pure2.txt"] = v2.at("pure2.txt");
  textOnly.erase("empty-gone.txt");
  textOnly["empty-new.txt"] = "";
  got = Applied(v1, plain, {"git", "apply", "--exclude=*.bin"});
  EXPECT_TRUE(got == textOnly) << "differ:" << Differences(got, textOnly);

  // Committed: what the version changed, and what differs between versions
  // either way and across another version's renames.
  wc.CommitAll("two");
  got = Applied(v1, wc.Ok({"show", "--binary"}).Out, kGitApply);
  EXPECT_TRUE(got == v2) << "differ:" << Differences(got, v2);
  wc.Ok({"mv", "ren2.bin", "deep/ren3.bin"});
  wc.Write("deep/ren3.bin", Bin("r\0R"));
  wc.Write("t.txt", "text\nmore\nagain\n");
  wc.CommitAll("three");
  const Tree v3 = ReadTree(wc.Path());
  got = Applied(v1, wc.Ok({"diff", "--binary", "1", "3"}).Out, kGitApply);
  EXPECT_TRUE(got == v3) << "differ:" << Differences(got, v3);
  got = Applied(v3, wc.Ok({"diff", "--binary", "3", "1"}).Out, kGitApply);
  EXPECT_TRUE(got == v1) << "differ:" << Differences(got, v1);
  EXPECT_NE(wc.Ok({"diff", "1", "3"}).Out.find("rename from ren.bin\nrename to deep/ren3.bin\n"),
            std::string::npos);
  got = Applied(v2, wc.Ok({"diff", "--binary", "2"}).Out, kGitApply);
  EXPECT_TRUE(got == v3) << "differ:" << Differences(got, v3);
}

}  // namespace
}  // namespace pelto
