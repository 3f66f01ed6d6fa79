#pragma once
// Host clock and calendar. FILETIME is the stored time unit: 100 ns ticks
// since 1601-01-01 UTC.

#include <cstdint>
#include <string>

namespace pelto {

using FileTime = std::uint64_t;

// A broken-down calendar time; which zone it is in is said by whoever
// produces it.
struct DateTime {
  int Year = 1601, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  bool operator==(const DateTime&) const = default;
};

namespace platform {

FileTime FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
std::int64_t UnixSecondsFromFileTime(FileTime ft);
FileTime NowFileTime();

// Local calendar time of a UTC file time, and back, in the host's zone.
DateTime UtcToLocal(FileTime ft);
FileTime LocalToUtc(const DateTime& local);

}  // namespace platform
}  // namespace pelto
