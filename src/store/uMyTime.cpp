/*
 * Converts between local DateTimes and UTC FileTimes through the platform layer, and writes a
 * DateTime as fixed-width text.
 */
#include "store/uMyTime.h"

#include "platform/Errors.h"

namespace pelto {

FileTime DateTimeToFileTimeUTC(const DateTime& local) {
  return platform::LocalToUtc(local);
}

DateTime FileTimeToLocalDateTime(FileTime utc) {
  DateTime dt = platform::UtcToLocal(utc);
  // Subtracting the odd remainder rounds down, so 37 seconds become 36 and 36 stays 36.
  dt.Second -= dt.Second % 2;
  dt.Millisecond = 0;
  return dt;
}

std::string FormatDateTime(const DateTime& dt) {
  return Format("%04d-%02d-%02d %02d:%02d:%02d", dt.Year, dt.Month, dt.Day, dt.Hour, dt.Minute,
                dt.Second);
}

}  // namespace pelto
