// pelto-cli verify: repositories made by the real program pass; the same
// repositories damaged in one place each are flagged with the line that
// names the damage.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/Digest.h"
#include "store/uMyFS.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::CliResult;
using test::RunCliIn;
using test::TempDir;

void Cli(const TempDir& dir, const std::vector<std::string>& args) {
  const CliResult r = RunCliIn(dir.Path(), args);
  ASSERT_EQ(r.Code, 0) << args[0] << ": " << r.Err;
}

void ExpectHealthy(const TempDir& dir, const std::string& step) {
  const CliResult r = RunCliIn(dir.Path(), {"verify"});
  EXPECT_EQ(r.Code, 0) << step << ":\n" << r.Out << r.Err;
  EXPECT_EQ(r.Out.rfind("No problems found", 0), 0u) << step << ":\n" << r.Out;
}

void CopyTree(const std::string& from, const std::string& to) {
  platform::CreateDirectories(to);
  for (const platform::DirEntry& e : platform::ListDirectory(from)) {
    if (e.Info.IsDirectory)
      CopyTree(from + "/" + e.Name, to + "/" + e.Name);
    else
      platform::WriteFileAtomic(to + "/" + e.Name, platform::ReadFile(from + "/" + e.Name));
  }
}

// Rewrites a container through the project's own writer after `edit`.
void EditContainer(const TempDir& dir, const std::string& rel,
                   const std::function<void(TMyContaner&)>& edit) {
  TMyContaner c;
  c.LoadFromFile(dir / rel);
  for (TMyFile& f : c.Files) (void)f.Content.Bytes();  // before the file goes
  edit(c);
  c.SaveToFile(dir / rel);
}

TMyFile& Record(TMyContaner& c, const std::string& name) {
  TMyFile* f = c.Files.Find(name);
  if (!f) throw std::runtime_error("no record " + name);
  return *f;
}

// Replaces the first occurrence of `from` in a file by `to` (same length).
void Patch(const TempDir& dir, const std::string& rel, const std::string& from,
           const std::string& to) {
  std::string data = dir.Read(rel);
  const auto at = data.find(from);
  if (at == std::string::npos || from.size() != to.size())
    throw std::runtime_error("nothing to patch in " + rel);
  data.replace(at, from.size(), to);
  platform::WriteFileAtomic(dir / rel, data);
}

std::string BigContent() {
  std::string s;
  for (int i = 0; i < 120; ++i) s += "row " + std::to_string(i * 7919 % 1000) + "\n";
  return s;
}

// Three versions with a modification, a deletion, a compressed content and
// a committed rename, then a staged rename, a pending rename and a cache
// one version behind:
//   1: a.txt, b.txt, big.log (compressed), sub\c.txt
//   2: a.txt modified, b.txt deleted
//   3: sub\c.txt renamed to d.txt
//   staged: a.txt renamed to e.txt; pending: big.log renamed to big2.log
class Verify : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new TempDir;
    const TempDir& d = *base_;
    d.Write("a.txt", "alpha one\n");
    d.Write("b.txt", "bravo\n");
    d.Write("big.log", BigContent());
    d.Write("sub/c.txt", "charlie\n");
    Cli(d, {"add", "-A"});
    Cli(d, {"commit", "-m", "first"});
    d.Write("a.txt", "alpha two\n");
    d.Remove("b.txt");
    Cli(d, {"add", "-A"});
    Cli(d, {"commit", "-m", "second"});
    cacheOfVersion1_ = d.Read(".Pelto/Cache.dat");  // built when version 1 was the newest
    Cli(d, {"mv", "sub/c.txt", "d.txt"});
    Cli(d, {"add", "-A"});
    Cli(d, {"rebuild-cache"});  // of version 2; commits let the cache lag further
    Cli(d, {"commit", "-m", "third"});
    Cli(d, {"mv", "a.txt", "e.txt"});
    Cli(d, {"add", "e.txt"});
    Cli(d, {"mv", "big.log", "big2.log"});
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override { CopyTree(base_->Path(), dir.Path()); }

  static TempDir* base_;
  static std::string cacheOfVersion1_;
  TempDir dir;
};

TempDir* Verify::base_ = nullptr;
std::string Verify::cacheOfVersion1_;

TEST_F(Verify, TheRepositoryMadeForTheDamageTableIsHealthy) {
  ASSERT_TRUE(dir.Exists(".Pelto/Cache.dat"));
  ASSERT_TRUE(dir.Exists(".Pelto/Index.dat"));
  ASSERT_TRUE(dir.Exists(".Pelto/Rename.txt"));
  ExpectHealthy(dir, "base");
}

TEST_F(Verify, InterruptedWritesAndAMissingCacheAreNotDamage) {
  // A commit that stopped after linking the newest version to the next
  // one: its changes are still staged.
  EditContainer(dir, ".Pelto/Objects/3.dat", [](TMyContaner& c) { c.NextVersion = 4; });
  ExpectHealthy(dir, "NextVersion 4");
  // The next one's file, without the journal of the commit that made it,
  // is a version History.txt lost (a commit would write over it).
  platform::WriteFileAtomic(dir / ".Pelto/Objects/4.dat", dir.Read(".Pelto/Objects/3.dat"));
  EditContainer(dir, ".Pelto/Objects/4.dat", [](TMyContaner& c) {
    c.Version = 4;
    c.PrevVersion = 3;
    c.NextVersion = 0;
  });
  const CliResult lost = RunCliIn(dir.Path(), {"verify"});
  EXPECT_EQ(lost.Out, ".Pelto/Objects/4.dat: version 4 is not listed in History.txt\n");
  dir.Remove(".Pelto/Objects/4.dat");
  // A commit that stopped before rebuilding the cache leaves it older than
  // the version before the newest.
  dir.Write(".Pelto/Cache.dat", cacheOfVersion1_);
  ExpectHealthy(dir, "cache of version 1");
  dir.Remove(".Pelto/Cache.dat");
  ExpectHealthy(dir, "no cache");
}

TEST_F(Verify, EachDamageIsFlaggedWithItsLine) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> damage;
    const char* expected;
  };
  const std::string objects = ".Pelto/Objects/";
  const Case cases[] = {
      {"truncated container",
       [&](const TempDir& d) {
         const std::string data = d.Read(objects + "3.dat");
         platform::WriteFileAtomic(d / (objects + "3.dat"), data.substr(0, data.size() / 2));
       },
       ".Pelto/Objects/3.dat: cannot be read: "},
      {"byte of a stored content changed",
       [&](const TempDir& d) { Patch(d, objects + "2.dat", "alpha two", "alpha tw0"); },
       ".Pelto/Objects/2.dat: record 'a.txt': the content does not match its digest"},
      {"compressed block damaged",
       [&](const TempDir& d) {
         EditContainer(d, objects + "1.dat", [](TMyContaner& c) {
           auto blob = std::make_shared<TBlob>();
           blob->Data = std::string(Record(c, "big.log").Content.ZlibBlock());
           blob->Data[blob->Data.size() / 2] ^= 0x55;
           Record(c, "big.log").Content = TContent::FromStored(blob, blob->Data, true);
         });
       },
       ".Pelto/Objects/1.dat: record 'big.log': the content "},
      {"bytes after the last block",
       [&](const TempDir& d) {
         platform::WriteFileAtomic(d / (objects + "1.dat"), d.Read(objects + "1.dat") + "xy");
       },
       ".Pelto/Objects/1.dat: 2 bytes follow the last content block"},
      {"container mark damaged",
       [&](const TempDir& d) { Patch(d, objects + "2.dat", "Pelto", "Pxlto"); },
       ".Pelto/Objects/2.dat: does not start with the container mark"},
      {"history line lost",
       [](const TempDir& d) { d.Write(".Pelto/History.txt", "1.dat\r\n3.dat\r\n"); },
       ".Pelto/History.txt: version 2 is not listed"},
      {"history lost", [](const TempDir& d) { d.Remove(".Pelto/History.txt"); },
       ".Pelto/Objects/3.dat: version 3 is not listed in History.txt"},
      {"history garbage",
       [](const TempDir& d) {
         d.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n3.dat\r\njunk\r\n");
       },
       ".Pelto/History.txt: line 4 ('junk') names no version"},
      {"history version 0",
       [](const TempDir& d) {
         d.Write(".Pelto/History.txt", "0.dat\r\n1.dat\r\n2.dat\r\n3.dat\r\n");
       },
       ".Pelto/History.txt: line 1: Invalid revision number 0"},
      {"history line twice",
       [](const TempDir& d) {
         d.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n2.dat\r\n3.dat\r\n");
       },
       ".Pelto/History.txt: line 3 lists version 2 a second time"},
      {"history out of order",
       [](const TempDir& d) { d.Write(".Pelto/History.txt", "1.dat\r\n3.dat\r\n2.dat\r\n"); },
       ".Pelto/History.txt: line 3 lists version 2 after version 3"},
      {"container missing", [&](const TempDir& d) { d.Remove(objects + "2.dat"); },
       ".Pelto/History.txt: line 2: the container of version 2 (.Pelto/Objects/2.dat) is "
       "missing"},
      {"version field changed",
       [&](const TempDir& d) {
         EditContainer(d, objects + "2.dat", [](TMyContaner& c) { c.Version = 5; });
       },
       ".Pelto/Objects/2.dat: holds version 5, but History.txt lists it as version 2"},
      {"PrevVersion wrong",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat", [](TMyContaner& c) { c.PrevVersion = 1; });
       },
       ".Pelto/Objects/3.dat: PrevVersion is 1, expected 2"},
      {"NextVersion of an older version lost",
       [&](const TempDir& d) {
         EditContainer(d, objects + "1.dat", [](TMyContaner& c) { c.NextVersion = 0; });
       },
       ".Pelto/Objects/1.dat: NextVersion is 0, expected 2"},
      {"NextVersion of the newest wrong",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat", [](TMyContaner& c) { c.NextVersion = 7; });
       },
       ".Pelto/Objects/3.dat: NextVersion is 7, expected 0"},
      {"inherited from a version that does not hold it",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat",
                       [](TMyContaner& c) { Record(c, "big.log").LinkVersion = 2; });
       },
       ".Pelto/Objects/3.dat: record 'big.log' inherits its content from version 2, which does "
       "not hold it"},
      {"inherited from a version without the name",
       [&](const TempDir& d) {
         EditContainer(d, objects + "2.dat", [](TMyContaner& c) {
           TMyFile& ghost = c.Files.AddCopy(Record(c, "big.log"));
           ghost.SetFileName("ghost.txt");
           c.SortFiles();
         });
       },
       ".Pelto/Objects/2.dat: record 'ghost.txt' inherits its content from version 1, which has "
       "no such record"},
      {"inherited digest changed",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat",
                       [](TMyContaner& c) { Record(c, "big.log").Digest[0] ^= 1; });
       },
       ".Pelto/Objects/3.dat: record 'big.log' has another digest than in version 1, which holds "
       "its content"},
      {"inherited deletion mark lost",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat",
                       [](TMyContaner& c) { Record(c, "b.txt").Deleted = false; });
       },
       ".Pelto/Objects/3.dat: record 'b.txt' is present, but deleted in version 2"},
      {"LinkVersion beyond the container",
       [&](const TempDir& d) {
         EditContainer(d, objects + "2.dat",
                       [](TMyContaner& c) { Record(c, "a.txt").LinkVersion = 3; });
       },
       // The reader refuses such a container outright.
       "the record of \"a.txt\" links to version 3, which version 2 cannot hold"},
      {"inherited record stores a content",
       [&](const TempDir& d) {
         EditContainer(d, objects + "2.dat", [](TMyContaner& c) {
           Record(c, "big.log").Content = TContent(BigContent());
           Record(c, "big.log").ForceContents = true;
         });
       },
       ".Pelto/Objects/2.dat: record 'big.log' stores a content that version 1 holds"},
      {"unsafe record name",
       [&](const TempDir& d) {
         EditContainer(d, objects + "1.dat", [](TMyContaner& c) {
           Record(c, "b.txt").SetFileName("..\\b.txt");
           c.SortFiles();
         });
       },
       "a record names a file outside the working copy (\"..\\b.txt\")"},
      {"records out of order",
       [&](const TempDir& d) {
         EditContainer(d, objects + "1.dat", [](TMyContaner& c) {
           c.Files.Sort(
               [](const TMyFile& a, const TMyFile& b) { return a.UpperName() > b.UpperName(); });
         });
       },
       ".Pelto/Objects/1.dat: records are out of order: 'sub\\c.txt' comes before 'big.log'"},
      {"record twice",
       [&](const TempDir& d) {
         EditContainer(d, objects + "1.dat", [](TMyContaner& c) {
           TMyFile& copy = c.Files.AddCopy(Record(c, "b.txt"));
           copy.Content = Record(c, "b.txt").Content;
           c.SortFiles();
         });
       },
       ".Pelto/Objects/1.dat: record 'b.txt' appears twice"},
      {"renamed pair broken",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat",
                       [](TMyContaner& c) { Record(c, "d.txt").LinkedFileName = "zzz.txt"; });
       },
       ".Pelto/Objects/3.dat: record 'd.txt' is renamed from 'zzz.txt', which has no matching "
       "record"},
      {"index truncated",
       [](const TempDir& d) {
         const std::string data = d.Read(".Pelto/Index.dat");
         platform::WriteFileAtomic(d / ".Pelto/Index.dat", data.substr(0, data.size() - 3));
       },
       ".Pelto/Index.dat: cannot be read: "},
      {"staged rename without its pending line",
       [](const TempDir& d) { d.Write(".Pelto/Rename.txt", "\"big.log\"->\"big2.log\"\r\n"); },
       ".Pelto/Index.dat: record 'e.txt' is a staged rename without its line in Rename.txt"},
      {"staged content lost",
       [](const TempDir& d) {
         EditContainer(d, ".Pelto/Index.dat",
                       [](TMyContaner& c) { Record(c, "e.txt").ForceContents = false; });
       },
       ".Pelto/Index.dat: record 'e.txt': the staged content does not match its digest"},
      {"cache unreadable", [](const TempDir& d) { d.Write(".Pelto/Cache.dat", "garbage"); },
       ".Pelto/Cache.dat: cannot be read: "},
      {"cache of another version",
       [](const TempDir& d) {
         EditContainer(d, ".Pelto/Cache.dat", [](TMyContaner& c) {
           c.Version = 1;
           for (TMyFile& f : c.Files) f.ForceContents = true;
         });
       },
       "Cache.dat: cannot be read"},
      {"cache of a version that does not exist",
       [](const TempDir& d) {
         EditContainer(d, ".Pelto/Cache.dat", [](TMyContaner& c) {
           c.Version = 4;
           for (TMyFile& f : c.Files) f.ForceContents = true;
         });
       },
       ".Pelto/Cache.dat: copies version 4, but the versions are 1 to 3"},
      {"cache record from elsewhere",
       [](const TempDir& d) {
         EditContainer(d, ".Pelto/Cache.dat", [](TMyContaner& c) {
           for (TMyFile& f : c.Files) f.ForceContents = true;
           Record(c, "a.txt").Content = TContent("other\n");
           Record(c, "a.txt").CalcDigest();
         });
       },
       ".Pelto/Cache.dat: record 'a.txt' differs from version 2"},
      {"cache content damaged",
       [](const TempDir& d) { Patch(d, ".Pelto/Cache.dat", "alpha two", "alpha tw0"); },
       ".Pelto/Cache.dat: record 'a.txt': the content does not match its digest"},
      {"pending rename's file gone", [](const TempDir& d) { d.Remove("big2.log"); },
       ".Pelto/Rename.txt: \"big.log\"->\"big2.log\": 'big2.log' is not in the working copy"},
      {"pending rename of an uncommitted file",
       [](const TempDir& d) {
         d.Write("n2.txt", "n\n");
         d.Write(
             ".Pelto/Rename.txt",
             "\"a.txt\"->\"e.txt\"\r\n\"big.log\"->\"big2.log\"\r\n\"nope.txt\"->\"n2.txt\"\r\n");
       },
       ".Pelto/Rename.txt: \"nope.txt\"->\"n2.txt\": 'nope.txt' is not in the newest version"},
      {"unsafe pending rename",
       [](const TempDir& d) { d.Write(".Pelto/Rename.txt", "\"a.txt\"->\"../e.txt\"\r\n"); },
       ".Pelto/Rename.txt: cannot be read: "},
      {"repository folder is a link",
       [](const TempDir& d) {
         platform::MovePath(d / ".Pelto", d / "elsewhere");
         ASSERT_EQ(symlink((d / "elsewhere").c_str(), (d / ".Pelto").c_str()), 0);
       },
       ".Pelto: is a symbolic link: the repository is not read through it"},
      {"objects folder is a link",
       [](const TempDir& d) {
         platform::MovePath(d / ".Pelto/Objects", d / "elsewhere");
         ASSERT_EQ(symlink((d / "elsewhere").c_str(), (d / ".Pelto/Objects").c_str()), 0);
       },
       ".Pelto/Objects: is a symbolic link: the repository is not read through it"},
      {"index naming a file of the repository folder",
       [](const TempDir& d) {
         EditContainer(d, ".Pelto/Index.dat", [](TMyContaner& c) {
           TMyFile& f = c.Files.Add();
           f.SetFileName(".pelto\\Objects\\1.dat");
           f.SetContent(TContent("x"));
           f.CalcDigest();
         });
       },
       ".Pelto/Index.dat: record '.pelto\\Objects\\1.dat' has an unsafe name"},
      {"pending rename into the repository folder",
       [](const TempDir& d) { d.Write(".Pelto/Rename.txt", "\"big.log\"->\".PELTO\\x\"\r\n"); },
       ".Pelto/Rename.txt: \"big.log\"->\".PELTO\\x\": an unsafe name"},
      {"container not listed",
       [&](const TempDir& d) {
         EditContainer(d, objects + "3.dat", [](TMyContaner& c) { c.Version = 9; });
         platform::MovePath(d / (objects + "3.dat"), d / (objects + "9.dat"));
         d.Write(".Pelto/History.txt", "1.dat\r\n2.dat\r\n");
         EditContainer(d, objects + "2.dat", [](TMyContaner& c) { c.NextVersion = 0; });
       },
       ".Pelto/Objects/9.dat: version 9 is not listed in History.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    CopyTree(dir.Path(), d.Path());
    c.damage(d);
    const CliResult r = RunCliIn(d.Path(), {"verify"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Out.find(std::string(c.expected)), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("found."), std::string::npos) << r.Err;
    // Every problem is one line naming the file it was found in.
    for (size_t at = 0; at < r.Out.size();) {
      const size_t end = r.Out.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(r.Out.compare(at, 6, ".Pelto"), 0) << r.Out.substr(at, end - at);
      at = end + 1;
    }
  }
}

TEST(VerifyCycle, EveryStateOfTheRealProgramIsHealthy) {
  TempDir dir;
  dir.Write("a.txt", "one\n");
  dir.Write("src/main.c", "int main() { return 0; }\n");
  dir.Write("data.bin", std::string(700, '\x01') + std::string("\0\xff", 2));
  Cli(dir, {"add", "-A"});
  ExpectHealthy(dir, "first staging");
  Cli(dir, {"commit", "-m", "first"});
  ExpectHealthy(dir, "first commit");
  dir.Write("a.txt", "two\n");
  Cli(dir, {"add", "a.txt"});
  dir.Write("a.txt", "three\n");
  Cli(dir, {"commit", "-m", "second"});
  ExpectHealthy(dir, "commit with a change after staging");
  Cli(dir, {"mv", "src", "lib"});
  Cli(dir, {"add", "lib/main.c"});
  Cli(dir, {"commit", "-m", "folder renamed"});
  ExpectHealthy(dir, "folder rename committed");
  dir.Remove("data.bin");
  dir.Write("new.txt", "new\n");
  Cli(dir, {"commit", "--amend", "-m", "amended", "data.bin", "new.txt"});
  ExpectHealthy(dir, "amend with a deletion and an addition");
  Cli(dir, {"revert", "--yes", "a.txt"});
  Cli(dir, {"mv", "a.txt", "b.txt"});
  Cli(dir, {"add", "-A"});
  Cli(dir, {"reset", "-A"});
  Cli(dir, {"add", "b.txt"});
  ExpectHealthy(dir, "rename staged again");
  Cli(dir, {"commit", "-m", "renamed"});
  Cli(dir, {"commit", "--amend", "-m", "renamed, amended"});
  ExpectHealthy(dir, "rename amended");
  dir.Remove(".Pelto/Cache.dat");
  Cli(dir, {"status"});
  ExpectHealthy(dir, "cache rebuilt at load");
}

TEST(VerifyCycle, RepositoriesWrittenForTheReaderTestsAreHealthy) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one\n"}, {"sub\\B.bin", std::string(600, 'b')}},
                                   {{"a.txt", "two\n"}, {"c.txt", std::string("\0\1", 2)}},
                                   {{"c.txt", std::nullopt}}});
  ExpectHealthy(dir, "three versions");
}

}  // namespace
}  // namespace pelto
