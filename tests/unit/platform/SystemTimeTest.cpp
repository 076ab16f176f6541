// The program's clock: set inside the program as an offset, validated, read back in universal time.
#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Takes plain int arguments so that the cases below stay readable, and narrows each to 16 bits.
// The weekday is not filled in: SetSystemTime gets only a date, and the weekday read back has to
// be worked out from it.
platform::SystemTime Make(int year, int month, int day, int hour, int minute, int second, int ms) {
    platform::SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

class SystemTimeTest : public ::testing::Test {
protected:
    // The set time is kept outside the fixture, so without this reset the next test would start on
    // a shifted clock.
    void TearDown() override { platform::ResetSystemTimeForTesting(); }
};

TEST_F(SystemTimeTest, SetTimeIsReadBackWithItsWeekday) {
    // The server's TIME: 20051231235900, universal time.
    ASSERT_TRUE(platform::SetSystemTime(Make(2005, 12, 31, 23, 59, 0, 0)));
    platform::SystemTime now = platform::GetSystemTime();
    EXPECT_EQ(now.year, 2005);
    EXPECT_EQ(now.month, 12);
    EXPECT_EQ(now.day, 31);
    EXPECT_EQ(now.dayOfWeek, 6);  // a Saturday
    EXPECT_EQ(now.hour, 23);
    EXPECT_EQ(now.minute, 59);
    // The clock runs on after being set, so the seconds get an upper bound instead of an exact 0.
    EXPECT_LT(now.second, 30);
}

TEST_F(SystemTimeTest, ClockRunsOnAcrossTheYearEnd) {
    // Five milliseconds before midnight: a sleep of at least 10 ms carries the clock over,
    // changing each field from year to minute. The seconds are not compared because the sleep may
    // last longer.
    ASSERT_TRUE(platform::SetSystemTime(Make(1999, 12, 31, 23, 59, 59, 995)));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::SystemTime now = platform::GetSystemTime();
    EXPECT_EQ(now.year, 2000);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.dayOfWeek, 6);
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 0);
}

struct DateCase {
    int year, month, day;
    int dayOfWeek;
};

class ValidDates : public SystemTimeTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ValidDates, AreTakenWithTheRightWeekday) {
    const DateCase& c = GetParam();
    // Noon keeps the date far from midnight, so the running clock cannot change the day between
    // setting and reading.
    ASSERT_TRUE(platform::SetSystemTime(Make(c.year, c.month, c.day, 12, 0, 0, 0)));
    platform::SystemTime now = platform::GetSystemTime();
    EXPECT_EQ(now.year, c.year);
    EXPECT_EQ(now.month, c.month);
    EXPECT_EQ(now.day, c.day);
    EXPECT_EQ(now.dayOfWeek, c.dayOfWeek);
}

// Weekdays count from Sunday as 0. 2000 is a leap year because 400 divides it; 1601 is the first
// year accepted, as the refused 1600-12-31 below shows; 1969-12-31 lies just before the Unix
// epoch.
INSTANTIATE_TEST_SUITE_P(Calendar, ValidDates,
                         ::testing::Values(DateCase{2004, 2, 29, 0}, DateCase{2000, 2, 29, 2},
                                           DateCase{1601, 1, 1, 1}, DateCase{1969, 12, 31, 3},
                                           DateCase{30827, 12, 31, 5}));

class InvalidTimes : public SystemTimeTest,
                     public ::testing::WithParamInterface<platform::SystemTime> {};

TEST_P(InvalidTimes, AreRefusedAndChangeNothing) {
    // A valid time goes in first, so that a refused one which still altered the clock would show
    // in the fields below.
    ASSERT_TRUE(platform::SetSystemTime(Make(2005, 6, 15, 10, 0, 0, 0)));
    EXPECT_FALSE(platform::SetSystemTime(GetParam()));
    platform::SystemTime now = platform::GetSystemTime();
    EXPECT_EQ(now.year, 2005);
    EXPECT_EQ(now.month, 6);
    EXPECT_EQ(now.day, 15);
    EXPECT_EQ(now.hour, 10);
}

// The cases go just past a limit: 2005 is no leap year, 1900 is none either because 100 divides it
// but 400 does not, and 24, 60, 60 and 1000 are the first values too large for their fields.
INSTANTIATE_TEST_SUITE_P(
    Fields, InvalidTimes,
    ::testing::Values(Make(2005, 2, 29, 0, 0, 0, 0), Make(1900, 2, 29, 0, 0, 0, 0),
                      Make(2004, 2, 30, 0, 0, 0, 0), Make(2005, 4, 31, 0, 0, 0, 0),
                      Make(2005, 0, 1, 0, 0, 0, 0), Make(2005, 13, 1, 0, 0, 0, 0),
                      Make(2005, 1, 0, 0, 0, 0, 0), Make(2005, 1, 1, 24, 0, 0, 0),
                      Make(2005, 1, 1, 0, 60, 0, 0), Make(2005, 1, 1, 0, 0, 60, 0),
                      Make(2005, 1, 1, 0, 0, 0, 1000), Make(1600, 12, 31, 0, 0, 0, 0),
                      Make(0, 0, 0, 0, 0, 0, 0)));

TEST_F(SystemTimeTest, ResetFollowsTheSystemClockAgain) {
    ASSERT_TRUE(platform::SetSystemTime(Make(1990, 1, 1, 0, 0, 0, 0)));
    platform::ResetSystemTimeForTesting();
    EXPECT_GE(platform::GetSystemTime().year, 2024);
}

}  // namespace
