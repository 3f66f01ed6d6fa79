// Versions as a damaged or hostile store may claim them: a container file
// holding another version than its name says is refused, versions at the
// ends of their range overflow nothing, and a commit that could not be
// named is refused before anything is written.

#include <gtest/gtest.h>

#include <limits>

#include "engine/uPeltoEngine.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/uMyFSStore.h"
#include "support/RepoBuilder.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(StoreVersions, StoreArithmeticStaysInRange) {
  TMyFS_Engine store("/nowhere");
  TMyContaner& lowest = store.Containers.Add();
  lowest.Version = kMin;
  lowest.PrevVersion = 5;
  EXPECT_EQ(store.Containers.Previous(lowest), nullptr);
  EXPECT_THROW(store.NextVersion(), EPeltoError);

  TMyContaner& highest = store.Containers.Add();
  highest.Version = kMax;
  highest.PrevVersion = kMin;
  EXPECT_EQ(store.Containers.Previous(highest), &lowest);
  try {
    store.NextVersion();
    FAIL() << "a version past the largest";
  } catch (const EPeltoError& e) {
    EXPECT_STREQ(e.what(), "No version can follow version 2147483647");
  }
  highest.Version = kMax - 1;
  EXPECT_EQ(store.NextVersion(), kMax);
}

TEST(StoreVersions, CommitAfterTheLargestVersionIsRefusedWritingNothing) {
  TempDir dir;
  TMyContaner c;
  c.Version = kMax;
  TMyFile& f = c.Files.Add();
  f.SetFileName("a.txt");
  f.LinkVersion = kMax;
  f.SetContent(TContent("one\n"));
  f.CalcDigest();
  platform::CreateDirectories(dir / ".Pelto/Objects");
  c.SaveToFile(dir / ".Pelto/Objects/2147483647.dat");
  dir.Write(".Pelto/History.txt", "2147483647.dat\r\n");
  dir.Write("a.txt", "two\n");

  ASSERT_EQ(RunCliIn(dir.Path(), {"add", "-A"}).Code, 0);
  const std::string index = dir.Read(".Pelto/Index.dat");
  const auto r = RunCliIn(dir.Path(), {"commit", "-m", "next"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "pelto-cli: No version can follow version 2147483647\n");
  EXPECT_EQ(dir.Read(".Pelto/History.txt"), "2147483647.dat\r\n");
  EXPECT_EQ(dir.Read(".Pelto/Index.dat"), index);  // still staged
  EXPECT_EQ(platform::ListDirectory(dir / ".Pelto/Objects").size(), 1u);
}

// Bytes 13 to 16 of a container file hold its version.
void SetVersionField(const std::string& path, std::int32_t version) {
  std::string bytes = platform::ReadFile(path);
  for (int i = 0; i < 4; ++i)
    bytes[13 + static_cast<size_t>(i)] =
        static_cast<char>((static_cast<std::uint32_t>(version) >> (8 * i)) & 0xFF);
  platform::WriteFileAtomic(path, bytes);
}

TEST(StoreVersions, AFileHoldingAnotherVersionIsRefusedAndKept) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one\n"}}, {{"a.txt", "two\n"}}, {{"b.txt", "b\n"}}});
  // Taken for version 2, the damaged 3.dat would be overwritten by the
  // next commit.
  SetVersionField(dir / ".Pelto/Objects/3.dat", 2);
  const std::string damaged = dir.Read(".Pelto/Objects/3.dat");
  dir.Write("a.txt", "changed\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log"}, {"add", "-A"}, {"commit", "-m", "x"}}) {
    const auto r = RunCliIn(dir.Path(), args);
    EXPECT_EQ(r.Code, 1) << args[0];
    EXPECT_EQ(r.Err, "pelto-cli: Corrupted container \"" + dir.Path() +
                         "/.Pelto/Objects/3.dat\": it holds version 2\n");
  }
  EXPECT_EQ(dir.Read(".Pelto/Objects/3.dat"), damaged);
  EXPECT_EQ(dir.Read(".Pelto/History.txt"), "1.dat\r\n2.dat\r\n3.dat\r\n");
}

// Opening reads the newest version: an older one is registered by its
// file's name and read when something asks for it, so that a status of a
// long history reads nothing per version. Damage there is found then.
TEST(StoreVersions, AnOlderVersionIsReadWhenAskedFor) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one\n"}}, {{"b.txt", "b\n"}}, {{"a.txt", "3\n"}}});
  SetVersionField(dir / ".Pelto/Objects/1.dat", 5);
  {
    TPelto_Engine e(dir.Path());
    e.Load();
    ASSERT_EQ(e.Store->Containers.Count(), 3);
    EXPECT_TRUE(e.Store->Last()->Loaded);
    // Version 2 holds a content the status cache copies; version 1 is read
    // by no one.
    EXPECT_EQ(e.Store->HeaderOf(2)->Comment, "version 2");
    TMyContaner* first = e.Store->FindContainer(1);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->HeaderRead);
    EXPECT_FALSE(first->Loaded);
    try {
      e.Store->HeaderOf(1);
      ADD_FAILURE() << "version 1 read";
    } catch (const EDamaged& error) {
      EXPECT_NE(std::string(error.what()).find("1.dat\": it holds version 5"), std::string::npos);
    }
    EXPECT_EQ(first->Version, 1);
    EXPECT_FALSE(first->HeaderRead);
  }
  dir.Write("a.txt", "3\n");
  dir.Write("b.txt", "b\n");
  EXPECT_EQ(RunCliIn(dir.Path(), {"status", "--porcelain"}).Code, 0);
  const auto log = RunCliIn(dir.Path(), {"log"});
  EXPECT_EQ(log.Code, 1);
  EXPECT_NE(log.Err.find("1.dat\": it holds version 5"), std::string::npos) << log.Err;
}

TEST(StoreVersions, AFileChangedAfterOpeningIsNotTakenForItsVersion) {
  TempDir dir;
  test::WriteVersions(dir.Path(), {{{"a.txt", "one\n"}}, {{"a.txt", "two\n"}}});
  TPelto_Engine e(dir.Path());
  e.Load();
  SetVersionField(dir / ".Pelto/Objects/1.dat", 5);
  EXPECT_THROW(e.Store->LoadedContainer(1), EPeltoError);
  TMyContaner* first = e.Store->FindContainer(1);
  ASSERT_NE(first, nullptr);  // still registered as what it was
  EXPECT_FALSE(first->Loaded);
  EXPECT_TRUE(first->Files.Empty());
}

}  // namespace
}  // namespace pelto
