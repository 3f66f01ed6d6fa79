// A file read in place and cut short by another program: the reader goes on
// reading zeros and is told, instead of being ended by SIGBUS; a fault
// anywhere else still ends the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/Mapping.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

TEST(MappedFile, AFileCutShortUnderItReadsZerosAndSaysSo) {
  test::TempDir d;
  d.Write("a.dat", std::string(200000, 'x'));
  d.Write("b.dat", std::string(200000, 'y'));
  const auto a = platform::MappedFile::Open(d / "a.dat");
  const auto b = platform::MappedFile::Open(d / "b.dat");
  EXPECT_EQ(a->Bytes()[150000], 'x');
  const std::uint64_t before = platform::TornMappings();
  ASSERT_EQ(::truncate((d / "a.dat").c_str(), 1000), 0);

  EXPECT_EQ(a->Bytes()[500], 'x');
  EXPECT_EQ(a->Bytes()[150000], '\0');
  EXPECT_EQ(a->Bytes()[199999], '\0');
  EXPECT_TRUE(a->Torn());
  EXPECT_FALSE(b->Torn());
  EXPECT_EQ(b->Bytes()[150000], 'y');
  try {
    a->CheckIntact();
    ADD_FAILURE() << "a torn mapping passed";
  } catch (const EStaleError& e) {
    EXPECT_EQ(std::string(e.what()), "File \"" + d / "a.dat" + "\" changed while it was read");
  }
  EXPECT_NO_THROW(b->CheckIntact());
  EXPECT_THROW(platform::CheckNoTornMappingSince(before), EStaleError);
  EXPECT_NO_THROW(platform::CheckNoTornMappingSince(platform::TornMappings()));
}

// Under the address sanitizer its own handler meets the fault first and
// ends the process with a report and status 1; either way the process ends.
bool EndedByTheFault(int status) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
  constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
  constexpr bool kSanitized = false;
#endif
  if (kSanitized && WIFEXITED(status) && WEXITSTATUS(status) == 1) return true;
  return testing::KilledBySignal(SIGBUS)(status);
}

TEST(MappedFileDeathTest, AFaultOutsideTheMappingsStillEndsTheProcess) {
  test::TempDir d;
  d.Write("held.dat", std::string(8192, 'h'));
  d.Write("other.dat", std::string(65536, 'o'));
  const auto held = platform::MappedFile::Open(d / "held.dat");  // the handler is in place
  EXPECT_EXIT(
      {
        const int fd = ::open((d / "other.dat").c_str(), O_RDONLY);
        auto* p = static_cast<volatile const char*>(
            ::mmap(nullptr, 65536, PROT_READ, MAP_PRIVATE, fd, 0));
        if (::ftruncate(::open((d / "other.dat").c_str(), O_WRONLY), 0) != 0) _exit(3);
        _exit(p[40000]);
      },
      EndedByTheFault, "");
  EXPECT_EXIT(::raise(SIGBUS), EndedByTheFault, "");
  EXPECT_EQ(held->Bytes()[0], 'h');
}

}  // namespace
}  // namespace pelto
