#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

// Waits until `pred` holds, for up to ten seconds.
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

TEST(SpawnDetached, RunsInItsOwnSessionWithoutOurStreamsAndIsReaped) {
  test::TempDir dir;
  const std::string out = dir / "out";
  // The shell reports its pid, its session and where its streams lead.
  platform::SpawnDetached(
      {"sh", "-c",
       "s=$(cut -d' ' -f6 /proc/$$/stat); f=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 "
       "/proc/$$/fd/2); printf '%s\\n' $$ \"$s\" \"$f\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"",
       out});
  ASSERT_TRUE(Eventually([&] { return dir.Exists("out"); }));
  std::istringstream lines(dir.Read("out"));
  std::string pid, session, in, stdOut, stdErr;
  lines >> pid >> session >> in >> stdOut >> stdErr;
  EXPECT_EQ(session, pid) << "leads a session of its own";
  EXPECT_EQ(in, "/dev/null");
  EXPECT_EQ(stdOut, "/dev/null");
  EXPECT_EQ(stdErr, "/dev/null");
  // Once it has ended no zombie is left behind.
  EXPECT_TRUE(Eventually([&] { return !platform::PathExists("/proc/" + pid); }))
      << "process " << pid << " was not reaped";
}

TEST(SpawnDetached, FailsForAProgramThatCannotStart) {
  EXPECT_THROW(platform::SpawnDetached({"pelto-no-such-program"}), EPeltoError);
  EXPECT_THROW(platform::SpawnDetached({}), EPeltoError);
}

}  // namespace
}  // namespace pelto
