// The main loop on the null back-end: the order of posted and sent calls, sends from another
// thread that wait for the UI thread, timers on the driven tick count, the quit that ends nested
// levels, and the shutdown that refuses what still waits.
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/TickCount.h"
#include "platform/null/NullMainLoop.h"

namespace {

using namespace std::chrono_literals;

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::null::ResetMainLoop());
        platform::SetTickCountForTesting(5'000);
    }
    void TearDown() override {
        EXPECT_TRUE(platform::null::ResetMainLoop());
        platform::UseRealTickCount();
    }

    // A thread that sends one call appending what to order, and keeps the send's result.
    std::thread SendFromOtherThread(char what) {
        return std::thread([this, what] {
            sendResult = platform::SendToUiThread([this, what] { order += what; });
        });
    }

    std::string order;  // UI thread, or a sender while the UI thread waits for it
    std::atomic<bool> sendResult{false};
};

TEST_F(MainLoopTest, SendsRunBeforePostedCallsAndPostsKeepTheirOrder) {
    ASSERT_TRUE(platform::PostToUiThread([this] {
        order += 'a';
        // Posted while the queue runs: left for the next pass, after what was there before.
        platform::PostToUiThread([this] { order += 'c'; });
    }));
    ASSERT_TRUE(platform::PostToUiThread([this] { order += 'b'; }));
    std::thread sender = SendFromOtherThread('s');
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    EXPECT_EQ(order, "");  // nothing runs until the loop does
    EXPECT_EQ(platform::null::RunQueued(), 3);
    sender.join();
    EXPECT_TRUE(sendResult.load());
    EXPECT_EQ(order, "sab");
    EXPECT_TRUE(platform::null::RunUntilIdle());
    EXPECT_EQ(order, "sabc");

    // On the UI thread a send runs at once; an empty call is refused.
    EXPECT_TRUE(platform::SendToUiThread([this] { order += 'u'; }));
    EXPECT_EQ(order, "sabcu");
    EXPECT_FALSE(platform::PostToUiThread({}));
    EXPECT_FALSE(platform::SendToUiThread({}));
}

TEST_F(MainLoopTest, OnlyTheMainThreadIsTheUiThread) {
    EXPECT_TRUE(platform::IsUiThread());
    std::atomic<bool> ui{true};
    std::atomic<bool> timer{true};
    std::atomic<int> run{0};
    std::atomic<bool> posted{false};
    std::thread other([&] {
        ui = platform::IsUiThread();
        timer = platform::StartTimer(1, 100, [] {});
        run = platform::RunMainLoop();
        platform::QuitMainLoop(3);  // does nothing off the UI thread
        posted = platform::PostToUiThread([&] { ui = platform::IsUiThread(); });
    });
    other.join();
    EXPECT_FALSE(ui.load());
    EXPECT_FALSE(timer.load());
    EXPECT_FALSE(platform::IsTimerRunning(1));
    EXPECT_EQ(run.load(), -1);
    ASSERT_TRUE(posted.load());
    EXPECT_EQ(platform::null::RunQueued(), 1);  // the call, and no quit
    EXPECT_TRUE(ui.load());                     // run on the UI thread
    EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);
}

TEST_F(MainLoopTest, TimersTickOnTheDrivenClockOncePerPassAndStopForGood) {
    int ticks = 0;
    ASSERT_TRUE(platform::StartTimer(7, 100, [&] { ++ticks; }));
    EXPECT_TRUE(platform::IsTimerRunning(7));
    platform::AdvanceTickCountForTesting(99);
    platform::null::RunQueued();
    EXPECT_EQ(ticks, 0);
    platform::AdvanceTickCountForTesting(1);
    platform::null::RunQueued();
    EXPECT_EQ(ticks, 1);
    // Ten periods passed while the UI thread was busy give one tick.
    platform::AdvanceTickCountForTesting(1000);
    EXPECT_TRUE(platform::null::RunUntilIdle());
    EXPECT_EQ(ticks, 2);

    // Started again, the timer counts its new period from now.
    ASSERT_TRUE(platform::StartTimer(7, 300, [&] { ticks += 10; }));
    platform::AdvanceTickCountForTesting(299);
    platform::null::RunQueued();
    EXPECT_EQ(ticks, 2);
    platform::AdvanceTickCountForTesting(1);
    platform::null::RunQueued();
    EXPECT_EQ(ticks, 12);

    // Stopped with a tick due: it never comes.
    platform::AdvanceTickCountForTesting(300);
    EXPECT_TRUE(platform::StopTimer(7));
    EXPECT_FALSE(platform::StopTimer(7));
    EXPECT_FALSE(platform::IsTimerRunning(7));
    platform::null::RunQueued();
    EXPECT_EQ(ticks, 12);
    EXPECT_FALSE(platform::StartTimer(7, 100, {}));
}

TEST_F(MainLoopTest, ATickMayStopItsOwnTimerAndStartAnother) {
    std::string seen;
    ASSERT_TRUE(platform::StartTimer(1, 1, [&] {  // taken as the 10 ms minimum
        seen += '1';
        platform::StopTimer(1);
        platform::StartTimer(2, 50, [&] { seen += '2'; });
    }));
    platform::AdvanceTickCountForTesting(9);
    platform::null::RunQueued();
    EXPECT_EQ(seen, "");
    platform::AdvanceTickCountForTesting(1);
    platform::null::RunQueued();
    EXPECT_EQ(seen, "1");
    EXPECT_FALSE(platform::IsTimerRunning(1));
    platform::AdvanceTickCountForTesting(50);
    platform::null::RunQueued();
    EXPECT_EQ(seen, "12");
}

TEST_F(MainLoopTest, AQuitEndsEveryNestedLevelAfterTheCallsPostedBeforeIt) {
    std::string seen;
    int inner = -2;
    platform::PostToUiThread([&] {
        seen += 'a';
        // A nested level, as a modal dialog runs one: the quit asked for here ends it and the
        // outer one.
        platform::QuitMainLoop(4);
        platform::PostToUiThread([&] { seen += 'x'; });  // after the quit: not run by these loops
        inner = platform::RunMainLoop();
        seen += 'i';
    });
    EXPECT_EQ(platform::RunMainLoop(), 4);
    EXPECT_EQ(inner, 4);
    EXPECT_EQ(seen, "ai");

    // The next loop runs what was left, then waits for its own quit.
    platform::PostToUiThread([&] { platform::QuitMainLoop(0); });
    EXPECT_EQ(platform::RunMainLoop(), 0);
    EXPECT_EQ(seen, "aix");
}

TEST_F(MainLoopTest, AQuitReachedWhileNoLoopRunsEndsTheNextLoopAtOnce) {
    platform::QuitMainLoop(9);
    EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);  // not reached yet
    platform::null::RunQueued();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(9));
    EXPECT_EQ(platform::RunMainLoop(), 9);
    EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);  // taken
}

TEST_F(MainLoopTest, ASendFromAThreadWaitsUntilTheLoopRunsIt) {
    // The loop runs and the send arrives from outside; the send's call quits it.
    std::thread sender([this] {
        sendResult = platform::SendToUiThread([this] {
            order += 's';
            platform::QuitMainLoop(1);
        });
        order += 'r';  // the send returned: its call has run
    });
    EXPECT_EQ(platform::RunMainLoop(), 1);
    sender.join();
    EXPECT_TRUE(sendResult.load());
    EXPECT_EQ(order, "sr");
}

TEST_F(MainLoopTest, ShutdownRefusesWhatWaitsAndEverythingAfter) {
    int ran = 0;
    platform::PostToUiThread([&] { ++ran; });
    platform::StartTimer(1, 10, [&] { ++ran; });
    // Not from inside a call.
    bool inside = true;
    platform::SendToUiThread([&] { inside = platform::ShutdownMainLoop(); });
    EXPECT_FALSE(inside);

    std::thread sender = SendFromOtherThread('s');
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    EXPECT_TRUE(platform::ShutdownMainLoop());
    sender.join();
    EXPECT_FALSE(sendResult.load());  // refused, never run
    EXPECT_EQ(order, "");
    EXPECT_FALSE(platform::IsTimerRunning(1));
    EXPECT_FALSE(platform::PostToUiThread([&] { ++ran; }));
    EXPECT_FALSE(platform::SendToUiThread([&] { ++ran; }));
    EXPECT_EQ(platform::RunMainLoop(), -1);
    platform::AdvanceTickCountForTesting(100);
    EXPECT_EQ(platform::null::RunQueued(), 0);
    EXPECT_EQ(ran, 0);
}

}  // namespace
