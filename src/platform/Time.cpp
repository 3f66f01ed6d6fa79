/*
 * Converts between Unix time and FILETIME ticks, and between ticks and local calendar fields
 * through localtime_r and mktime.
 */
#include "platform/Time.h"

#include <ctime>

namespace pelto::platform {

namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDelta = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;
}  // namespace

FileTime FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // Example: Unix 0 with 0 ns gives 11644473600 × 10^7 = 116444736000000000 ticks; times before
  // 1601 clamp to 0.
  const std::int64_t ticks = (seconds + kEpochDelta) * kTicksPerSecond + nanoseconds / 100;
  return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

std::int64_t UnixSecondsFromFileTime(FileTime ft) {
  return static_cast<std::int64_t>(ft / kTicksPerSecond) - kEpochDelta;
}

FileTime NowFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromUnix(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

DateTime UtcToLocal(FileTime ft) {
  const time_t t = static_cast<time_t>(UnixSecondsFromFileTime(ft));
  tm local{};
  localtime_r(&t, &local);
  DateTime dt;
  dt.Year = local.tm_year + 1900;
  dt.Month = local.tm_mon + 1;
  dt.Day = local.tm_mday;
  dt.Hour = local.tm_hour;
  dt.Minute = local.tm_min;
  dt.Second = local.tm_sec;
  // Leftover ticks over 10^4 give milliseconds: a remainder of 1234567 ticks is 123 ms.
  dt.Millisecond = static_cast<int>((ft % kTicksPerSecond) / 10000);
  return dt;
}

FileTime LocalToUtc(const DateTime& local) {
  tm t{};
  t.tm_year = local.Year - 1900;
  t.tm_mon = local.Month - 1;
  t.tm_mday = local.Day;
  t.tm_hour = local.Hour;
  t.tm_min = local.Minute;
  t.tm_sec = local.Second;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  t.tm_isdst = -1;
  const time_t secs = mktime(&t);
  // Milliseconds are scaled to nanoseconds, which FileTimeFromUnix divides by 100 to get ticks.
  return FileTimeFromUnix(secs, static_cast<std::uint32_t>(local.Millisecond) * 1000000u);
}

}  // namespace pelto::platform
