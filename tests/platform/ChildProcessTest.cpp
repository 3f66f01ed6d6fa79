// A program whose output is read while it runs: the bytes in order, its
// exit status and what it said on standard error, a process group of its
// own, and no program left running or unreaped whatever way the reader
// leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

bool Gone(const std::string& pid) {
  for (int i = 0; i < 500; ++i) {
    if (!platform::PathExists("/proc/" + pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ChildProcess, ReadsTheOutputToItsEndWithTheExitStatusAndTheErrors) {
  // Its process group (field 5 of /proc/PID/stat) is its own; its input is
  // empty; much output comes through whole while standard error fills too.
  const auto r = platform::RunProgram(
      {"sh", "-c",
       "cut -d' ' -f5 /proc/$$/stat; echo $$; cat; head -c 300000 /dev/zero | tr '\\0' x; "
       "head -c 100000 /dev/zero | tr '\\0' e >&2; echo; echo 'it failed' >&2; exit 3"});
  EXPECT_EQ(r.ExitCode, 3);
  const auto first = r.Out.find('\n'), second = r.Out.find('\n', first + 1);
  EXPECT_EQ(r.Out.substr(0, first), r.Out.substr(first + 1, second - first - 1));
  EXPECT_EQ(r.Out.size(), second + 1 + 300000 + 1);
  // The end of what it said, without the line end.
  EXPECT_TRUE(r.Err.ends_with("eeeit failed"));
  EXPECT_EQ(r.Err.size(), 8191u);

  EXPECT_THROW(platform::RunProgram({"pelto-no-such-program"}), EPeltoError);
}

TEST(ChildProcess, AReaderThatStopsEndsTheProgram) {
  test::TempDir dir;
  // One that would write for ever: stopped by the reader, then by the
  // object going; one that waits: stopped when asked to.
  for (const bool ask : {false, true}) {
    std::string pid;
    {
      platform::ChildProcess child(
          {"sh", "-c", ask ? "echo $$; exec sleep 60" : "echo $$; exec yes"});
      char buffer[64];
      const std::size_t n = child.Read(buffer, sizeof buffer);
      pid = std::string(buffer, n).substr(0, std::string(buffer, n).find('\n'));
      if (ask) {
        char rest[64];
        int asked = 0;
        EXPECT_THROW(child.Read(rest, sizeof rest, [&] { return ++asked == 3; }), ECancelled);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(child.Read(rest, sizeof rest), 0u);
      }
    }
    EXPECT_TRUE(Gone(pid)) << "process " << pid << " still runs or was not reaped";
  }
}

}  // namespace
}  // namespace pelto
