// Versions at the ends of their range, as a damaged or hostile store may
// claim them: no arithmetic overflows, and a commit that could not be
// named is refused before anything is written.

#include <gtest/gtest.h>

#include <limits>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/uMyFSStore.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

using test::RunCliIn;
using test::TempDir;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(VersionLimits, StoreArithmeticStaysInRange) {
  TMyFS_Engine store("/nowhere");
  TMyContaner& lowest = store.Containers.Add();
  // The lowest version links to a version no container holds, so Previous finds nothing, and
  // NextVersion must refuse rather than compute from it.
  lowest.Version = kMin;
  lowest.PrevVersion = 5;
  EXPECT_EQ(store.Containers.Previous(lowest), nullptr);
  EXPECT_THROW(store.NextVersion(), EPeltoError);

  TMyContaner& highest = store.Containers.Add();
  highest.Version = kMax;
  // A PrevVersion of the smallest int32 must still find the container that holds that version.
  highest.PrevVersion = kMin;
  EXPECT_EQ(store.Containers.Previous(highest), &lowest);
  // Following 2147483647 would overflow int32, so NextVersion must throw with this message.
  try {
    store.NextVersion();
    FAIL() << "a version past the largest";
  } catch (const EPeltoError& e) {
    EXPECT_STREQ(e.what(), "No version can follow version 2147483647");
  }
  // One below the largest still has a successor: 2147483646 gives 2147483647.
  highest.Version = kMax - 1;
  EXPECT_EQ(store.NextVersion(), kMax);
}

TEST(VersionLimits, CommitAfterTheLargestVersionIsRefusedWritingNothing) {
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
  // A store whose only version is the largest, listed in History.txt with a CRLF line end.
  dir.Write(".Pelto/History.txt", "2147483647.dat\r\n");
  dir.Write("a.txt", "two\n");

  ASSERT_EQ(RunCliIn(dir.Path(), {"add", "-A"}).Code, 0);
  // The index is kept so the refused commit can be shown to leave it unchanged.
  const std::string index = dir.Read(".Pelto/Index.dat");
  const auto r = RunCliIn(dir.Path(), {"commit", "-m", "next"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "pelto-cli: No version can follow version 2147483647\n");
  // Nothing is written: the history keeps its one line and Objects still holds only the one
  // container.
  EXPECT_EQ(dir.Read(".Pelto/History.txt"), "2147483647.dat\r\n");
  EXPECT_EQ(dir.Read(".Pelto/Index.dat"), index);  // still staged
  EXPECT_EQ(platform::ListDirectory(dir / ".Pelto/Objects").size(), 1u);
}

}  // namespace
}  // namespace pelto
