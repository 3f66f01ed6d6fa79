#pragma once
// The two time helpers every window uses: stored times are UTC FILETIMEs,
// shown in local time at the two-second resolution of DOS times.

#include <string>

#include "../platform/Time.h"

namespace pelto {

FileTime DateTimeToFileTimeUTC(const DateTime& local);
// Seconds rounded down to an even number, milliseconds dropped.
DateTime FileTimeToLocalDateTime(FileTime utc);
// "YYYY-MM-DD HH:MM:SS"
std::string FormatDateTime(const DateTime& dt);

}  // namespace pelto
