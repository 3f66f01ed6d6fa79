// pelto-cli diff applied by GNU patch and git apply: the program's own
// source tree, committed, edited every way a tree is edited, then the patch
// applied to a copy of the committed tree must give the edited tree byte
// for byte.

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
    Tree t = edited;
    for (const char* name : {"blob.bin", "line-ends-only.txt", "final-break-only.txt"})
      t[name] = committed.at(name);
    return t;
  }

  // Applies `patch` with `tool` to a copy of the committed tree.
  Tree Applied(const std::string& patch, const std::vector<std::string>& tool) const {
    test::TempDir copy, home;
    WriteTree(copy.Path(), committed);
    home.Write("change.patch", patch);
    std::vector<std::string> argv = tool;
    argv.push_back(home / "change.patch");
    const auto r = test::RunProcess(
        argv, {}, {{"HOME", home.Path()}, {"GIT_CONFIG_NOSYSTEM", "1"}}, copy.Path());
    EXPECT_EQ(r.ExitCode, 0) << tool[0] << ":\n" << r.Out << r.Err;
    return ReadTree(copy.Path());
  }

  test::WorkingCopy wc;
  Tree committed, edited;
};

TEST_F(CliPatch, UnstagedChangesApplyWithPatchAndGitApply) {
  const std::string patch = wc.Ok({"diff"}).Out;
  EXPECT_NE(patch.find("Binary files a/blob.bin and b/blob.bin differ\n"), std::string::npos);
  EXPECT_EQ(patch.find("line-ends-only.txt"), std::string::npos);
  EXPECT_EQ(patch.find("final-break-only.txt"), std::string::npos);
  const Tree want = Reachable();
  const Tree byPatch = Applied(patch, {"patch", "-p1", "-s", "-i"});
  EXPECT_TRUE(byPatch == want) << "differ:" << Differences(byPatch, want);
  const Tree byGit = Applied(patch, {"git", "apply", "--whitespace=nowarn"});
  EXPECT_TRUE(byGit == want) << "differ:" << Differences(byGit, want);
}

TEST_F(CliPatch, StagedChangesTurnOneVersionIntoTheNext) {
  wc.Ok({"add", "-A"});
  const std::string patch = wc.Ok({"diff", "--staged", "-U", "1"}).Out;
  wc.Ok({"commit", "-m", "edited"});
  const Tree want = Reachable();
  const Tree byPatch = Applied(patch, {"patch", "-p1", "-s", "-i"});
  EXPECT_TRUE(byPatch == want) << "differ:" << Differences(byPatch, want);
  // The version holds what the patch gave, the two exceptions included.
  EXPECT_EQ(wc.Ok({"cat", "2", "line-ends-only.txt"}).Out, committed.at("line-ends-only.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "gets-a-final-break.txt"}).Out, want.at("gets-a-final-break.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "crlf.txt"}).Out, want.at("crlf.txt"));
  EXPECT_EQ(wc.Ok({"cat", "2", "blob.bin"}).Out, edited.at("blob.bin"));
}

}  // namespace
}  // namespace pelto
