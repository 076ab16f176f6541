// The program's clock: the system clock in milliseconds plus an offset. The calendar arithmetic is
// the proleptic Gregorian one, by day numbers since 1970-01-01.
#include "platform/SystemTime.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace platform {

namespace {

// Added to the system clock on each reading. SetSystemTime changes only this, so the computer's
// own clock is left alone.
std::atomic<std::int64_t> offsetMs{0};

constexpr std::int64_t kMsPerDay = 86'400'000;

bool IsLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date, by 400-year eras of 146097 days.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
    // for May.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. That date has era 4, yoe 369
    // and doy 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing. For the era's last day, 146096, this is (146096 -
    // 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t SystemClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division cuts towards zero. One millisecond before 1970 has to fall on day -1, not day
    // 0, so that inDay in TimeAt is never negative.
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The calendar time of ms milliseconds since 1970-01-01 00:00.
SystemTime TimeAt(std::int64_t ms) {
    const std::int64_t days = FloorDiv(ms, kMsPerDay);
    const std::int64_t inDay = ms - days * kMsPerDay;
    const Civil date = CivilFromDays(days);
    SystemTime t;
    t.year = static_cast<std::uint16_t>(date.year);
    t.month = static_cast<std::uint16_t>(date.month);
    t.day = static_cast<std::uint16_t>(date.day);
    // 1970-01-01 was a Thursday (4).
    t.dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 7 + 4) % 7);
    t.hour = static_cast<std::uint16_t>(inDay / 3'600'000);
    t.minute = static_cast<std::uint16_t>(inDay / 60'000 % 60);
    t.second = static_cast<std::uint16_t>(inDay / 1000 % 60);
    t.milliseconds = static_cast<std::uint16_t>(inDay % 1000);
    return t;
}

}  // namespace

SystemTime GetSystemTime() {
    return TimeAt(SystemClockMs() + offsetMs.load());
}

SystemTime GetLocalTime(std::uint32_t millisecondsAgo) {
    const std::int64_t ms = SystemClockMs() + offsetMs.load() - millisecondsAgo;
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
    std::tm local{};
    // If the conversion fails, the answer is UTC.
    if (::localtime_r(&seconds, &local) == nullptr) {
        return TimeAt(ms);
    }
    // tm_gmtoff is in seconds east of UTC, so an offset of 3600 moves the time one hour ahead
    // before it is split into fields.
    return TimeAt(ms + static_cast<std::int64_t>(local.tm_gmtoff) * 1000);
}

bool SetSystemTime(const SystemTime& time) {
    // The month is tested before DaysInMonth uses it as an index. dayOfWeek is not looked at.
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 ||
        time.day < 1 || time.day > DaysInMonth(time.year, time.month) || time.hour > 23 ||
        time.minute > 59 || time.second > 59 || time.milliseconds > 999) {
        return false;
    }
    const std::int64_t target = DaysFromCivil(time.year, time.month, time.day) * kMsPerDay +
                                time.hour * 3'600'000LL + time.minute * 60'000LL +
                                time.second * 1000LL + time.milliseconds;
    // Storing the difference keeps the device clock running on from the time set.
    offsetMs.store(target - SystemClockMs());
    return true;
}

void ResetSystemTimeForTesting() {
    offsetMs.store(0);
}

}  // namespace platform
