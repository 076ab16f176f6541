// The waits between reconnection attempts.
#include <gtest/gtest.h>

#include "session/ReconnectSchedule.h"

namespace {

// The wait doubles, is capped, and only then gets its jitter, which is limited to 0.2 either way:
// six failures give 32000, capped to 30000, and with 0.2 become 36000. Zero failures count as one.
TEST(ReconnectScheduleTest, WaitsDoubleFromOneSecondToThirtyWithTheirJitter) {
    struct Case {
        int failures;
        double jitter;
        std::uint32_t wait;
    } cases[] = {
        {1, 0, 1000},   {2, 0, 2000}, {3, 0, 4000},        {5, 0, 16000},  {6, 0, 30000},
        {40, 0, 30000}, {0, 0, 1000}, {1, -0.2, 800},      {1, 0.2, 1200}, {6, 0.2, 36000},
        {1, 0.9, 1200}, {1, -3, 800}, {1000, -0.2, 24000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReconnectWaitMs(c.failures, c.jitter), c.wait)
            << c.failures << " failures, jitter " << c.jitter;
    }
}

TEST(ReconnectScheduleTest, EachFailureWaitsLongerUntilTheScheduleStartsAgain) {
    ResetReconnectSchedule();
    SeedReconnectJitter(3);
    // The wrap is 4096 ms away. Two waits take at most 3600 ms and three at least 5600, so the
    // third one crosses it.
    std::uint32_t now = 0xFFFFF000u;  // the tick count wraps during the waits
    for (int failure = 1; failure <= 8; ++failure) {
        const std::uint32_t wait = ScheduleReconnect(now);
        const std::uint32_t base = ReconnectWaitMs(failure, 0);
        EXPECT_GE(wait, base * 8 / 10) << failure;
        EXPECT_LE(wait, base * 12 / 10) << failure;
        EXPECT_EQ(ReconnectFailures, failure);
        EXPECT_EQ(ReconnectRemainingMs(now), wait);
        EXPECT_EQ(ReconnectRemainingMs(now + wait), 0u);
        EXPECT_EQ(ReconnectRemainingMs(now + wait + 5000), 0u);
        now += wait;
    }
    // now is the moment the last wait ends, so 1 ms earlier an uncancelled wait would still have 1
    // left. Cancelling keeps the failure count; only the reset clears it.
    CancelReconnectWait();
    EXPECT_EQ(ReconnectRemainingMs(now - 1), 0u);
    EXPECT_EQ(ReconnectFailures, 8);
    ResetReconnectSchedule();
    EXPECT_EQ(ReconnectFailures, 0);
    EXPECT_FALSE(ReconnectWaiting);
}

}  // namespace
