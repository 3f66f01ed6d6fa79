/*
 * Checks who closes a file descriptor: UniqueFd hands its descriptor on when moved, closes the one
 * it held when assigned over or destroyed, and gives it up without closing on Release. It also
 * checks that reading, writing and renaming that throw or are given up leave the process's count
 * of open descriptors where it was.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/Errors.h"
#include "platform/Fd.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

bool IsOpen(int fd) {
  // fcntl with F_GETFD returns -1 for a descriptor that is not open, so this tests the descriptor
  // without changing it.
  return ::fcntl(fd, F_GETFD) != -1;
}

// The descriptors this process holds.
size_t OpenDescriptors() {
  return platform::ListDirectory("/proc/self/fd").size();
}

TEST(UniqueFd, OneOwnerClosesOnce) {
  using platform::UniqueFd;
  UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(a);
  const int fd = a.Get();
  UniqueFd b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), fd);
  UniqueFd c(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int other = c.Get();
  c = std::move(b);  // the one c held is closed
  EXPECT_FALSE(IsOpen(other));
  EXPECT_TRUE(IsOpen(fd));
  const int released = c.Release();
  EXPECT_EQ(released, fd);
  EXPECT_FALSE(c);
  { UniqueFd d(released); }
  EXPECT_FALSE(IsOpen(fd));
  // A negative descriptor counts as holding nothing.
  EXPECT_FALSE(UniqueFd(-5));
}

TEST(UniqueFd, FailingFileOperationsLeaveNoDescriptorOpen) {
  test::TempDir dir;
  dir.Write("a", std::string(3 << 20, 'x'));
  const size_t before = OpenDescriptors();
  EXPECT_THROW(platform::ReadWorkingFileChunks(
                   dir / "a", [] {}, [](std::string_view) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_THROW(platform::ReadFile(dir.Path()), EFileError);
  {
    platform::AtomicFile file(dir / "b");
    file.Write("half");
  }  // given up
  EXPECT_FALSE(dir.Exists("b"));
  // The first rename fails, so the atomic write throws after its file is already open.
  platform::fault::FailNth(platform::fault::Op::Rename, 1);
  EXPECT_THROW(platform::WriteFileAtomic(dir / "c", "c"), EFileError);
  platform::fault::Reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace pelto
