// The program's clock in universal time. Setting it keeps an offset inside the program; the
// operating system's clock is never changed. Implemented in platform/posix/SystemTime.cpp.
#pragma once

#include <cstdint>

namespace platform {

struct SystemTime {
    std::uint16_t year = 0;          // 1601 to 30827
    std::uint16_t month = 0;         // 1 to 12
    std::uint16_t dayOfWeek = 0;     // 0 Sunday to 6 Saturday; ignored by SetSystemTime
    std::uint16_t day = 0;           // 1 to the length of the month
    std::uint16_t hour = 0;          // 0 to 23
    std::uint16_t minute = 0;        // 0 to 59
    std::uint16_t second = 0;        // 0 to 59
    std::uint16_t milliseconds = 0;  // 0 to 999
};

// The current universal time of the program's clock (the system clock plus the offset that
// SetSystemTime left). Never fails.
SystemTime GetSystemTime();

// The local time (the system's time zone, summer time included) that the program's clock read
// millisecondsAgo before now: what the user is shown. Falls back to universal time where the zone
// can't be told.
SystemTime GetLocalTime(std::uint32_t millisecondsAgo = 0);

// Makes the program's clock read time from now on. Returns false, changing nothing, when a field is
// out of its range or the day does not exist in that month (30 February, 29 February of a year
// that is not a leap year).
bool SetSystemTime(const SystemTime& time);

// Lets the program's clock follow the system clock again (drops the offset).
void ResetSystemTimeForTesting();

}  // namespace platform
