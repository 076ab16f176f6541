// The tick count: monotonic, 32-bit wrapping, drivable by tests.
#include "platform/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class TickCountTest : public ::testing::Test {
protected:
    // The driven count is kept outside the fixture, so it must be handed back or later tests would
    // see a clock that stands still.
    void TearDown() override { platform::UseRealTickCount(); }
};

TEST_F(TickCountTest, DrivenValueHoldsAdvancesAndWraps) {
    platform::SetTickCountForTesting(0xFFFFFFF0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(platform::GetTickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    platform::AdvanceTickCountForTesting(0x20);
    EXPECT_EQ(platform::GetTickCount(), 0x10u);
    // Intervals across the wrap are taken as unsigned differences.
    EXPECT_EQ(static_cast<std::uint32_t>(platform::GetTickCount() - 0xFFFFFFF0u), 0x20u);
}

TEST_F(TickCountTest, RealClockMovesForwardAndAdvancingStartsDrivingIt) {
    std::uint32_t before = platform::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::uint32_t after = platform::GetTickCount();
    // The unsigned difference stays right even if the real count wraps between the two readings.
    EXPECT_GE(static_cast<std::uint32_t>(after - before), 20u);
    EXPECT_LT(static_cast<std::uint32_t>(after - before), 60'000u);

    // No value was set before, so driving starts from the real count of this moment: the result is
    // at least 1000 past the earlier reading, and then holds still through the sleep.
    platform::AdvanceTickCountForTesting(1000);
    std::uint32_t driven = platform::GetTickCount();
    EXPECT_GE(static_cast<std::uint32_t>(driven - after), 1000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(platform::GetTickCount(), driven);

    platform::UseRealTickCount();
    std::uint32_t real = platform::GetTickCount();
    EXPECT_LT(static_cast<std::uint32_t>(real - after), 60'000u);  // back near the clock
}

}  // namespace
